#include "texture/texture_analysis.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <tuple>

#include "base/fatal_error.h"
#include "texture/patch_mask.h"

namespace zov {

namespace {

using Stamp = TextureScratch::Stamp;
using RowInterval = TextureScratch::RowInterval;
using ActiveStamp = TextureScratch::ActiveStamp;

// Sorts items by key with an insertion sort while they are few (a texture's stamps and
// edges, a column's rows: a handful, often in order already, which it takes in a pass),
// with std::sort beyond.
template <typename T, typename Key> void sort_few_by(std::vector<T>& items, Key key) {
    constexpr std::size_t few = 16;
    if (items.size() > few) {
        std::sort(items.begin(), items.end(),
                  [&](const T& a, const T& b) { return key(a) < key(b); });
        return;
    }
    for (std::size_t i = 1; i < items.size(); ++i) {
        const T item = items[i];
        std::size_t j = i;
        for (; j > 0 && key(item) < key(items[j - 1]); --j)
            items[j] = items[j - 1];
        items[j] = item;
    }
}

// Adds the rows of texture column x that stamp covers.
inline void add_rows(const Stamp& stamp, std::int32_t x, std::int32_t height,
                     std::vector<RowInterval>& rows) {
    for_each_covered_run(stamp.patch->patch, stamp.origin_x, stamp.origin_y, x, height,
                         [&](std::int32_t begin, std::int32_t end) {
                             rows.push_back({begin, end});
                         });
}

// Whether the rows of one column, sorted here top row first, cover [0, height). took(row)
// is called for each row that carried the cover further down: those cover it together.
// Inline: the sweep asks it at every column it checks.
template <typename Row, typename Took>
inline bool rows_cover(std::vector<Row>& rows, std::int32_t height, Took&& took) {
    sort_few_by(rows, [](const Row& row) { return row.begin; });
    std::int32_t covered = 0;
    for (const Row& row : rows) {
        if (row.begin > covered)
            return false;
        if (row.end > covered) {
            covered = row.end;
            took(row);
        }
    }
    return covered >= height;
}

// How the stamps spanning a column cover its rows.
enum class Coverage { gap, together, alone };

// Up to this many stamps spanning a column, their runs are merged as they stand, each
// stamp's top down already; more are sorted together, which bounds the work however the
// runs of many stamps interleave.
constexpr std::size_t most_merged_stamps = 8;

// The runs of stamp in texture column x, which lies on it.
inline CoveredRuns runs_at(const Stamp& stamp, std::int32_t x, std::int32_t height) {
    return CoveredRuns(stamp.patch->patch, stamp.origin_x, stamp.origin_y, x, height);
}

// Whether the runs cover [0, height): pass after pass over the stamps, each takes the
// runs that begin within the rows covered so far, until a pass carries the cover no
// further. Each pass but the last takes a run at least, so they are at most one more
// than the runs. runs[i] are those of spanning[i]; the stamps whose runs carried the
// cover, which cover the column by themselves, are marked covering.
bool runs_cover(std::span<CoveredRuns> runs, std::span<ActiveStamp> spanning, std::int32_t height) {
    std::int32_t covered = 0;
    for (;;) {
        const std::int32_t before = covered;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            for (CoveredRuns& stamp = runs[i]; stamp.begin() <= covered; stamp.advance()) {
                if (stamp.end() > covered) {
                    covered = stamp.end();
                    spanning[i].covering = true;
                    if (covered >= height)
                        return true;
                }
            }
        }
        if (covered == before)
            return false;
    }
}

// column_coverage for more stamps than are merged: their runs sorted together.
Coverage sorted_column_coverage(std::vector<ActiveStamp>& spanning, std::int32_t x,
                                std::int32_t height, std::vector<TextureScratch::OwnedRows>& rows) {
    rows.clear();
    for (std::size_t i = 0; i < spanning.size(); ++i) {
        ActiveStamp& active = spanning[i];
        active.covering = false;
        CoveredRuns runs = runs_at(*active.stamp, x, height);
        if (runs.begin() == 0 && runs.end() == height) {
            std::swap(active, spanning.front());
            return Coverage::alone;
        }
        for (; !runs.used_up(); runs.advance())
            rows.push_back({runs.begin(), runs.end(), static_cast<std::int32_t>(i)});
    }
    const bool covered = rows_cover(rows, height, [&](const TextureScratch::OwnedRows& row) {
        spanning[static_cast<std::size_t>(row.owner)].covering = true;
    });
    return covered ? Coverage::together : Coverage::gap;
}

// How the stamps spanning texture column x cover its rows: alone when one of them covers
// every row (that stamp is then the first, asked first at the next column too, which it
// often covers again), as often one does, else together, from all their runs. Then the
// stamps whose runs the cover took, which cover the column by themselves, are marked
// covering.
Coverage column_coverage(std::vector<ActiveStamp>& spanning, std::int32_t x, std::int32_t height,
                         std::vector<TextureScratch::OwnedRows>& rows) {
    if (spanning.size() > most_merged_stamps)
        return sorted_column_coverage(spanning, x, height, rows);
    std::array<CoveredRuns, most_merged_stamps> runs;
    for (std::size_t i = 0; i < spanning.size(); ++i) {
        ActiveStamp& active = spanning[i];
        active.covering = false;
        runs[i] = runs_at(*active.stamp, x, height);
        if (runs[i].begin() == 0 && runs[i].end() == height) {
            std::swap(active, spanning.front());
            return Coverage::alone;
        }
    }
    const bool covered = runs_cover(std::span(runs).first(spanning.size()), spanning, height);
    return covered ? Coverage::together : Coverage::gap;
}

// An opaque patch reaching from above the texture's top to below its bottom.
bool covers_whole_column(const Stamp& stamp, std::int32_t height) {
    return !stamp.patch->patch.mask && stamp.origin_y <= 0 &&
           stamp.origin_y + stamp.patch->patch.height >= height;
}

// The first texture column after x at which what stamp covers may change: the first of
// its patch's columns unlike column x's; none (the largest int) past its decoded
// columns, all empty, or for a patch without a mask.
std::int32_t find_change(const Stamp& stamp, std::int32_t x) {
    const PatchMask* mask = stamp.patch->patch.mask;
    const std::int64_t column = x - stamp.origin_x; // x lies on the patch: >= 0
    if (mask == nullptr || column >= static_cast<std::int64_t>(mask->column_count()))
        return std::numeric_limits<std::int32_t>::max();
    // Origins are 16-bit and masks at most 65,535 columns wide: the sum fits.
    return stamp.origin_x +
           static_cast<std::int32_t>(mask->next_unlike_column(static_cast<std::size_t>(column)));
}

// find_change for active at x, or limit when that comes first. The sweep moves right
// only, so what was found for an earlier column holds until x reaches it.
std::int32_t next_change(ActiveStamp& active, std::int32_t x, std::int32_t limit) {
    if (active.change_at <= x)
        active.change_at = find_change(*active.stamp, x);
    return std::min(active.change_at, limit);
}

// An upper bound of the pixels the stamps cover: when it falls short of the texture's
// area, some pixel stays see-through.
bool too_small_to_cover(std::int32_t width, std::int32_t height, const std::vector<Stamp>& stamps) {
    std::int64_t area = 0;
    for (const Stamp& stamp : stamps) {
        const std::int64_t rows =
            std::min<std::int64_t>(stamp.origin_y + stamp.patch->patch.height, height) -
            std::max(stamp.origin_y, 0);
        area += rows * (stamp.end_column - stamp.first_column);
    }
    return area < static_cast<std::int64_t>(width) * height;
}

// A patch of the texture's size at its origin: the texture's pixels are the patch's, so
// the texture is see-through where the patch is, which its decoding told.
bool is_the_whole_texture(const Stamp& stamp, std::int32_t width, std::int32_t height) {
    return stamp.origin_x == 0 && stamp.origin_y == 0 && stamp.patch->patch.width == width &&
           stamp.patch->patch.height == height;
}

// The same patch placed twice at one origin covers nothing more.
void drop_repeated_stamps(std::vector<Stamp>& stamps) {
    auto key = [](const Stamp& s) {
        return std::tuple(s.first_column, s.origin_x, s.origin_y, s.patch);
    };
    sort_few_by(stamps, key);
    stamps.erase(std::unique(stamps.begin(), stamps.end(),
                             [&](const Stamp& a, const Stamp& b) { return key(a) == key(b); }),
                 stamps.end());
}

// Sorts stamps by first column, which a texture's placements mostly are already, and
// drops the repeated ones: those share a first column, so only then are all compared.
void order_stamps(std::vector<Stamp>& stamps) {
    sort_few_by(stamps, [](const Stamp& stamp) { return stamp.first_column; });
    if (std::adjacent_find(stamps.begin(), stamps.end(), [](const Stamp& a, const Stamp& b) {
            return a.first_column == b.first_column;
        }) != stamps.end())
        drop_repeated_stamps(stamps);
}

// The stamps spanning the columns of a left-to-right sweep, stamps sorted by first column.
class ActiveStamps {
  public:
    ActiveStamps(const std::vector<Stamp>& stamps, std::int32_t height, TextureScratch& scratch)
        : stamps_(stamps), height_(height), active_(scratch.active), opaque_(scratch.opaque),
          ends_(scratch.ends) {
        active_.clear();
        opaque_.clear();
        ends_.clear();
    }

