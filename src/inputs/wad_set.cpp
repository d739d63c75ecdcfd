/*
 * Opens the run's IWAD and optional PWAD and indexes each one. Indexing reads a WAD's directory
 * into its lump index and then decodes the patches its patch-name table lists. A PWAD's patch step
 * falls back on what the IWAD left in wads.handover. open_wads fixes the order: it indexes the
 * IWAD, copies the IWAD's names and entries into the handover, indexes the PWAD, and then clears
 * the handover.
 */
#include "inputs/wad_set.h"

#include "texture/texture_definitions.h"

namespace zov {

namespace {

// The patch step: this WAD's patch-name table, its patches decoded. In a PWAD's step the
// IWAD's table stands in for a missing PNAMES, and the IWAD's lumps for patches the
// PWAD lacks.
PatchTable build_patches(WadSet& wads, WadKind kind, WadFile& wad, const Directory& directory,
                         WarningSink& warnings) {
    // The WAD's own file, directory entries and lump index, which the patch step reads first.
    const PatchWad own{&wad, &directory.entries, &wads.index(kind)};
    if (kind == WadKind::iwad)
        return build_patch_masks(own, nullptr, {}, wads.masks, warnings);
    IwadHandover& iwad = wads.handover;
    // The IWAD's lumps are offered as a fallback only when hand_over_iwad set handover.wad. The
    // patch names are moved out of the handover either way, so a second PWAD step would inherit an
    // empty table.
    const PatchWad fallback{iwad.wad, &iwad.entries, &wads.iwad_index};
    return build_patch_masks(own, iwad.wad != nullptr ? &fallback : nullptr,
                             std::move(iwad.patch_names), wads.masks, warnings);
}

} // namespace

IndexedWad index_wad(WadSet& wads, WadKind kind, WadFile& wad, WarningSink& warnings) {
    Directory directory = load_directory(wad, wads.index(kind));
    PatchTable patches = build_patches(wads, kind, wad, directory, warnings);
    return {std::move(directory), std::move(patches)};
}

void hand_over_iwad(WadSet& wads, WadFile& iwad, std::vector<LumpName> patch_names,
                    std::vector<DirectoryEntry> entries) {
    wads.handover = {std::move(patch_names), &iwad, std::move(entries)};
}

void release_iwad(WadSet& wads) {
    if (wads.handover.wad != nullptr)
        wads.handover.wad->close();
    wads.handover = {};
}

const LumpNode* find_texture1_or_say_so(WadSet& wads, WadKind kind, const WadFile& wad,
                                        const Directory& directory, Console& console) {
    const LumpNode* node = find_texture1(wads.index(kind), directory.entries);
    if (node == nullptr)
        console.error("There are no textures in " + wad.path() + "!");
    return node;
}

OpenWad& OpenWads::holder_of(WadSet& wads, const LumpNode& node) {
    // Compares node identity, not the name: an IWAD node whose name the PWAD also has resolves to
    // the IWAD. The pwad test keeps pwad_index from being consulted when no PWAD is open.
    const bool in_pwad = pwad && wads.pwad_index.find(node.name) == &node;
    return in_pwad ? *pwad : iwad;
}

OpenWads open_wads(const RunSettings& settings, WadSet& wads, WarningSink& warnings) {
    OpenWads open;
    open.iwad.file = std::make_unique<WadFile>(settings.iwad_path);
    if (!settings.pwad_path.empty()) {
        // patch_indexes() looks in pwad_index only once this flag is set.
        wads.pwad_in_use = true;
        open.pwad.emplace();
        open.pwad->file = std::make_unique<WadFile>(settings.pwad_path);
    }
    open.iwad.indexed = index_wad(wads, WadKind::iwad, *open.iwad.file, warnings);
    if (open.pwad) {
        // Copies: the IWAD's table and entries stay for the pictures' patch reads.
        hand_over_iwad(wads, *open.iwad.file, open.iwad.indexed.patches.names,
                       open.iwad.indexed.directory.entries);
        open.pwad->indexed = index_wad(wads, WadKind::pwad, *open.pwad->file, warnings);
        // Resets the handover without release_iwad, so the IWAD file stays open for later reads
        // through open.iwad.
        wads.handover = {};
    }
    return open;
}

} // namespace zov
