// One pass over a WAD.
#pragma once

#include "inputs/wad_set.h"
#include "wad/wad_file.h"
#include "zov_pre/run_state.h"

namespace zov {

// Reads the directory and builds the lump index, decodes the listed patches, writes
// the texture section when this is the texture WAD, and gathers the flat, 64K lump
// and colormap lists, unless the WAD has no TEXTURE1, which ends the pass early.
// The WAD is closed at the end of its pass, except the IWAD of a run with a PWAD: it
// stays open, with its patch-name table and directory entries, until the PWAD pass has
// decoded the patches it needs. wad must then outlive the PWAD pass.
void process_wad(RunState& state, WadKind kind, WadFile& wad);

} // namespace zov
