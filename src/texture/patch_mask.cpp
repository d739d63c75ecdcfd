#include "texture/patch_mask.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace zov {

namespace {

// next_unlike_column over ends of either width.
template <typename End>
std::size_t next_unlike(const End* ends, const PackedSpan* spans, std::size_t count,
                        std::size_t c) {
    const std::uint32_t first = ends[c];
    const std::uint32_t length = ends[c + 1] - first;
    // Spans compared as 16-bit words: a column holds a few, too few for memcmp to pay.
    const auto word = [spans](std::uint32_t i) { return std::bit_cast<std::uint16_t>(spans[i]); };
    for (std::size_t d = c + 1; d < count; ++d) {
        const std::uint32_t other = ends[d];
        if (ends[d + 1] - other != length)
            return d;
        for (std::uint32_t i = 0; i < length; ++i) {
            if (word(other + i) != word(first + i))
                return d;
        }
    }
    return count;
}

} // namespace

std::size_t PatchMask::next_unlike_column(std::size_t c) const {
    if (short_ends != nullptr)
        return next_unlike(short_ends, spans, columns, c);
    return next_unlike(long_ends, spans, columns, c);
}

void MaskArena::FreeBlock::operator()(std::byte* block) const {
    std::free(block);
}

// A block of size bytes. On Linux a large block is aligned to a large page and marked
// for one, so that the system backs it with a few large pages on first use.
MaskArena::Block MaskArena::allocate_block(std::size_t size) {
    void* block = nullptr;
#ifdef __linux__
    if (size >= block_size) {
        block = std::aligned_alloc(block_size, (size + block_size - 1) / block_size * block_size);
        if (block != nullptr)
            ::madvise(block, size, MADV_HUGEPAGE); // only a hint: ignored where unsupported
    }
#endif
    if (block == nullptr)
        block = std::malloc(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return Block(static_cast<std::byte*>(block));
}

void MaskArena::add_block(std::size_t at_least) {
    const std::size_t size = std::max(
        at_least, blocks_.size() < small_blocks ? first_block_size << blocks_.size() : block_size);
    blocks_.push_back(allocate_block(size));
    next_ = blocks_.back().get();
    left_ = size;
}

} // namespace zov
