// Composing one texture from its patch placements.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "base/fatal_error.h"
#include "base/lump_name.h"
#include "texture/patch_mask.h"
#include "texture/texture_definitions.h"
#include "wad/lump_index.h"

namespace zov {

struct TextureAnalysis {
    // 0: a patch was not found and the texture is dropped; 1: no column is shared by
    // two placements; otherwise the definition's count, and column_map is kept.
    std::int16_t patch_count = 0;
    std::int16_t transparent = 0;         // 1 when some pixel of the texture stays see-through
    std::vector<std::uint8_t> column_map; // width bytes: 1 where two or more placements cover
    // With patch_count 0: the patch index of the placement whose patch was not found.
    std::int32_t missing_patch_index = 0;
};

// A placement whose patch was found, in definition order.
struct PlacedPatch {
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    const LumpNode* patch = nullptr;
};

// The runs of rows [begin, end) of texture column x, within [0, height), that patch
// placed at (origin_x, origin_y) covers with opaque pixels, top down: a patch without a
// mask its whole height, else its mask's spans below its height. x lies on the patch. A
// mask's spans are sorted and apart, so they stay so when moved and cut at the
// texture's edges: the runs that lie above the top are passed over first, the first run
// cut to nothing lies below the bottom, as every one after it, and only the first run
// can begin at row 0. Inline: a texture's sweep reads them for every patch of every
// column it checks.
class CoveredRuns {
  public:
    CoveredRuns() = default;
    CoveredRuns(const PatchFacts& patch, std::int32_t origin_x, std::int32_t origin_y,
                std::int32_t x, std::int32_t height)
        : origin_y_(origin_y), bottom_(std::min(origin_y + patch.height, height)) {
        if (!patch.mask) {
            next_ = stop_ = nullptr;
            set(std::max(origin_y_, 0), bottom_);
            return;
        }
        const ColumnSpans spans = patch.mask->column(x - origin_x);
        next_ = spans.data();
        stop_ = spans.data() + spans.size();
        while (next_ != stop_ && next_->last + 1 + origin_y_ <= 0)
            ++next_;
        advance();
    }
    // The run at hand, while the runs are not used up; begin() is the largest int after.
    bool used_up() const { return begin_ == past_all; }
    std::int32_t begin() const { return begin_; }
    std::int32_t end() const { return end_; }
    void advance() {
        if (next_ == stop_) {
            begin_ = past_all;
            return;
        }
        const PackedSpan span = *next_++;
        set(std::max(span.first + origin_y_, 0), std::min(span.last + 1 + origin_y_, bottom_));
    }

  private:
    static constexpr std::int32_t past_all = std::numeric_limits<std::int32_t>::max();
    void set(std::int32_t begin, std::int32_t end) {
        begin_ = begin < end ? begin : past_all;
        end_ = end;
    }

