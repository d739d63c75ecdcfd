#include "texture/opacity_mask.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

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

// Appends a column of the rows' spans: at most 128, as each begins at least two rows
// after the one before.
void append_spans(const ColumnRows& rows, unsigned height, PictureScratch& scratch) {
    scratch.spans.grow_keeping(scratch.spans_used + 128);
    scratch.span_ends.grow_keeping(scratch.column_count + 2);
    PackedSpan* const first = scratch.spans.data() + scratch.spans_used;
    PackedSpan* out = first;
    for (unsigned row = next_row_with(rows, 0, height, true); row < height;) {
        const unsigned end = next_row_with(rows, row, height, false);
        *out++ = pack_span(row, end);
        row = next_row_with(rows, end, height, true);
    }
    scratch.spans_used += static_cast<std::size_t>(out - first);
    scratch.span_ends[++scratch.column_count] = static_cast<std::uint32_t>(scratch.spans_used);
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

// Sorts, merges and cuts at height the spans: the same maximal runs of marked rows as
// the column's bits give. Returns how many are kept, at the front.
std::size_t normalize_spans(std::vector<RowSpan>& spans, unsigned height) {
    const auto by_start = [](const RowSpan& a, const RowSpan& b) { return a.begin < b.begin; };
    std::sort(spans.begin(), spans.end(), by_start);
    std::size_t kept = 0;
    for (RowSpan span : spans) {
        if (span.begin >= height)
            break;
        span.end = static_cast<std::uint16_t>(std::min<unsigned>(span.end, height));
        if (kept > 0 && span.begin <= spans[kept - 1].end)
            spans[kept - 1].end = std::max(spans[kept - 1].end, span.end);
        else
            spans[kept++] = span;
    }
    return kept;
}

// The spans of columns whose post chains overlap, from their rows decoded once.
void decode_shared_spans(const ByteReader& picture, unsigned height, PictureScratch& scratch) {
    scratch.rows.assign(scratch.starts.size(), ColumnRows{});
    scratch.cut_short.assign(scratch.starts.size(), 0);
    decode_shared(picture, scratch);
    scratch.column_count = 0;
    scratch.spans_used = 0;
    scratch.span_ends.grow_keeping(1);
    scratch.span_ends[0] = 0;
    for (const ColumnRows& rows : scratch.rows)
        append_spans(rows, height, scratch);
}

// The column's spans from a walk of its posts in any order, sorted and merged into first.
// Returns false when the walk runs over budget.
bool walk_unordered_column(const ByteReader& picture, std::int64_t pos, unsigned height,
                           PackedSpan* first, std::size_t& count, ColumnEnd& end,
                           std::int64_t& budget, std::vector<RowSpan>& unordered) {
    unordered.clear();
    if (!walk_column(picture, pos, unordered, end, budget))
        return false;
    count = normalize_spans(unordered, height);
    for (std::size_t i = 0; i < count; ++i)
        first[i] = pack_span(unordered[i].begin, unordered[i].end);
    return true;
}

// The number of columns whose offsets the column table holds, at most width.
unsigned columns_in_table(const ByteReader& picture, unsigned width) {
    const auto size = static_cast<std::int64_t>(picture.size());
    const std::int64_t held = size < column_table_offset ? 0 : (size - column_table_offset) / 4;
    return static_cast<unsigned>(std::min<std::int64_t>(width, held));
}

std::int32_t column_start(const ByteReader& picture, unsigned c) {
    return *picture.i32(column_table_offset + 4 * static_cast<std::int64_t>(c));
}

// How far ahead of a column's posts the decoder asks for the picture's bytes, measured
// on the benchmark megawad: 1 KB gained less, 8 KB no more.
constexpr std::int64_t prefetch_distance = 4096;

// Writes columns 0 to count - 1 as whole: one span each, the first spans, and their
// ends from span_ends[1] on (span_ends[0] too). Returns count.
std::size_t write_whole_columns(std::size_t count, PackedSpan whole, PackedSpan* spans,
                                std::uint32_t* span_ends) {
    span_ends[0] = 0;
    for (std::size_t c = 0; c < count; ++c) {
        spans[c] = whole;
        span_ends[c + 1] = static_cast<std::uint32_t>(c + 1);
    }
    return count;
}

// is_whole_column for a column near the end of the picture: each byte checked.
[[gnu::noinline]] bool is_whole_column_near_end(const ByteReader& picture, std::int64_t pos,
                                                unsigned height) {
    const auto head = picture.bytes<2>(pos);
    if (!head || (*head)[0] != 0 || (*head)[1] < height)
        return false;
    return picture.u8(pos + (*head)[1] + post_overhead) == 0xFF;
}

// True when the column at pos is one post from row 0 over every row, then the end byte:
// the usual column of a wall, whose one span the walk below would find. Inline: it is
// the decoder's inner loop.
inline bool is_whole_column(const ByteReader& picture, std::int64_t pos, unsigned height) {
    // The head, the longest post and the end byte after it: one check for them all.
    constexpr std::size_t longest = post_overhead + longest_post + 1;
    if (const auto post = picture.view<longest>(pos); !post.empty())
        return post[0] == 0 && post[1] >= height && post[post[1] + post_overhead] == 0xFF;
    return is_whole_column_near_end(picture, pos, height);
}

// Asks for the bytes a few columns ahead of the column at pos: the picture is read from
// where the system keeps the file, mostly not yet in the cache. Two lines, as a column of
// a wall is about two lines long.
void prefetch_ahead(const ByteReader& picture, std::int64_t pos) {
    picture.prefetch(pos + prefetch_distance);
    picture.prefetch(pos + prefetch_distance + 64);
}

// The number of whole columns from column 0 on, before the first that is not. Kept
// apart from the walk below and not inlined into it, this loop holds all it uses in
// registers: most pictures are whole columns from side to side.
[[gnu::noinline]] unsigned count_leading_whole_columns(const ByteReader picture,
                                                       const std::int32_t* starts, unsigned columns,
                                                       unsigned height) {
    const std::int32_t* const end = starts + columns;
    const std::int32_t* start = starts;
    for (; start != end; ++start) {
        prefetch_ahead(picture, *start);
        if (!is_whole_column(picture, *start, height))
            break;
    }
    return static_cast<unsigned>(start - starts);
}

// What decoding the columns found.
struct Decoding {
    bool over_budget = false;
    bool all_covered = true;     // every column one span over every marked row
    std::int64_t first_cut = -1; // the first column whose data ended early
    // Every column was whole, and none was written: a picture covered everywhere keeps
    // no mask, so they are written only if one is kept all the same.
    bool whole_columns_unwritten = false;
};

// Makes room in scratch for the spans and columns of a picture of columns columns and
// reads its column table into scratch.starts (the caller counted the columns it holds).
// Returns the budget of posts the walks may take: more than one a column and one for
// every 4 bytes (a post's least), so only chains that columns share run over it. Not
// inlined: inside the decoding it crowds the registers of the loop over the columns.
[[gnu::noinline]] std::int64_t prepare_decoding(const ByteReader& picture, unsigned columns,
                                                PictureScratch& scratch, MaskArena& masks) {
    const std::int64_t budget = static_cast<std::int64_t>(picture.size()) / post_overhead +
                                static_cast<std::int64_t>(columns) + 16;
    // A post walked in order adds at most one span; walked out of order, at most two
    // (one that wraps past row 255 is split), and merging only lessens them. The budget
    // bounds the posts walked, so room for all the spans is made once, with a column's
    // worth (128) to spare.
    const auto room = 2 * static_cast<std::size_t>(budget) + 128;
    scratch.spans_at = masks.room_for<PackedSpan>(room);
    scratch.spans_in_masks = scratch.spans_at != nullptr;
    if (!scratch.spans_in_masks) {
        scratch.spans.make_room(room);
        scratch.spans_at = scratch.spans.data();
    }
    scratch.span_ends.make_room(std::size_t{columns} + 1);
    scratch.span_ends[0] = 0;
    scratch.starts.resize(columns);
    picture.i32s(column_table_offset, scratch.starts);
    return budget;
}

// What the walk of one column's posts in order found.
struct OrderedWalk {
    PackedSpan* end = nullptr; // past the last span written
    std::int64_t stop_at = 0;  // where the walk stopped
    bool in_order = true;      // false: a post came above the one before it, or wrapped
    bool terminated = false;   // the walk reached the end byte 0xFF
};

// Walks the posts of the column at pos straight into spans from out on, while they come
// top row first without wrapping past row 255: each post is merged into the spans as it
// comes, rows from height on left out, which gives the same spans as sorting and merging
// them. Stops at a post out of order (in_order false), at the end byte or where the data
// ends. Each post walked costs one of budget, taken when the walk ends: a walk moves on
// by at least 4 bytes a post, so it ends by itself, and at most 128 spans (each begins at
// least two rows after the one before) are written past what budget allowed. Inline:
// the decoder's loop.
inline OrderedWalk walk_ordered_column(const ByteReader& picture, std::int64_t pos, unsigned height,
                                       PackedSpan* out, std::int64_t& budget) {
    unsigned last_top = 0;
    int last_end = -1; // of the column's last span, -1 before its first
    bool in_order = true;
    bool terminated = false;
    std::int64_t posts = 0;
    const std::int64_t stop_at = picture.walk_heads(pos, [&](unsigned top, unsigned length) {
        if (top == 0xFF) {
            terminated = true;
            return std::int64_t{-1};
        }
        ++posts;
        const std::int64_t next = pos + length + post_overhead;
        pos = next;
        const unsigned stop = top + length;
        // An empty post out of order sends the column to the sorting walk too: rare, and
        // one test less for every other post.
        if (top < last_top || stop > 256) {
            in_order = false;
            return std::int64_t{-1};
        }
        last_top = top;
        const int bottom = static_cast<int>(std::min(stop, height));
        if (static_cast<int>(top) >= bottom) // empty, or from height on
            return next;
        if (static_cast<int>(top) <= last_end) {
            last_end = std::max(last_end, bottom);
            out[-1].last = static_cast<std::uint8_t>(last_end - 1);
        } else {
            *out++ = pack_span(top, static_cast<unsigned>(bottom));
            last_end = bottom;
        }
        return next;
    });
    budget -= posts;
    return {out, stop_at, in_order, terminated};
}

// One column's spans and how its data ended.
struct DecodedColumn {
    std::size_t count = 0;
    ColumnEnd end = ColumnEnd::terminated;
};

// Decodes the column at pos into spans from first on: walked in order or, when its
// posts come out of order, walked again and its spans sorted and merged. budget < 0
// after it when the walks ran over budget.
inline DecodedColumn decode_column(const ByteReader& picture, std::int64_t pos, unsigned height,
                                   PackedSpan* first, std::int64_t& budget,
                                   std::vector<RowSpan>& unordered) {
    const std::int64_t budget_before = budget;
    const OrderedWalk walk = walk_ordered_column(picture, pos, height, first, budget);
    // The walk ends at the end byte 0xFF, or where the data ends: cut short. The end
    // byte may be the picture's last, with no byte after it.
    DecodedColumn column{static_cast<std::size_t>(walk.end - first),
                         walk.terminated || picture.u8(walk.stop_at) == 0xFF
                             ? ColumnEnd::terminated
                             : ColumnEnd::cut_short};
    if (!walk.in_order) {
        budget = budget_before;
        if (!walk_unordered_column(picture, pos, height, first, column.count, column.end, budget,
                                   unordered))
            budget = -1;
    }
    return column;
}

// Notes in result what column c, whose spans begin at first, adds: where the data was
// first cut short, and whether every column so far is covered whole.
inline void note_column(Decoding& result, unsigned c, const DecodedColumn& column,
                        const PackedSpan* first, std::uint16_t whole) {
    if (column.end == ColumnEnd::cut_short && result.first_cut < 0)
        result.first_cut = c;
    // Once a column has a gap the picture is see-through: no more checks.
    if (result.all_covered)
        result.all_covered = column.count == 1 && std::bit_cast<std::uint16_t>(*first) == whole;
}

// Decodes columns whole to columns - 1 into scratch by walks of their posts
// (decode_column); columns before whole are whole, and written only when some column is
// not: a picture covered everywhere keeps no mask. Column whole is not whole, so a check
// for whole columns would seldom pay here. The work stops (over_budget) when it outgrows
// budget.
Decoding decode_remaining_columns(const ByteReader& picture_bytes, unsigned whole, unsigned columns,
                                  unsigned height, std::int64_t budget, PictureScratch& scratch) {
    // A copy of its own stays in registers while spans are written.
    const ByteReader picture = picture_bytes;
    Decoding result;
    scratch.column_count = columns;
    if (whole == columns) {
        scratch.spans_used = 0;
        result.whole_columns_unwritten = columns > 0;
        return result;
    }
    PackedSpan* const spans = scratch.spans_at;
    std::uint32_t* const span_ends = scratch.span_ends.data();
    const std::int32_t* const starts = scratch.starts.data();
    // The one span of a column covered whole, compared as one word.
    static_assert(sizeof(PackedSpan) == sizeof(std::uint16_t));
    const PackedSpan whole_column = pack_span(0, height);
    const auto whole_word = std::bit_cast<std::uint16_t>(whole_column);
    std::size_t used = write_whole_columns(whole, whole_column, spans, span_ends);
    for (unsigned c = whole; c < columns; ++c) {
        const std::int64_t pos = starts[c];
        prefetch_ahead(picture, pos);
        PackedSpan* const first = spans + used;
        const DecodedColumn column =
            decode_column(picture, pos, height, first, budget, scratch.unordered);
        if (budget < 0) {
            result.over_budget = true;
            return result;
        }
        note_column(result, c, column, first, whole_word);
        used += column.count;
        span_ends[c + 1] = static_cast<std::uint32_t>(used);
    }
    scratch.spans_used = used;
    return result;
}

// Decodes the columns into scratch: the leading whole columns counted in a loop of their
// own, then the rest. Whole columns are taken in one step, each one post as the walk
// counts them (the budget holds more than one a column).
Decoding decode_columns(const ByteReader& picture, unsigned columns, unsigned height,
                        PictureScratch& scratch, MaskArena& masks) {
    const std::int64_t budget = prepare_decoding(picture, columns, scratch, masks);
    const unsigned leading =
        count_leading_whole_columns(picture, scratch.starts.data(), columns, height);
    return decode_remaining_columns(picture, leading, columns, height, budget - leading, scratch);
}

// The same work shared among columns whose post chains overlap.
Decoding decode_columns_shared(const ByteReader& picture, unsigned columns, unsigned height,
                               PictureScratch& scratch) {
    scratch.starts.clear();
    for (unsigned c = 0; c < columns; ++c)
        scratch.starts.push_back(column_start(picture, c));
    decode_shared_spans(picture, height, scratch);
    scratch.spans_at = scratch.spans.data();
    scratch.spans_in_masks = false;
    Decoding result;
    const auto cut = std::find(scratch.cut_short.begin(), scratch.cut_short.end(), 1);
    if (cut != scratch.cut_short.end())
        result.first_cut = cut - scratch.cut_short.begin();
    const std::uint32_t* ends = scratch.span_ends.data();
    for (std::size_t c = 0; c < scratch.column_count; ++c) {
        const PackedSpan* spans = scratch.spans.data() + ends[c];
        result.all_covered = result.all_covered && ends[c + 1] - ends[c] == 1 &&
                             spans->first == 0 && spans->last + 1u == height;
    }
    return result;
}

// A copy of count objects in masks, byte for byte: the types are plain data.
template <typename T> const T* keep(MaskArena& masks, const T* from, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    T* to = masks.allocate<T>(count);
    if (count > 0)
        std::memcpy(to, from, count * sizeof(T));
    return to;
}

// The decoded picture as a mask in masks, its column ends in 16 bits where they fit.
// Spans decoded at the front of the masks' memory are kept where they stand, taken
// before anything else is.
const PatchMask* keep_mask(PictureScratch& scratch, MaskArena& masks) {
    const PackedSpan* spans = scratch.spans_in_masks
                                  ? masks.allocate<PackedSpan>(scratch.spans_used)
                                  : keep(masks, scratch.spans_at, scratch.spans_used);
    PatchMask* mask = new (masks.allocate<PatchMask>(1)) PatchMask;
    const std::size_t end_count = scratch.column_count + 1;
    if (scratch.spans_used <= std::numeric_limits<std::uint16_t>::max()) {
        std::uint16_t* ends = masks.allocate<std::uint16_t>(end_count);
        std::transform(scratch.span_ends.data(), scratch.span_ends.data() + end_count, ends,
                       [](std::uint32_t end) { return static_cast<std::uint16_t>(end); });
        mask->short_ends = ends;
    } else {
        mask->long_ends = keep(masks, scratch.span_ends.data(), end_count);
    }
    mask->spans = spans;
    mask->columns = static_cast<std::uint32_t>(scratch.column_count);
    return mask;
}

} // namespace

