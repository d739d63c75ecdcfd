// Composing one texture from its patch placements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zov/byte_reader.h"
#include "zov/run_state.h"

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

// The placements of a definition with their patches found, or the patch index of the
// first placement whose patch was not found (missing_patch_index set, placed empty).
struct ResolvedPlacements {
    std::vector<PlacedPatch> placed;
    std::optional<std::int32_t> missing_patch_index;
};

// Finds the patches of the patch_count placements in placements as the analysis finds
// them: a placement right of the texture (origin x >= width) is skipped before its patch
// is looked up; an index outside patch_names, or a name find_patch_node does not find,
// is missing. Consecutive placements naming matching names make one lookup, the first
// compared with eight zero bytes, so a first name of only zero and space bytes is missing.
ResolvedPlacements resolve_placements(RunState& state, std::int32_t width, std::int16_t patch_count,
                                      const ByteReader& placements,
                                      std::span<const LumpName> patch_names);

// Analyses a definition of width × height whose patch_count placements of 10 bytes
// each (origin x, origin y, patch index, two unread fields) are in placements, which
// must hold them all. Patches are found through patch_names and find_patch_node.
// A negative width, or a negative width × height, ends the run with "Can't malloc".
TextureAnalysis analyze_texture(RunState& state, std::int32_t width, std::int32_t height,
                                std::int16_t patch_count, const ByteReader& placements,
                                std::span<const LumpName> patch_names);

} // namespace zov
