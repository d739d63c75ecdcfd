#include "texture/opacity_mask.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "texture/picture_format.h"

namespace zov {

namespace {

using ColumnRows = std::array<std::uint64_t, 4>;

// The bits below n of a word, n from 0 to 64.
std::uint64_t bits_below(unsigned n) {
    return n >= 64 ? ~0ull : (1ull << n) - 1;
}

// Sets rows [begin, end), 0 <= begin < end <= 256.
void set_rows(ColumnRows& rows, unsigned begin, unsigned end) {
    for (unsigned word = 0; word < 4; ++word) {
        const unsigned base = word * 64;
        const unsigned low = std::clamp(begin, base, base + 64) - base;
        const unsigned high = std::clamp(end, base, base + 64) - base;
        rows[word] |= bits_below(high) & ~bits_below(low);
    }
}

// A post of length rows from top; rows wrap from 255 to 0.
void mark_post(ColumnRows& rows, unsigned top, unsigned length) {
    if (length == 0)
        return;
    const unsigned end = top + length;
    set_rows(rows, top, std::min(end, 256u));
    if (end > 256)
        set_rows(rows, 0, end - 256);
}

// Decodes columns whose post chains overlap: the rows reached from each position are
// worked out once and shared by every column (and post) that reaches it.
void decode_shared(const ByteReader& picture, PictureScratch& scratch) {
    struct Known {
        ColumnRows rows{};
        ColumnEnd end = ColumnEnd::terminated;
    };
    std::vector<std::int32_t> known_at(picture.size(), -1); // position -> index in known
    std::vector<Known> known;
    std::vector<std::pair<std::int64_t, Post>> path;
    for (std::size_t c = 0; c < scratch.starts.size(); ++c) {
        path.clear();
        Known tail;
        std::int64_t pos = scratch.starts[c];
        for (;;) {
            if (pos >= 0 && pos < static_cast<std::int64_t>(known_at.size()) &&
                known_at[static_cast<std::size_t>(pos)] >= 0) {
                tail = known[static_cast<std::size_t>(known_at[static_cast<std::size_t>(pos)])];
                break;
            }
            const auto post = post_at(picture, pos, tail.end);
            if (!post)
                break;
            path.emplace_back(pos, *post);
            pos += post->length + post_overhead;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            mark_post(tail.rows, it->second.top, it->second.length);
            known_at[static_cast<std::size_t>(it->first)] = static_cast<std::int32_t>(known.size());
            known.push_back(tail);
        }
        scratch.rows[c] = tail.rows;
        scratch.cut_short[c] = tail.end == ColumnEnd::cut_short;
    }
}

// The first row at or after row, below limit, whose bit equals value; limit when none.
unsigned next_row_with(const ColumnRows& rows, unsigned row, unsigned limit, bool value) {
    while (row < limit) {
        const std::uint64_t word = value ? rows[row / 64] : ~rows[row / 64];
        const std::uint64_t ahead = word >> (row % 64);
        if (ahead != 0)
            return std::min(limit, row + static_cast<unsigned>(std::countr_zero(ahead)));
        row = (row / 64 + 1) * 64;
    }
    return limit;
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

// Adds the rows of the posts from pos on as spans, a post that wraps past row 255 as
// two. Each post moves forward by at least 4 bytes, so a walk ends; budget caps the
// work of all walks together so that columns sharing long post chains cannot multiply
// it. Returns false when it runs out.
bool walk_column(const ByteReader& picture, std::int64_t pos, std::vector<RowSpan>& spans,
                 ColumnEnd& end, std::int64_t& budget) {
    while (const auto post = post_at(picture, pos, end)) {
        if (--budget < 0)
            return false;
        const unsigned stop = post->top + post->length;
        if (post->length > 0)
            spans.push_back({static_cast<std::uint16_t>(post->top),
                             static_cast<std::uint16_t>(std::min(stop, 256u))});
        if (stop > 256)
            spans.push_back({0, static_cast<std::uint16_t>(stop - 256)});
        pos += post->length + post_overhead;
    }
    return true;
}

// Sorts, merges and cuts at height the spans of one column, from first on: the same
// maximal runs of marked rows as the column's bits give.
void normalize_spans(std::vector<RowSpan>& spans, std::size_t first, unsigned height) {
    const auto begin = spans.begin() + static_cast<std::ptrdiff_t>(first);
    const auto by_start = [](const RowSpan& a, const RowSpan& b) { return a.begin < b.begin; };
    if (!std::is_sorted(begin, spans.end(), by_start))
        std::sort(begin, spans.end(), by_start);
    std::size_t kept = first;
    for (std::size_t i = first; i < spans.size(); ++i) {
        RowSpan span = spans[i];
        if (span.begin >= height)
            break;
        span.end = static_cast<std::uint16_t>(std::min<unsigned>(span.end, height));
        if (kept > first && span.begin <= spans[kept - 1].end)
            spans[kept - 1].end = std::max(spans[kept - 1].end, span.end);
        else
            spans[kept++] = span;
    }
    spans.resize(kept);
}

// The spans of columns whose post chains overlap, from their rows decoded once.
void decode_shared_spans(const ByteReader& picture, unsigned height, PictureScratch& scratch) {
    scratch.rows.assign(scratch.starts.size(), ColumnRows{});
    decode_shared(picture, scratch);
    scratch.mask.columns.clear();
    scratch.mask.spans.clear();
    for (const ColumnRows& rows : scratch.rows)
        append_spans(rows, height, scratch.mask);
}

// Decodes every column into scratch.mask, walking each column's posts directly while
// the work stays within what the picture's size allows, else sharing the work.
void decode_columns(const ByteReader& picture, unsigned height, PictureScratch& scratch) {
    const std::size_t columns = scratch.starts.size();
    PatchMask& mask = scratch.mask;
    mask.columns.clear();
    mask.spans.clear();
    scratch.cut_short.assign(columns, 0);
    std::int64_t budget = static_cast<std::int64_t>(picture.size()) / post_overhead +
                          static_cast<std::int64_t>(columns) + 16;
    for (std::size_t c = 0; c < columns; ++c) {
        const std::size_t first = mask.spans.size();
        ColumnEnd end = ColumnEnd::terminated;
        if (!walk_column(picture, scratch.starts[c], mask.spans, end, budget)) {
            decode_shared_spans(picture, height, scratch);
            return;
        }
        scratch.cut_short[c] = end == ColumnEnd::cut_short;
        normalize_spans(mask.spans, first, height);
        mask.columns.push_back({static_cast<std::uint32_t>(first),
                                static_cast<std::uint32_t>(mask.spans.size() - first)});
    }
}

bool covers_column(const PatchMask& mask, std::size_t c, unsigned height) {
    const auto spans = mask.column(static_cast<std::int64_t>(c));
    return spans.size() == 1 && spans[0].begin == 0 && spans[0].end == height;
}

// A mask of its own, sized to fit, with its runs of alike columns.
std::unique_ptr<const PatchMask> copy_mask(const PatchMask& scratch) {
    auto mask = std::make_unique<PatchMask>();
    mask->columns = scratch.columns;
    mask->spans = scratch.spans;
    for (std::size_t c = 0; c < mask->columns.size(); ++c) {
        if (c == 0 || !same_spans(*mask, c - 1, c))
            mask->run_starts.push_back(static_cast<std::uint32_t>(c));
    }
    return mask;
}

// Reads the column offsets; those past the end of the data leave their columns empty.
void read_column_starts(const ByteReader& picture, unsigned width, PictureScratch& scratch,
                        PictureDamage& damage) {
    scratch.starts.clear();
    for (unsigned c = 0; c < width; ++c) {
        const auto start = picture.i32(column_table_offset + 4 * static_cast<std::int64_t>(c));
        if (!start) {
            damage.note("its column table is cut short at column " + std::to_string(c));
            return;
        }
        scratch.starts.push_back(*start);
    }
}

} // namespace

std::unique_ptr<const PatchMask> build_opacity_mask(std::int16_t width, std::int16_t height,
                                                    const ByteReader& picture,
                                                    PictureDamage& damage,
                                                    PictureScratch& scratch) {
    const unsigned w = static_cast<std::uint16_t>(width);
    const unsigned h = static_cast<std::uint16_t>(height);
    if (w == 0 || h == 0)
        return nullptr;
    // Rows are counted in 8 bits: rows from 256 on are never marked.
    const unsigned marked_height = std::min(h, 256u);
    read_column_starts(picture, w, scratch, damage);
    decode_columns(picture, marked_height, scratch);

    const auto cut = std::find(scratch.cut_short.begin(), scratch.cut_short.end(), 1);
    if (cut != scratch.cut_short.end())
        damage.note("column " + std::to_string(cut - scratch.cut_short.begin()) +
                    " runs past the end of the picture");

    // A picture taller than 256 rows always has a gap, as has one whose column table
    // ends early.
    bool see_through = h > 256 || scratch.starts.size() < w;
    for (std::size_t c = 0; c < scratch.mask.columns.size() && !see_through; ++c)
        see_through = !covers_column(scratch.mask, c, marked_height);
    return see_through ? copy_mask(scratch.mask) : nullptr;
}

std::unique_ptr<const PatchMask> build_opacity_mask(std::int16_t width, std::int16_t height,
                                                    const ByteReader& picture,
                                                    PictureDamage& damage) {
    PictureScratch scratch;
    return build_opacity_mask(width, height, picture, damage, scratch);
}

} // namespace zov
