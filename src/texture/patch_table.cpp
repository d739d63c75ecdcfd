#include "texture/patch_table.h"

#include <algorithm>

#include "texture/opacity_mask.h"
#include "zov/fatal_error.h"

namespace zov {

namespace {

const DirectoryEntry& entry_of(const Directory& directory, const LumpNode& node) {
    return directory.entries[static_cast<std::size_t>(node.directory_index)];
}

std::vector<LumpName> read_patch_names(RunState& state, WadKind kind, WadFile& wad,
                                       const Directory& directory) {
    const LumpNode* node = find_lump_node(state, kind, make_lump_name("PNAMES"));
    if (node == nullptr)
        return {};
    const DirectoryEntry& entry =
        directory.entries[static_cast<std::size_t>(node->directory_index)];
    const ByteReader lump = wad.read_lump(entry, node->directory_index, state.console);
    const auto count = lump.i32(0);
    if (!count) {
        state.console.warning("PNAMES of " + wad.path() +
                              " is too short to hold its count; it lists no patches");
        return {};
    }
    // A negative count asks for 8 × count bytes, counted in 32 bits, which can't be had.
    // A count too large for the lump uses the names the lump holds.
    if (*count < 0)
        require_allocatable(static_cast<std::int32_t>(8u * static_cast<std::uint32_t>(*count)));
    if (*count <= 0)
        return {};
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

void decode_patch(RunState& state, WadFile& wad, const Directory& directory, LumpNode& node,
                  PictureScratch& scratch) {
    const DirectoryEntry& entry = entry_of(directory, node);
    if (entry.size == 0)
        return;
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

} // namespace

std::vector<LumpName> build_patch_masks(RunState& state, WadKind kind, WadFile& wad,
                                        const Directory& directory) {
    std::vector<LumpName> names = read_patch_names(state, kind, wad, directory);
    // Each listed lump once (a name listed twice decodes to the same result), its size
    // checked in table order.
    std::vector<LumpNode*> patches;
    for (const LumpName& name : names) {
        LumpNode* node = find_lump_node(state, kind, name);
        if (node == nullptr || node->patch_read)
            continue;
        node->patch_read = true;
        require_allocatable(entry_of(directory, *node).size);
        patches.push_back(node);
    }
    // Decoded in file order, the pictures are read front to back.
    std::sort(patches.begin(), patches.end(), [&](const LumpNode* a, const LumpNode* b) {
        return entry_of(directory, *a).offset < entry_of(directory, *b).offset;
    });
    PictureScratch scratch;
    for (LumpNode* node : patches)
        decode_patch(state, wad, directory, *node, scratch);
    return names;
}
} // namespace zov
