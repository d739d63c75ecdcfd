#include "driver/wad_pass.h"

#include "texture/patch_table.h"
#include "texture/texture_pass.h"
#include "wad/directory.h"
#include "wad/lump_lists.h"

namespace zov {

void process_wad(RunState& state, WadKind kind, WadFile& wad) {
    Directory directory = load_directory(state, kind, wad);
    const std::vector<LumpName> patch_names = build_patch_masks(state, kind, wad, directory);
    if (process_textures(state, kind, wad, directory, patch_names))
        collect_lump_lists(state, kind, directory);
    release_directory(directory);
    wad.close();
}

} // namespace zov
