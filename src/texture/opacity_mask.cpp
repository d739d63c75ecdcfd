#include "texture/opacity_mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <vector>

namespace zov {

namespace {

constexpr std::int64_t column_table_offset = 8;

// The rows 0 to 255 of one column, one bit each.
struct ColumnRows {
    std::array<std::uint64_t, 4> words{};

    void set_range(unsigned begin, unsigned end) { // [begin, end) within [0, 256]
        for (unsigned word = begin / 64; word * 64 < end; ++word) {
            const unsigned low = std::max(begin, word * 64) - word * 64;
            const unsigned high = std::min(end, word * 64 + 64) - word * 64;
            const std::uint64_t bits =
                (high == 64 ? ~0ull : ((1ull << high) - 1)) & ~((1ull << low) - 1);
            words[word] |= bits;
        }
    }
    // A post of length rows from top; rows wrap from 255 to 0.
    void mark_post(unsigned top, unsigned length) {
        if (length == 0)
            return;
        const unsigned end = top + length;
        set_range(top, std::min(end, 256u));
        if (end > 256)
            set_range(0, end - 256);
    }
    ColumnRows& operator|=(const ColumnRows& other) {
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] |= other.words[i];
        return *this;
    }
};

// How a walk down a column's posts ended.
enum class ColumnEnd { terminated, cut_short };

struct Post {
    unsigned top;
    unsigned length;
};

// The post at pos, or nothing when pos holds the end byte or the data ends.
std::optional<Post> post_at(const ByteReader& picture, std::int64_t pos, ColumnEnd& end) {
    const auto top = picture.u8(pos);
    if (!top) {
        end = ColumnEnd::cut_short;
        return std::nullopt;
    }
    if (*top == 0xFF) {
        end = ColumnEnd::terminated;
        return std::nullopt;
    }
    const auto length = picture.u8(pos + 1);
    if (!length) {
        end = ColumnEnd::cut_short;
        return std::nullopt;
    }
    return Post{*top, *length};
}

// The next post follows the top, length, an unread byte, the pixels and another unread byte.
std::int64_t next_post(std::int64_t pos, const Post& post) {
    return pos + post.length + 4;
}

// Marks the rows of the posts from start on. Each post moves forward by at least 4
// bytes, so a walk ends; budget caps the work of all walks together so that columns
// sharing long post chains cannot multiply it. Returns false when it runs out.
bool walk_column(const ByteReader& picture, std::int64_t pos, ColumnRows& rows, ColumnEnd& end,
                 std::int64_t& budget) {
    while (auto post = post_at(picture, pos, end)) {
        if (--budget < 0)
            return false;
        rows.mark_post(post->top, post->length);
        pos = next_post(pos, *post);
    }
    return true;
}

std::int64_t walk_budget(const ByteReader& picture, std::size_t columns) {
    return static_cast<std::int64_t>(picture.size()) / 4 + static_cast<std::int64_t>(columns) + 16;
}

void note_cut_column(ColumnEnd end, std::size_t c, PictureDamage& damage) {
    if (end == ColumnEnd::cut_short)
        damage.note("column " + std::to_string(c) + " runs past the end of the picture");
}

// Decodes columns whose post chains overlap: the rows reached from each position are
// worked out once and shared by every column (and post) that reaches it.
void decode_shared(const ByteReader& picture, const std::vector<std::int32_t>& starts,
                   std::vector<ColumnRows>& rows, std::vector<ColumnEnd>& ends) {
    struct Known {
        ColumnRows rows;
        ColumnEnd end;
    };
    std::vector<std::int32_t> known_at(picture.size(), -1); // position -> index in known
    std::vector<Known> known;
    std::vector<std::pair<std::int64_t, Post>> path;
    for (std::size_t c = 0; c < starts.size(); ++c) {
        path.clear();
        Known tail{};
        std::int64_t pos = starts[c];
        for (;;) {
            if (pos >= 0 && pos < static_cast<std::int64_t>(known_at.size()) &&
                known_at[static_cast<std::size_t>(pos)] >= 0) {
                tail = known[static_cast<std::size_t>(known_at[static_cast<std::size_t>(pos)])];
                break;
            }
            auto post = post_at(picture, pos, tail.end);
            if (!post)
                break;
            path.emplace_back(pos, *post);
            pos = next_post(pos, *post);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            tail.rows.mark_post(it->second.top, it->second.length);
            known_at[static_cast<std::size_t>(it->first)] = static_cast<std::int32_t>(known.size());
            known.push_back(tail);
        }
        rows[c] = tail.rows;
        ends[c] = tail.end;
    }
}

// The first row at or after row, below limit, whose bit equals value; limit when none.
unsigned next_row_with(const ColumnRows& rows, unsigned row, unsigned limit, bool value) {
    while (row < limit) {
        const std::uint64_t word = value ? rows.words[row / 64] : ~rows.words[row / 64];
        const std::uint64_t ahead = word >> (row % 64);
        if (ahead != 0)
            return std::min(limit, row + static_cast<unsigned>(std::countr_zero(ahead)));
        row = (row / 64 + 1) * 64;
    }
    return limit;
}

bool covers_rows(const ColumnRows& rows, unsigned height) {
    return next_row_with(rows, 0, height, false) == height;
}

void append_spans(const ColumnRows& rows, unsigned height, PatchMask& mask) {
    PatchMask::Column column{static_cast<std::uint32_t>(mask.spans.size()), 0};
    for (unsigned row = next_row_with(rows, 0, height, true); row < height;) {
        const unsigned end = next_row_with(rows, row, height, false);
        mask.spans.push_back(
            RowSpan{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(end)});
        ++column.count;
        row = next_row_with(rows, end, height, true);
    }
    mask.columns.push_back(column);
}

bool same_spans(const PatchMask& mask, std::size_t a, std::size_t b) {
    const auto x = mask.column(static_cast<std::int64_t>(a));
    const auto y = mask.column(static_cast<std::int64_t>(b));
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

std::unique_ptr<const PatchMask> finish(std::unique_ptr<PatchMask> mask) {
    for (std::size_t c = 0; c < mask->columns.size(); ++c) {
        if (c == 0 || !same_spans(*mask, c - 1, c))
            mask->run_starts.push_back(static_cast<std::uint32_t>(c));
    }
    return mask;
}

} // namespace

std::unique_ptr<const PatchMask> build_opacity_mask(std::int16_t width, std::int16_t height,
                                                    const ByteReader& picture,
                                                    PictureDamage& damage) {
    const unsigned w = static_cast<std::uint16_t>(width);
    const unsigned h = static_cast<std::uint16_t>(height);
    if (w == 0 || h == 0)
        return nullptr;

    // Column offsets past the end of the data leave their columns empty.
    std::vector<std::int32_t> starts;
    starts.reserve(std::min<std::size_t>(w, picture.size() / 4));
    for (unsigned c = 0; c < w; ++c) {
        const auto start = picture.i32(column_table_offset + 4 * static_cast<std::int64_t>(c));
        if (!start) {
            damage.note("its column table is cut short at column " + std::to_string(c));
            break;
        }
        starts.push_back(*start);
    }

    // Rows are counted in 8 bits: a picture taller than 256 rows always has a gap.
    const unsigned marked_height = std::min(h, 256u);
    const bool gap_everywhere = h > 256 || starts.size() < w;

    // Most patches are opaque and keep nothing: find the first column with a gap
    // before building any spans.
    bool see_through = gap_everywhere;
    bool walked = true;
    std::int64_t budget = walk_budget(picture, starts.size());
    for (std::size_t c = 0; c < starts.size() && !see_through && walked; ++c) {
        ColumnRows rows;
        ColumnEnd end = ColumnEnd::terminated;
        walked = walk_column(picture, starts[c], rows, end, budget);
        note_cut_column(end, c, damage);
        see_through = !covers_rows(rows, marked_height);
    }
    if (walked && !see_through)
        return nullptr;

    auto mask = std::make_unique<PatchMask>();
    mask->columns.reserve(starts.size());
    budget = walk_budget(picture, starts.size());
    for (std::size_t c = 0; c < starts.size() && walked; ++c) {
        ColumnRows rows;
        ColumnEnd end = ColumnEnd::terminated;
        walked = walk_column(picture, starts[c], rows, end, budget);
        note_cut_column(end, c, damage);
        append_spans(rows, marked_height, *mask);
    }
    if (walked)
        return finish(std::move(mask));

    // Columns share post chains: decode every position once.
    std::vector<ColumnRows> rows(starts.size());
    std::vector<ColumnEnd> ends(starts.size(), ColumnEnd::terminated);
    decode_shared(picture, starts, rows, ends);
    see_through = gap_everywhere;
    for (std::size_t c = 0; c < rows.size(); ++c) {
        note_cut_column(ends[c], c, damage);
        see_through = see_through || !covers_rows(rows[c], marked_height);
    }
    if (!see_through)
        return nullptr;
    mask = std::make_unique<PatchMask>();
    mask->columns.reserve(rows.size());
    for (const ColumnRows& column : rows)
        append_spans(column, marked_height, *mask);
    return finish(std::move(mask));
}

} // namespace zov
