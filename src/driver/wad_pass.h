// One pass over a WAD.
#pragma once

#include <vector>

#include "wad/directory.h"
#include "wad/wad_file.h"
#include "zov/run_state.h"

namespace zov {

// Reads the directory and builds the lump index, decodes the listed patches, writes
// the texture section when this is the texture WAD, and gathers the flat, 64K lump
// and colormap lists, unless the WAD has no TEXTURE1, which ends the pass early.
// The WAD is closed at the end of its pass, except the IWAD of a run with a PWAD: it
// stays open, with its patch-name table and directory entries, until the PWAD pass has
// decoded the patches it needs. wad must then outlive the PWAD pass.
void process_wad(RunState& state, WadKind kind, WadFile& wad);

// The first two steps of a WAD pass: the directory read and indexed, and the listed
// patches decoded into their lump nodes. The IWAD of a run with a PWAD must be left in
// state.iwad_pass before the PWAD is indexed.
struct IndexedWad {
    Directory directory;
    std::vector<LumpName> patch_names;
};
IndexedWad index_wad(RunState& state, WadKind kind, WadFile& wad);

} // namespace zov