    // Moves to column x: stamps that start at or before it join, those that end leave.
    void advance(std::int32_t x) {
        const auto later = [](const End& a, const End& b) { return a.column > b.column; };
        for (; next_ < stamps_.size() && stamps_[next_].first_column <= x; ++next_) {
            const Stamp& stamp = stamps_[next_];
            active_.push_back({&stamp});
            if (!stamp.patch->patch.mask)
                opaque_.push_back(&stamp);
            const bool whole = covers_whole_column(stamp, height_);
            ends_.push_back({stamp.end_column, whole});
            std::push_heap(ends_.begin(), ends_.end(), later);
            whole_ += whole;
        }
        while (!ends_.empty() && ends_.front().column <= x) {
            whole_ -= ends_.front().covers_whole;
            std::pop_heap(ends_.begin(), ends_.end(), later);
            ends_.pop_back();
        }
        x_ = x;
    }
    bool empty() const { return ends_.empty(); }
    // Where the stamps here stop being the same: the next start or the earliest end,
    // whichever comes first. Not empty.
    std::int32_t segment_end() const {
        const std::int32_t earliest_end = ends_.front().column;
        return next_ < stamps_.size() ? std::min(stamps_[next_].first_column, earliest_end)
                                      : earliest_end;
    }
    // Whether an opaque stamp covers every row of the columns here.
    bool whole_column_covered() const { return whole_ > 0; }
    // Whether the opaque stamps together cover every row of the columns here, as they
    // do alike across the segment.
    bool opaque_stamps_cover(std::vector<RowInterval>& rows) {
        std::erase_if(opaque_, [this](const Stamp* s) { return s->end_column <= x_; });
        rows.clear();
        for (const Stamp* stamp : opaque_)
            add_rows(*stamp, x_, height_, rows);
        return rows_cover(rows, height_, [](const RowInterval&) {});
    }
    // The stamps spanning the column, each with its place in its patch's runs. Those that
    // ended are dropped only here, so columns that need no check cost no walk over them.
    std::vector<ActiveStamp>& stamps() {
        std::erase_if(active_, [this](const ActiveStamp& a) { return a.stamp->end_column <= x_; });
        return active_;
    }

