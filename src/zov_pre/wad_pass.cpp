#include "zov_pre/wad_pass.h"

#include "wad/directory.h"
#include "wad/lump_lists.h"
#include "zov_pre/texture_pass.h"

namespace zov {

void process_wad(RunState& state, WadKind kind, WadFile& wad) {
    auto [directory, patches] = index_wad(state.wads, kind, wad, state.console);
    if (kind == WadKind::pwad)
        release_iwad(state.wads);
    if (process_textures(state, kind, wad, directory, patches))
        collect_lump_lists(directory,
                           kind == WadKind::iwad ? state.lists.iwad_flats : state.lists.pwad_flats,
                           state.lists);
    if (kind == WadKind::iwad && state.wads.pwad_in_use) {
        // The PWAD's patch step may still take this table and decode lumps of this WAD.
        hand_over_iwad(state.wads, wad, std::move(patches.names), std::move(directory.entries));
        return;
    }
    release_directory(directory);
    wad.close();
}

} // namespace zov
