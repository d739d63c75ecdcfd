// The flats, 64K lumps and colormaps of one WAD, gathered for the list sections.
#pragma once

#include "wad/directory.h"
#include "zov/run_state.h"

namespace zov {

// Appends this WAD's flats to its flat list (IWAD or PWAD by kind), its lumps of
// exactly 65,536 bytes to the 64K lump list and its colormaps to the colormap list.
void collect_lump_lists(RunState& state, WadKind kind, const Directory& directory);

} // namespace zov