  private:
    using End = TextureScratch::End;
    const std::vector<Stamp>& stamps_;
    std::int32_t height_;
    std::size_t next_ = 0;
    std::int32_t x_ = 0;
    std::vector<ActiveStamp>& active_;
    std::vector<const Stamp*>& opaque_;
    std::vector<End>& ends_; // a heap: the earliest end first
    std::int64_t whole_ = 0;
};

// Whether some pixel of the width × height texture is covered by no opaque pixel of
// any stamp. Between the stamps' edges the set of stamps is fixed, and within that a
// column needs checking only where some patch's columns change.
bool has_see_through_pixel(std::int32_t width, std::int32_t height, TextureScratch& scratch) {
    std::vector<Stamp>& stamps = scratch.stamps;
    if (width <= 0 || height <= 0)
        return false;
    if (too_small_to_cover(width, height, stamps))
        return true;
    if (stamps.size() == 1 && is_the_whole_texture(stamps[0], width, height))
        return stamps[0].patch->patch.see_through();
    order_stamps(stamps);
    ActiveStamps active(stamps, height, scratch);
    std::vector<RowInterval>& rows = scratch.rows;
    for (std::int32_t x = 0; x < width;) {
        active.advance(x);
        if (active.empty())
            return true;
        const std::int32_t segment_end = active.segment_end();
        if (active.whole_column_covered() || active.opaque_stamps_cover(rows)) {
            x = segment_end;
            continue;
        }
        std::vector<ActiveStamp>& spanning = active.stamps();
        while (x < segment_end) {
            const Coverage coverage = column_coverage(spanning, x, height, scratch.owned_rows);
            if (coverage == Coverage::gap)
                return true;
            // The stamps that covered the column, alone or together, cover the columns
            // alike to it for each of them, whatever the others do there: only their own
            // changes call for a check.
            std::int32_t change = segment_end;
            if (coverage == Coverage::alone)
                change = next_change(spanning.front(), x, segment_end);
            else
                for (ActiveStamp& a : spanning)
                    if (a.covering)
                        change = std::min(change, next_change(a, x, segment_end));
            x = change;
        }
    }
    return false;
}

// Fills column_map with width bytes, 1 for each column that two or more placements
// span and 0 elsewhere, and returns whether any column is marked. When none is, the map
// is left empty: most textures share no column, and their map is neither zeroed nor
// filled. In order of first column, a range's columns that an earlier range reaches
// are the shared ones; each is marked once, however many ranges share it.
bool mark_shared_columns(std::vector<TextureScratch::ColumnRange>& ranges, std::int32_t width,
                         std::vector<std::uint8_t>& column_map) {
    column_map.clear();
    if (ranges.size() < 2)
        return false;
    sort_few_by(ranges, [](const TextureScratch::ColumnRange& range) { return range.first; });
    std::int32_t reached = ranges[0].end; // the furthest end of the ranges so far
    std::int32_t marked_to = 0;           // columns before it are marked where shared
    for (std::size_t r = 1; r < ranges.size(); ++r) {
        const std::int32_t begin = std::max(ranges[r].first, marked_to);
        const std::int32_t end = std::min(ranges[r].end, reached);
        if (begin < end) {
            if (column_map.empty())
                column_map.assign(static_cast<std::size_t>(width), 0);
            std::fill(column_map.begin() + begin, column_map.begin() + end, 1);
            marked_to = end;
        }
        reached = std::max(reached, ranges[r].end);
    }
    return !column_map.empty();
}

} // namespace

