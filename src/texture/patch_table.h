// The patch step of a WAD pass: PNAMES into the patch-name table, and every listed
// patch of this WAD decoded into its lump node.
#pragma once

#include <vector>

#include "wad/directory.h"
#include "wad/wad_file.h"
#include "zov/run_state.h"

namespace zov {

// Reads this WAD's PNAMES (this WAD only) and gives every listed patch that this WAD
// holds its width, height, see-through flag and opacity mask. Returns the patch-name
// table; a WAD without PNAMES has an empty one. A negative PNAMES count ends the run
// with "Can't malloc" and 8 × count.
std::vector<LumpName> build_patch_masks(RunState& state, WadKind kind, WadFile& wad,
                                        const Directory& directory);

} // namespace zov
