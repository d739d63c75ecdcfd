// The opaque pixels of a patch picture, kept as row spans per column.
#pragma once

#include <cstdint>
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

struct PatchMask {
    struct Column {
        std::uint32_t first = 0; // index into spans
        std::uint32_t count = 0;
    };
    // One entry per decoded column; columns past the last entry have no opaque pixel.
    std::vector<Column> columns;
    std::vector<RowSpan> spans; // sorted and merged within each column
    // The columns whose spans differ from the column before, column 0 first: between
    // two of them (and past the last decoded column) the columns are alike.
    std::vector<std::uint32_t> run_starts;

    std::span<const RowSpan> column(std::int64_t c) const {
        if (c < 0 || c >= static_cast<std::int64_t>(columns.size()))
            return {};
        const Column& col = columns[static_cast<std::size_t>(c)];
        return std::span<const RowSpan>(spans).subspan(col.first, col.count);
    }
};

} // namespace zov
