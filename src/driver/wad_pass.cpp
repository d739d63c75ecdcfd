#include "driver/wad_pass.h"

#include "driver/texture_pass.h"
#include "texture/patch_table.h"
#include "wad/directory.h"
#include "wad/lump_lists.h"

namespace zov {

namespace {

// Closes the IWAD that the IWAD pass left open for the PWAD pass's patches.
void release_iwad(RunState& state) {
    if (state.iwad_pass.wad != nullptr)
        state.iwad_pass.wad->close();
    state.iwad_pass = {};
}

// The patch step: this WAD's patch-name table, its patches decoded. In a PWAD's pass the
// IWAD's table stands in for a missing PNAMES, and the IWAD's lumps for patches the
// PWAD lacks.
std::vector<LumpName> build_patches(RunState& state, WadKind kind, WadFile& wad,
                                    const Directory& directory) {
    const PatchWad own{&wad, &directory.entries, &lump_index(state, kind)};
    if (kind == WadKind::iwad)
        return build_patch_masks(own, nullptr, {}, state.masks, state.console);
    IwadPassResults& iwad = state.iwad_pass;
    const PatchWad fallback{iwad.wad, &iwad.entries, &state.IWAD_ARRAY};
    return build_patch_masks(own, iwad.wad != nullptr ? &fallback : nullptr,
                             std::move(iwad.patch_names), state.masks, state.console);
}

} // namespace

void process_wad(RunState& state, WadKind kind, WadFile& wad) {
    Directory directory = load_directory(wad, lump_index(state, kind));
    std::vector<LumpName> patch_names = build_patches(state, kind, wad, directory);
    if (kind == WadKind::pwad)
        release_iwad(state);
    if (process_textures(state, kind, wad, directory, patch_names))
        collect_lump_lists(directory,
                           kind == WadKind::iwad ? state.lists.iwad_flats : state.lists.pwad_flats,
                           state.lists);
    if (kind == WadKind::iwad && state.settings.pwad_in_use) {
        // The PWAD's patch step may still take this table and decode lumps of this WAD.
        state.iwad_pass = {std::move(patch_names), &wad, std::move(directory.entries)};
        return;
    }
    release_directory(directory);
    wad.close();
}

} // namespace zov
