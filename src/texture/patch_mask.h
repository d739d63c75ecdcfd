// The opaque pixels of a patch picture, kept as row spans per column, and the arena
// that holds every mask of a run.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

namespace zov {

// Rows [begin, end) of one column. Rows are counted in 8 bits in a picture,
// so every span lies within [0, 256).
struct RowSpan {
    std::uint16_t begin = 0;
    std::uint16_t end = 0;
    bool operator==(const RowSpan&) const = default;
};

// One span as a mask keeps it: its first and last rows, a byte each (rows are counted
// in 8 bits), half the room of a RowSpan. Every kept span holds at least one row.
struct PackedSpan {
    std::uint8_t first = 0;
    std::uint8_t last = 0;
};

// Rows [begin, end), 0 <= begin < end <= 256, as a PackedSpan.
// Made as one 16-bit word where the bytes allow, which the compiler stores at once.
inline PackedSpan pack_span(unsigned begin, unsigned end) {
    if constexpr (std::endian::native == std::endian::little)
        return std::bit_cast<PackedSpan>(static_cast<std::uint16_t>(begin | (end - 1) << 8));
    else
        return {static_cast<std::uint8_t>(begin), static_cast<std::uint8_t>(end - 1)};
}

// The spans of one column of a mask, read as RowSpans.
class ColumnSpans {
  public:
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = RowSpan;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = RowSpan;
        iterator() = default;
        explicit iterator(const PackedSpan* at) : at_(at) {}
        RowSpan operator*() const {
            return {at_->first, static_cast<std::uint16_t>(at_->last + 1)};
        }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const iterator&) const = default;

      private:
        const PackedSpan* at_ = nullptr;
    };

    ColumnSpans() = default;
    ColumnSpans(const PackedSpan* first, const PackedSpan* end) : first_(first), end_(end) {}
    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(end_); }
    std::size_t size() const { return static_cast<std::size_t>(end_ - first_); }
    bool empty() const { return first_ == end_; }
    const PackedSpan* data() const { return first_; }

  private:
    const PackedSpan* first_ = nullptr;
    const PackedSpan* end_ = nullptr;
};

// A mask is a view of its MaskArena's memory, valid while the arena lives. It is kept
// small: a megawad holds thousands, and the memory they take is half of a run's.
struct PatchMask {
    // Where each decoded column's spans end, after a leading 0: column c's spans are
    // [end(c), end(c + 1)). Columns past the decoded ones have no opaque pixel. In 16 bits
    // when the mask holds fewer than 65,536 spans, as all but the largest pictures do:
    // the ends took half of a megawad's 6.5 MB of masks, memory the system clears before
    // the decoder first writes it.
    const std::uint16_t* short_ends = nullptr;
    const std::uint32_t* long_ends = nullptr; // when short_ends is null
    const PackedSpan* spans = nullptr;        // sorted and merged within each column
    std::uint32_t columns = 0;                // decoded

    std::size_t column_count() const { return columns; }

    // The first decoded column after c whose spans differ from column c's, or
    // column_count() when there is none; c is a decoded column. Found when asked, not
    // when the mask is made: most masks are never asked, or only about a few columns.
    std::size_t next_unlike_column(std::size_t c) const;

    ColumnSpans column(std::int64_t c) const {
        if (c < 0 || c >= static_cast<std::int64_t>(columns))
            return {};
        const auto at = static_cast<std::size_t>(c);
        if (short_ends != nullptr)
            return {spans + short_ends[at], spans + short_ends[at + 1]};
        return {spans + long_ends[at], spans + long_ends[at + 1]};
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

    // Where allocate<T>(n) would put n <= count objects, when the block at hand holds
    // count; else nullptr. A decoder may write there first and allocate what it kept,
    // as long as nothing is allocated in between.
    template <typename T> T* room_for(std::size_t count) const {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return count * sizeof(T) <= left_ ? reinterpret_cast<T*>(next_) : nullptr;
    }

  private:
    static constexpr std::size_t alignment = alignof(std::max_align_t);
    // Blocks of 64, 128 and 256 KB, then of the size of the system's large pages: a small
    // WAD's masks fit in the first few, while a megawad's take some 5 MB, and each small
    // page of that would cost a fault of its own. A large page costs about as much as 130
    // small ones (the system clears it whole at once), so larger blocks of small pages
    // would pay only for masks of less than half a megabyte more.
    static constexpr std::size_t first_block_size = 64 * 1024;
    static constexpr std::size_t small_blocks = 3;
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
