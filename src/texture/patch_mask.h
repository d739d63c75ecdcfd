// The opaque pixels of a patch picture, kept as row spans per column, and the arena
// that holds every mask of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace zov {

// Rows [begin, end) of one column. Rows are counted in 8 bits in a picture,
// so every span lies within [0, 256).
struct RowSpan {
    std::uint16_t begin = 0;
    std::uint16_t end = 0;
    bool operator==(const RowSpan&) const = default;
};

// A mask is a view of its MaskArena's memory, valid while the arena lives.
struct PatchMask {
    struct Column {
        std::uint32_t first = 0; // index into spans
        std::uint32_t count = 0;
    };
    // One entry per decoded column; columns past the last entry have no opaque pixel.
    std::span<const Column> columns;
    std::span<const RowSpan> spans; // sorted and merged within each column
    // The columns whose spans differ from the column before, column 0 first: between
    // two of them (and past the last decoded column) the columns are alike.
    std::span<const std::uint32_t> run_starts;

    std::span<const RowSpan> column(std::int64_t c) const {
        if (c < 0 || c >= static_cast<std::int64_t>(columns.size()))
            return {};
        const Column& col = columns[static_cast<std::size_t>(c)];
        return spans.subspan(col.first, col.count);
    }
};

// Memory for masks, handed out front to back from large blocks and freed all at once:
// one allocation per block rather than several per mask.
class MaskArena {
  public:
    // Room for count objects of T, uninitialised; T is a plain type that needs no
    // destruction.
    template <typename T> T* allocate(std::size_t count) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        const std::size_t bytes = (count * sizeof(T) + alignment - 1) & ~(alignment - 1);
        if (bytes > left_)
            add_block(bytes);
        void* at = next_;
        next_ += bytes;
        left_ -= bytes;
        return static_cast<T*>(at);
    }

  private:
    static constexpr std::size_t alignment = alignof(std::max_align_t);
    // Blocks from 64 KB, each twice the one before, up to the size of the system's large
    // pages: a small WAD's masks fit in the first few, while a megawad's take some 15 MB,
    // and each small page of that would cost a fault of its own.
    static constexpr std::size_t first_block_size = 64 * 1024;
    static constexpr std::size_t block_size = 2 * 1024 * 1024;

    struct FreeBlock {
        void operator()(std::byte* block) const;
    };
    using Block = std::unique_ptr<std::byte[], FreeBlock>;

    void add_block(std::size_t at_least);
    static Block allocate_block(std::size_t size);

    std::vector<Block> blocks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
};

} // namespace zov
