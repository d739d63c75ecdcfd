// Composing one texture from its patch placements.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "wad/lump_index.h"
#include "zov/byte_reader.h"
#include "zov/lump_name.h"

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

// Analyses a definition of width × height whose patch_count placements of 10 bytes
// each (origin x, origin y, patch index, two unread fields) are in placements, which
// must hold them all. Patches are found through patch_names and patches.
// A negative width, or a negative width × height, ends the run with "Can't malloc".
TextureAnalysis analyze_texture(const PatchIndexes& patches, std::int32_t width,
                                std::int32_t height, std::int16_t patch_count,
                                const ByteReader& placements,
                                std::span<const LumpName> patch_names);

} // namespace zov