std::optional<std::int32_t> resolve_placements(const PatchIndexes& patches, std::int32_t width,
                                               std::int16_t patch_count,
                                               const ByteReader& placements,
                                               std::span<const LumpName> patch_names,
                                               std::vector<PlacedPatch>& placed) {
    placed.clear();
    const auto missing = for_each_placed_patch(
        patches, width, patch_count, placements, patch_names,
        [&](std::int32_t origin_x, std::int32_t origin_y, const LumpNode* patch) {
            placed.push_back({origin_x, origin_y, patch});
        });
    if (missing)
        placed.clear();
    return missing;
}

void analyze_texture(const PatchIndexes& patches, std::int32_t width, std::int32_t height,
                     std::int16_t patch_count, const ByteReader& placements,
                     std::span<const LumpName> patch_names, TextureScratch& scratch,
                     TextureAnalysis& result) {
    require_texture_allocatable(width, height);
    result = TextureAnalysis{0, 0, std::move(result.column_map), 0};

    std::vector<TextureScratch::ColumnRange>& ranges = scratch.column_ranges;
    ranges.clear();
    std::vector<Stamp>& stamps = scratch.stamps;
    stamps.clear();
    bool one_opaque_patch = false;
    const auto missing = for_each_placed_patch(
        patches, width, patch_count, placements, patch_names,
        [&](std::int32_t origin_x, std::int32_t origin_y, const LumpNode* patch) {
            // One opaque patch at the origin: nothing to compose, whatever its size.
            if (origin_x == 0 && origin_y == 0 && patch_count == 1 && !patch->patch.see_through()) {
                one_opaque_patch = true;
                return;
            }
            const std::int32_t first_column = std::max(origin_x, 0);
            const std::int32_t end_column = std::min(origin_x + patch->patch.width, width);
            if (first_column >= end_column)
                return;
            ranges.push_back({first_column, end_column});
            if (patch->patch.height > 0 && origin_y < height &&
                origin_y + patch->patch.height > 0) {
                stamps.push_back({origin_x, origin_y, first_column, end_column, patch});
                // The sweep reads the mask soon after, mostly no longer in the cache.
                if (patch->patch.mask != nullptr)
                    __builtin_prefetch(patch->patch.mask);
            }
        });
    if (missing || one_opaque_patch) {
        result.column_map.clear();
        result.missing_patch_index = missing.value_or(0);
        result.patch_count = missing ? 0 : 1;
        return;
    }

    result.patch_count = patch_count;
    if (!mark_shared_columns(ranges, width, result.column_map))
        result.patch_count = 1;
    result.transparent = has_see_through_pixel(width, height, scratch) ? 1 : 0;
}

TextureAnalysis analyze_texture(const PatchIndexes& patches, std::int32_t width,
                                std::int32_t height, std::int16_t patch_count,
                                const ByteReader& placements,
                                std::span<const LumpName> patch_names) {
    TextureScratch scratch;
    TextureAnalysis result;
    analyze_texture(patches, width, height, patch_count, placements, patch_names, scratch, result);
    return result;
}

} // namespace zov