const PatchMask* build_opacity_mask(std::int16_t width, std::int16_t height,
                                    const ByteReader& picture, PictureDamage& damage,
                                    PictureScratch& scratch, MaskArena& masks) {
    const unsigned w = static_cast<std::uint16_t>(width);
    const unsigned h = static_cast<std::uint16_t>(height);
    if (w == 0 || h == 0)
        return nullptr;
    // Rows are counted in 8 bits: rows from 256 on are never marked.
    const unsigned marked_height = std::min(h, 256u);
    // Columns past the end of the column table are left empty.
    const unsigned columns = columns_in_table(picture, w);
    if (columns < w)
        damage.note("its column table is cut short at column " + std::to_string(columns));
    Decoding decoding = decode_columns(picture, columns, marked_height, scratch, masks);
    if (decoding.over_budget)
        decoding = decode_columns_shared(picture, columns, marked_height, scratch);
    if (decoding.first_cut >= 0)
        damage.note("column " + std::to_string(decoding.first_cut) +
                    " runs past the end of the picture");

    // A picture taller than 256 rows always has a gap, as has one whose column table
    // ends early.
    const bool see_through = h > 256 || columns < w || !decoding.all_covered;
    if (!see_through)
        return nullptr;
    if (decoding.whole_columns_unwritten)
        scratch.spans_used = write_whole_columns(columns, pack_span(0, marked_height),
                                                 scratch.spans_at, scratch.span_ends.data());
    return keep_mask(scratch, masks);
}

std::shared_ptr<const PatchMask> build_opacity_mask(std::int16_t width, std::int16_t height,
                                                    const ByteReader& picture,
                                                    PictureDamage& damage) {
    auto masks = std::make_shared<MaskArena>();
    PictureScratch scratch;
    const PatchMask* mask = build_opacity_mask(width, height, picture, damage, scratch, *masks);
    if (mask == nullptr)
        return nullptr;
    return std::shared_ptr<const PatchMask>(std::move(masks), mask);
}

} // namespace zov
