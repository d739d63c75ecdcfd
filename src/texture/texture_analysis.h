// Composing one texture from its patch placements.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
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
    // A stamp spanning the column being checked, with the place in its patch's runs of
    // alike columns that the sweep has reached.
    struct ActiveStamp {
        const Stamp* stamp;
        std::size_t run = 0;
    };
    using End = std::pair<std::int32_t, const Stamp*>;

    std::vector<std::int32_t> count_changes;
    std::vector<Stamp> stamps;
    std::vector<std::int32_t> edges;
    std::vector<RowInterval> rows;
    std::vector<ActiveStamp> active;
    std::vector<const Stamp*> opaque;
    std::vector<End> ends;
};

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
