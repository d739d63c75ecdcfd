// Why a texture's record is what it is: each placement as the analysis's walk finds it,
// and the facts behind each field of the record (shared columns, see-through pixels,
// the rules that decide a record without composing it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/lump_name.h"
#include "texture/texture_analysis.h"
#include "texture/texture_definitions.h"
#include "wad/lump_index.h"

namespace zov {

// What became of one placement of a definition.
enum class PlacementOutcome {
    found,              // patch is its patch
    right_of_texture,   // origin x >= width: skipped before its patch is looked up
    missing,            // no WAD holds the name
    not_in_patch_names, // the patch index has no name in the patch-name table
};

struct ExplainedPlacement {
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::int32_t patch_index = 0;
    std::optional<LumpName> name; // the table's name at patch_index, when it has one
    PlacementOutcome outcome = PlacementOutcome::found;
    const LumpNode* patch = nullptr; // set when found
};

// Columns first to last (inclusive), each spanned by the same number of placements,
// two or more.
struct SharedColumns {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t placements = 0;
    bool operator==(const SharedColumns&) const = default;
};

// What decided the record without composing the texture.
enum class RecordRule {
    none,
    special_name,      // SKINEDGE, ZZZFACE3, SKY2...: one opaque patch by name
    one_opaque_origin, // one opaque patch at (0, 0) counts as opaque whatever its size
};

struct TextureExplanation {
    std::vector<ExplainedPlacement> placements; // every placement, in definition order
    // The record as zov_pre writes it (patch count 0: left out, missing_patch_index says
    // why); for a special name patch count 1, transparent 0, no column map.
    TextureAnalysis record;
    RecordRule rule = RecordRule::none;
    // Of the found placements, what they span and cover, whatever decided the record.
    std::vector<SharedColumns> shared;
    std::int64_t pixels = 0;      // width × height, 0 when either is 0 or less
    std::int64_t see_through = 0; // pixels no opaque patch pixel covers
    // The first see-through pixel, row by row from the top left: (column, row).
    std::optional<std::pair<std::int32_t, std::int32_t>> first_see_through;
};

// Explains definition, whose placements must be there and whose size, unless its name
// is special, can be had (unallocatable_texture_size says nothing). Patches are found as
// the analysis finds them (for_each_placed_patch); after a missing patch the walk goes
// on from the next placement, so that every placement says where its patch is. Costs
// placements × columns at most, and holds no map of the texture's pixels.
TextureExplanation explain_texture(const PatchIndexes& patches, const TextureDefinition& definition,
                                   std::span<const LumpName> patch_names);

} // namespace zov
