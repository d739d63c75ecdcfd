// The run state: everything a run holds from start to end, passed explicitly to the
// operations that need it.
#pragma once

#include <string>
#include <vector>

#include "output/console.h"
#include "output/tdt_stream.h"
#include "wad/lump_index.h"
#include "wad/lump_lists.h"
#include "zov/directory_entry.h"
#include "zov/lump_name.h"
#include "zov/patch_mask.h"

namespace zov {

class WadFile;

enum class WadKind { iwad = 1, pwad = 2 };

// What the command line and the configuration file set.
struct RunSettings {
    bool listing = false;                 // -p
    bool alternate_configuration = false; // -i
    bool pwad_in_use = false;             // set before the IWAD pass when a PWAD is named
    std::string configuration_path;
    std::string iwad_path;
    std::string pwad_path;
    std::string tdt_path;
    std::vector<LumpName> painful_flats; // [PAIN]
    std::vector<LumpName> grid_flats;    // [64x64]
};

// What the IWAD pass leaves for the PWAD pass of the same run.
struct IwadPassResults {
    // The IWAD's patch-name table: a PWAD without PNAMES takes it as its own.
    std::vector<LumpName> patch_names;
    // The IWAD, open, and its directory entries, until the PWAD pass has decoded the
    // IWAD patches that only the PWAD's patch-name table names.
    WadFile* wad = nullptr;
    std::vector<DirectoryEntry> entries;
};

struct RunState {
    explicit RunState(Console& console_) : console(console_) {}

    RunSettings settings;
    LumpLists lists;
    LumpIndex IWAD_ARRAY; // kept to the end of the run: the PWAD pass finds IWAD patches
    LumpIndex PWAD_ARRAY;
    MaskArena masks;           // the opacity masks of both passes' patches
    IwadPassResults iwad_pass; // set only in a run with a PWAD
    Console& console;
    TdtStream tdt;
};

inline LumpIndex& lump_index(RunState& state, WadKind kind) {
    return kind == WadKind::iwad ? state.IWAD_ARRAY : state.PWAD_ARRAY;
}

// The node of the earliest entry of this WAD whose name matches, or nullptr.
inline LumpNode* find_lump_node(RunState& state, WadKind kind, const LumpName& name) {
    return lump_index(state, kind).find(name);
}

// A patch is looked up in the PWAD first, when one is in use, then in the IWAD.
inline PatchIndexes patch_indexes(RunState& state) {
    return {state.settings.pwad_in_use ? &state.PWAD_ARRAY : nullptr, &state.IWAD_ARRAY, {}};
}

} // namespace zov
