// Picture makers shared by the megawad generator and the micro-benchmarks: columns
// built from row runs, split into posts of at most 128 rows as Doom tools write them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "wad_builder.h"

namespace zov::bench {

using test::Column;
using test::Post;

// Appends the opaque rows [begin, end) of a column (rows below 256) as posts. A post
// can't start at row 255, whose top byte would end the column: that row is left out.
inline void add_run(Column& column, int begin, int end) {
    end = std::min(end, 256);
    while (begin < end && begin < 255) {
        const int length = std::min(end - begin, 128);
        column.push_back(Post{static_cast<std::uint8_t>(begin), static_cast<std::uint8_t>(length)});
        begin += length;
    }
}

// A column opaque from row 0 to height.
inline Column solid_column(int height) {
    Column column;
    add_run(column, 0, height);
    return column;
}

// A picture whose every pixel is covered.
inline test::Bytes solid_picture(int width, int height) {
    const std::vector<Column> columns(static_cast<std::size_t>(width), solid_column(height));
    return test::make_picture(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                              columns);
}

// A grate: each column has opaque runs of 24 rows with gaps of 8, shifted per column,
// and every 16th column is empty.
inline test::Bytes grate_picture(int width, int height) {
    std::vector<Column> columns(static_cast<std::size_t>(width));
    for (int c = 0; c < width; ++c) {
        if (c % 16 == 15)
            continue;
        for (int row = -(c % 32); row < height; row += 32)
            add_run(columns[static_cast<std::size_t>(c)], std::max(row, 0),
                    std::min(row + 24, height));
    }
    return test::make_picture(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                              columns);
}

} // namespace zov::bench
