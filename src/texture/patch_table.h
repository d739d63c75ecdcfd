// The patch step of a WAD pass: PNAMES into the patch-name table, and every patch the
// table names decoded into its lump node.
#pragma once

#include <vector>

#include "wad/directory.h"
#include "wad/wad_file.h"
#include "zov/run_state.h"

namespace zov {

// Reads this WAD's PNAMES (this WAD only) into the patch-name table; a PWAD without
// PNAMES takes the IWAD's table, an IWAD without PNAMES has an empty one. Gives every
// patch the table names its width, height, see-through flag and opacity mask, once per
// lump: the lump of this WAD, or in the PWAD pass, when the PWAD holds none, the IWAD's
// (read through state.iwad_pass). Returns the table. A negative PNAMES count ends the
// run with "Can't malloc" and 8 × count, as does a negative patch lump size, checked in
// table order.
std::vector<LumpName> build_patch_masks(RunState& state, WadKind kind, WadFile& wad,
                                        const Directory& directory);

} // namespace zov