    // Left unset until made for a column: the sweep keeps room for a few on the stack.
    std::int32_t origin_y_;
    std::int32_t bottom_; // the patch's rows end here, or the texture's
    const PackedSpan* next_;
    const PackedSpan* stop_;
    std::int32_t begin_;
    std::int32_t end_;
};

// Calls add(begin, end) for each of the CoveredRuns of patch placed at (origin_x,
// origin_y) in texture column x.
template <typename Add>
inline void for_each_covered_run(const PatchFacts& patch, std::int32_t origin_x,
                                 std::int32_t origin_y, std::int32_t x, std::int32_t height,
                                 Add&& add) {
    for (CoveredRuns runs(patch, origin_x, origin_y, x, height); !runs.used_up(); runs.advance())
        add(runs.begin(), runs.end());
}

// Finds the patches of the patch_count placements in placements as the analysis finds
// them, and calls on_placed(origin_x, origin_y, patch) for each found one in order: a
// placement right of the texture (origin x >= width) is skipped before its patch is
// looked up; an index outside patch_names, or a name patches does not find, is missing
// and ends the walk. Consecutive placements naming matching names make one lookup, the
// first compared with eight zero bytes, so a first name of only zero and space bytes is
// missing. Returns the patch index of the missing placement, or nothing.
template <typename OnPlaced>
std::optional<std::int32_t>
for_each_placed_patch(const PatchIndexes& patches, std::int32_t width, std::int16_t patch_count,
                      const ByteReader& placements, std::span<const LumpName> patch_names,
                      OnPlaced&& on_placed) {
    LumpName cached_name{}; // the cache starts as eight zero bytes with no node
    const LumpNode* cached_patch = nullptr;
    for (std::int16_t p = 0; p < patch_count; ++p) {
        const std::int32_t origin_x = *placements.i16(p * placement_size);
        const std::int32_t origin_y = *placements.i16(p * placement_size + 2);
        const std::int32_t patch_index = *placements.i16(p * placement_size + 4);
        if (origin_x >= width)
            continue;
        if (patch_index < 0 || static_cast<std::size_t>(patch_index) >= patch_names.size())
            return patch_index;
        const LumpName& name = patch_names[static_cast<std::size_t>(patch_index)];
        if (!lump_names_match(name, cached_name)) {
            cached_name = name;
            cached_patch = patches.find_listed(static_cast<std::size_t>(patch_index), name);
        }
        if (cached_patch == nullptr)
            return patch_index;
        on_placed(origin_x, origin_y, cached_patch);
    }
    return std::nullopt;
}

// The found placements of for_each_placed_patch, into placed (emptied first, and left
// empty when a patch is missing). Returns the missing patch's index, or nothing.
std::optional<std::int32_t> resolve_placements(const PatchIndexes& patches, std::int32_t width,
                                               std::int16_t patch_count,
                                               const ByteReader& placements,
                                               std::span<const LumpName> patch_names,
                                               std::vector<PlacedPatch>& placed);

// Working memory that one analysis after another reuses: once grown to the largest
// texture's needs, an analysis allocates nothing.
struct TextureScratch {
    // A placement that covers pixels of the texture.
    struct Stamp {
        std::int32_t origin_x;
        std::int32_t origin_y;
        std::int32_t first_column; // texture columns [first_column, end_column)
        std::int32_t end_column;
        const LumpNode* patch;
    };
    struct RowInterval {
        std::int32_t begin;
        std::int32_t end;
    };
    // Rows [begin, end) of a column checked, and which of the stamps there they are of.
    struct OwnedRows {
        std::int32_t begin;
        std::int32_t end;
        std::int32_t owner;
    };
    // A stamp spanning the column being checked, with the texture column at which its
    // patch's columns next change, as far as the sweep asked (0 before it asked), and
    // whether its rows were among those that covered the column checked last.
    struct ActiveStamp {
        const Stamp* stamp;
        std::int32_t change_at = 0;
        bool covering = false;
    };
    // Where an active stamp ends, and whether it covers every row of its columns.
    struct End {
        std::int32_t column;
        std::int32_t covers_whole;
    };

    // The texture columns [first, end) of a placement, none of them empty.
    struct ColumnRange {
        std::int32_t first;
        std::int32_t end;
    };

    std::vector<ColumnRange> column_ranges;
    std::vector<Stamp> stamps;
    std::vector<RowInterval> rows;
    std::vector<OwnedRows> owned_rows;
    std::vector<ActiveStamp> active;
    std::vector<const Stamp*> opaque;
    std::vector<End> ends;
};

// The column map and the coverage of a texture are sized width and width × height, and
// a negative size can't be had, whatever the placements. The size "Can't malloc" names
// for a texture: a negative width, else a negative width × height; nothing when both
// can be had. zov_tdt asks before it explains a texture.
inline std::optional<std::int32_t> unallocatable_texture_size(std::int32_t width,
                                                              std::int32_t height) {
    if (width < 0)
        return width;
    if (width * height < 0)
        return width * height;
    return std::nullopt;
}

// Ends the run with "Can't malloc" for a texture whose maps can't be had.
inline void require_texture_allocatable(std::int32_t width, std::int32_t height) {
    if (const auto size = unallocatable_texture_size(width, height))
        fail_allocation(*size);
}

// Analyses a definition of width × height whose patch_count placements of 10 bytes
// each (origin x, origin y, patch index, two unread fields) are in placements, which
// must hold them all. Patches are found through patch_names and patches.
// A negative width, or a negative width × height, ends the run with "Can't malloc".
// Into result, with scratch reused (result's column map too).
void analyze_texture(const PatchIndexes& patches, std::int32_t width, std::int32_t height,
                     std::int16_t patch_count, const ByteReader& placements,
                     std::span<const LumpName> patch_names, TextureScratch& scratch,
                     TextureAnalysis& result);

TextureAnalysis analyze_texture(const PatchIndexes& patches, std::int32_t width,
                                std::int32_t height, std::int16_t patch_count,
                                const ByteReader& placements,
                                std::span<const LumpName> patch_names);

} // namespace zov
