// One node of a lump index: a directory entry's name and position, and, for
// patches, the picture's size and opacity.
#pragma once

#include <cstdint>

#include "base/lump_name.h"

namespace zov {

// The opaque pixels of a patch; the texture code makes and reads it.
struct PatchMask;

// What the patch step learns of a listed patch; zero for every other lump.
struct PatchFacts {
    std::int16_t width = 0;
    std::int16_t height = 0;
    bool read = false;               // decoded in its pass already (a name listed twice)
    const PatchMask* mask = nullptr; // set when a pixel is see-through; held by a MaskArena
    bool see_through() const { return mask != nullptr; }
};

struct LumpNode {
    LumpName name{};
    std::int32_t directory_index = 0; // meaningful while its WAD's directory is current
    PatchFacts patch;
};

} // namespace zov
