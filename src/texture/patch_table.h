// The patch step of a WAD pass: PNAMES into the patch-name table, and every patch the
// table names decoded into its lump node.
#pragma once

#include <string>
#include <vector>

#include "base/warning_sink.h"
#include "texture/patch_mask.h"
#include "wad/directory_entry.h"
#include "wad/lump_index.h"
#include "wad/wad_file.h"

namespace zov {

// A WAD whose patch lumps the patch step reads: its file, its directory entries and the
// lump index built from them.
struct PatchWad {
    WadFile* wad = nullptr;
    const std::vector<DirectoryEntry>* entries = nullptr;
    LumpIndex* index = nullptr;
};

// A patch-name table, each name with the lump node it resolves to.
struct PatchTable {
    std::vector<LumpName> names;
    // nodes[i] is the node names[i] resolves to, or nullptr when none does.
    std::vector<LumpNode*> nodes;
};

// Reads own's PNAMES (own only) into the patch-name table; without PNAMES the table is
// inherited (a PWAD takes the IWAD's, an IWAD has an empty one). Resolves each name to
// the lump of own, or, when own holds none and fallback is given (the IWAD, still open
// in the PWAD's pass), fallback's: as a texture's placement finds its patch. Gives every
// lump resolved to, once, its width, height, see-through flag and opacity mask; the masks
// are kept in masks. Returns the table. A negative PNAMES count ends the run with "Can't
// malloc" and 8 × count, as does a negative patch lump size, checked in table order.
PatchTable build_patch_masks(const PatchWad& own, const PatchWad* fallback,
                             std::vector<LumpName> inherited, MaskArena& masks,
                             WarningSink& warnings);

// What decoding a patch picture finds wrong with it, as the patch step's warning says
// it ("it is shorter than its picture header", ...): empty when nothing is. Decodes the
// picture anew, keeping nothing.
std::string patch_picture_damage(const ByteReader& picture);

} // namespace zov
