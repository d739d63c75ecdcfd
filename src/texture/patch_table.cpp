#include "texture/patch_table.h"

#include <algorithm>
#include <optional>

#include "texture/opacity_mask.h"
#include "zov/fatal_error.h"

namespace zov {

namespace {

// A WAD whose patch lumps the patch step decodes: its file, its directory entries, and
// the nodes to decode, gathered in patch-name table order.
struct PatchSource {
    WadFile* wad;
    const std::vector<DirectoryEntry>* entries;
    std::vector<LumpNode*> patches;

    const DirectoryEntry& entry_of(const LumpNode& node) const {
        return (*entries)[static_cast<std::size_t>(node.directory_index)];
    }
};

// This WAD's patch-name table, or nothing when the WAD has no PNAMES.
std::optional<std::vector<LumpName>> read_patch_names(RunState& state, WadKind kind, WadFile& wad,
                                                      const Directory& directory) {
    const LumpNode* node = find_lump_node(state, kind, make_lump_name("PNAMES"));
    if (node == nullptr)
        return std::nullopt;
    const DirectoryEntry& entry =
        directory.entries[static_cast<std::size_t>(node->directory_index)];
    const ByteReader lump = wad.read_lump(entry, node->directory_index, state.console);
    const auto count = lump.i32(0);
    if (!count) {
        state.console.warning("PNAMES of " + wad.path() +
                              " is too short to hold its count; it lists no patches");
        return std::vector<LumpName>{};
    }
    // A negative count asks for 8 × count bytes, counted in 32 bits, which can't be had.
    // A count too large for the lump uses the names the lump holds.
    if (*count < 0)
        require_allocatable(static_cast<std::int32_t>(8u * static_cast<std::uint32_t>(*count)));
    if (*count <= 0)
        return std::vector<LumpName>{};
    const std::int64_t held = (static_cast<std::int64_t>(lump.size()) - 4) / 8;
    const std::int64_t used = std::min<std::int64_t>(*count, held);
    if (used < *count)
        state.console.warning("PNAMES of " + wad.path() + " says " + std::to_string(*count) +
                              " patches but holds " + std::to_string(used) +
                              "; only those are used");
    std::vector<LumpName> names(static_cast<std::size_t>(used));
    for (std::int64_t i = 0; i < used; ++i)
        names[static_cast<std::size_t>(i)] = *lump.name(4 + 8 * i);
    return names;
}

void decode_patch(RunState& state, const PatchSource& source, LumpNode& node,
                  PictureScratch& scratch) {
    const DirectoryEntry& entry = source.entry_of(node);
    if (entry.size == 0)
        return;
    WadFile& wad = *source.wad;
    const ByteReader picture = wad.read_lump(entry, node.directory_index, state.console);
    PictureDamage damage;
    const auto width = picture.i16(0);
    const auto height = picture.i16(2);
    if (!width || !height)
        damage.note("it is shorter than its picture header");
    node.patch_width = width.value_or(0);
    node.patch_height = height.value_or(0);
    node.opacity_mask =
        build_opacity_mask(node.patch_width, node.patch_height, picture, damage, scratch);
    node.see_through = node.opacity_mask ? 1 : 0;
    if (!damage.cause.empty())
        state.console.warning("patch " + printable_lump_name(node.name) + " of " + wad.path() +
                              " is damaged: " + damage.cause + "; it is used as far as it goes");
}

// Decodes the gathered patches in file order: the pictures are read front to back.
void decode_patches(RunState& state, PatchSource& source, PictureScratch& scratch) {
    std::sort(source.patches.begin(), source.patches.end(),
              [&](const LumpNode* a, const LumpNode* b) {
                  return source.entry_of(*a).offset < source.entry_of(*b).offset;
              });
    for (LumpNode* node : source.patches)
        decode_patch(state, source, *node, scratch);
}

} // namespace

std::vector<LumpName> build_patch_masks(RunState& state, WadKind kind, WadFile& wad,
                                        const Directory& directory) {
    std::optional<std::vector<LumpName>> own_names = read_patch_names(state, kind, wad, directory);
    // A PWAD without PNAMES names its patches by the IWAD's table, as the game does.
    std::vector<LumpName> names = own_names               ? std::move(*own_names)
                                  : kind == WadKind::pwad ? std::move(state.iwad_pass.patch_names)
                                                          : std::vector<LumpName>{};
    PatchSource own{&wad, &directory.entries, {}};
    PatchSource iwad{state.iwad_pass.wad, &state.iwad_pass.entries, {}};
    const bool iwad_open = kind == WadKind::pwad && iwad.wad != nullptr;
    // Each name resolves as a texture's placement will: this WAD first, then, in the PWAD
    // pass, the IWAD, whose lumps that only this table names are decoded here. Each lump
    // once (a name listed twice decodes to the same result), its size checked in table
    // order.
    for (const LumpName& name : names) {
        PatchSource* source = &own;
        LumpNode* node = find_lump_node(state, kind, name);
        if (node == nullptr && iwad_open) {
            source = &iwad;
            node = find_lump_node(state, WadKind::iwad, name);
        }
        if (node == nullptr || node->patch_read)
            continue;
        node->patch_read = true;
        require_allocatable(source->entry_of(*node).size);
        source->patches.push_back(node);
    }
    PictureScratch scratch;
    decode_patches(state, own, scratch);
    if (iwad_open)
        decode_patches(state, iwad, scratch);
    return names;
}

} // namespace zov
