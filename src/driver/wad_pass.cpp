#include "driver/wad_pass.h"

#include "texture/patch_table.h"
#include "texture/texture_pass.h"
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

} // namespace

IndexedWad index_wad(RunState& state, WadKind kind, WadFile& wad) {
    Directory directory = load_directory(state, kind, wad);
    std::vector<LumpName> patch_names = build_patch_masks(state, kind, wad, directory);
    return {std::move(directory), std::move(patch_names)};
}

void process_wad(RunState& state, WadKind kind, WadFile& wad) {
    auto [directory, patch_names] = index_wad(state, kind, wad);
    if (kind == WadKind::pwad)
        release_iwad(state);
    if (process_textures(state, kind, wad, directory, patch_names))
        collect_lump_lists(state, kind, directory);
    if (kind == WadKind::iwad && state.settings.pwad_in_use) {
        // The PWAD's patch step may still take this table and decode lumps of this WAD.
        state.iwad_pass = {std::move(patch_names), &wad, std::move(directory.entries)};
        return;
    }
    release_directory(directory);
    wad.close();
}

} // namespace zov
