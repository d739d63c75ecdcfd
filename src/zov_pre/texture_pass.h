// The texture step of a WAD pass: the texture section of the TDT file and its listing.
#pragma once

#include "texture/patch_table.h"
#include "wad/directory.h"
#include "wad/wad_file.h"
#include "zov_pre/run_state.h"

namespace zov {

// Looks for this WAD's TEXTURE1 (texture/texture_definitions.h reads it). Without one
// (or with an empty one) prints "==  Error: There are no textures in <path>!" and a
// warning of what the TDT file then lacks, and returns false: the pass ends. In the
// pass of the texture WAD (the PWAD when one is in use, else the IWAD) it writes the
// texture section: texture_count, then a record for every texture kept. In that pass
// it ends with a warning when TEXTURE2 defines textures, which are not read. patches is
// the pass's patch-name table, as its patch step resolved it.
bool process_textures(RunState& state, WadKind kind, WadFile& wad, const Directory& directory,
                      const PatchTable& patches);

} // namespace zov
