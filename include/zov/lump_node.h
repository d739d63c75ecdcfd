// One node of a lump index: a directory entry's name and position, and, for
// patches, the picture's size and opacity.
#pragma once

#include <cstdint>

#include "zov/lump_name.h"
#include "zov/patch_mask.h"

namespace zov {

struct LumpNode {
    LumpName name{};
    std::int32_t directory_index = 0; // meaningful while its WAD's directory is current

    // Filled by the patch step for listed patches; zero for every other lump.
    std::int16_t patch_width = 0;
    std::int16_t patch_height = 0;
    std::int16_t see_through = 0;            // 1 when opacity_mask is set
    bool patch_read = false;                 // decoded in its pass already (a name listed twice)
    const PatchMask* opacity_mask = nullptr; // held by the run's MaskArena
};

} // namespace zov
