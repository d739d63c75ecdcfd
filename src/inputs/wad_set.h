// The WAD set: the IWAD and the PWAD of a run, indexed, with their patches decoded, as
// both programs open them. In a run with a PWAD the IWAD stays readable until the
// PWAD's patch step has decoded the IWAD patches that only the PWAD's PNAMES names.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/console.h"
#include "base/lump_name.h"
#include "inputs/settings.h"
#include "texture/patch_mask.h"
#include "texture/patch_table.h"
#include "wad/directory.h"
#include "wad/directory_entry.h"
#include "wad/lump_index.h"
#include "wad/wad_file.h"

namespace zov {

enum class WadKind { iwad = 1, pwad = 2 };

// What the IWAD's patch step leaves for the PWAD's.
struct IwadHandover {
    // The IWAD's patch-name table: a PWAD without PNAMES takes it as its own.
    std::vector<LumpName> patch_names;
    // The IWAD, open, and its directory entries.
    WadFile* wad = nullptr;
    std::vector<DirectoryEntry> entries;
};

struct WadSet {
    LumpIndex iwad_index; // kept to the end: the PWAD's textures find IWAD patches
    LumpIndex pwad_index;
    MaskArena masks;       // the opacity masks of both WADs' patches
    IwadHandover handover; // set only while a PWAD is to come
    bool pwad_in_use = false;

    LumpIndex& index(WadKind kind) { return kind == WadKind::iwad ? iwad_index : pwad_index; }

    // A patch is looked up in the PWAD first, when one is in use, then in the IWAD.
    PatchIndexes patch_indexes() { return {pwad_in_use ? &pwad_index : nullptr, &iwad_index, {}}; }
};

// A WAD's directory and patch-name table, after its patches were decoded. The table's
// names resolve as the texture step of the WAD's pass finds them: in a PWAD's pass the
// PWAD's lumps first, then the IWAD's.
struct IndexedWad {
    Directory directory;
    PatchTable patches;
};

// The first two steps of a WAD: the directory read into its lump index, and the patches
// its patch-name table lists decoded into their lump nodes (warnings on warnings). The
// IWAD of a set with a PWAD must be handed over before the PWAD is indexed.
IndexedWad index_wad(WadSet& wads, WadKind kind, WadFile& wad, WarningSink& warnings);

// Keeps the IWAD, open, for the PWAD's patch step. iwad must outlive it.
void hand_over_iwad(WadSet& wads, WadFile& iwad, std::vector<LumpName> patch_names,
                    std::vector<DirectoryEntry> entries);

// Closes the IWAD that was handed over, once the PWAD's patch step is done.
void release_iwad(WadSet& wads);

// The TEXTURE1 node of a WAD of the set; without one (or with an empty one) prints
// "==  Error: There are no textures in <path>!" and returns nullptr.
const LumpNode* find_texture1_or_say_so(WadSet& wads, WadKind kind, const WadFile& wad,
                                        const Directory& directory, Console& console);

// Both WADs of the settings open and indexed, to be read to the end: what zov_tdt's
// commands draw and explain textures from.
struct OpenWad {
    std::unique_ptr<WadFile> file;
    IndexedWad indexed;
};
struct OpenWads {
    OpenWad iwad;
    std::optional<OpenWad> pwad;

    // The WAD whose TEXTURE1 is the texture section's: the PWAD when one is in use.
    OpenWad& texture_wad() { return pwad ? *pwad : iwad; }
    WadKind texture_kind() const { return pwad ? WadKind::pwad : WadKind::iwad; }
    // The WAD whose lump index holds node.
    OpenWad& holder_of(WadSet& wads, const LumpNode& node);
};
OpenWads open_wads(const RunSettings& settings, WadSet& wads, WarningSink& warnings);

} // namespace zov
