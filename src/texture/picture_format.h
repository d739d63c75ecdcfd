// The Doom picture format as both the opacity masks and the texture pictures read it.
#pragma once

#include <cstdint>
#include <optional>

#include "base/byte_reader.h"

namespace zov {

// Width and height (2 bytes each) and two unread offsets come before the column table:
// one 32-bit position per column, counted from the start of the picture.
constexpr std::int64_t column_table_offset = 8;

// A post is: top row, length, an unread byte, length pixels, an unread byte. The
// byte 0xFF where a top row would stand ends the column.
constexpr std::int64_t post_overhead = 4;
constexpr std::int64_t post_pixels_offset = 3;
// A post's length is one byte.
constexpr std::int64_t longest_post = 255;

// How a walk down a column's posts ended.
enum class ColumnEnd { terminated, cut_short };

struct Post {
    unsigned top;
    unsigned length;
};

// The post at pos, or nothing when pos holds the end byte or the data ends.
inline std::optional<Post> post_at(const ByteReader& picture, std::int64_t pos, ColumnEnd& end) {
    if (const auto head = picture.bytes<2>(pos); head && (*head)[0] != 0xFF)
        return Post{(*head)[0], (*head)[1]};
    const auto top = picture.u8(pos);
    end = top == 0xFF ? ColumnEnd::terminated : ColumnEnd::cut_short;
    return std::nullopt;
}

} // namespace zov
