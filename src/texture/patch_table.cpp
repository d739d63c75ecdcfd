#include "texture/patch_table.h"

#include <algorithm>
#include <optional>

#include "base/fatal_error.h"
#include "texture/opacity_mask.h"

namespace zov {

namespace {

// The patches of one WAD to decode, gathered in patch-name table order.
struct PatchSource {
    PatchWad wad;
    std::vector<LumpNode*> patches;

    const DirectoryEntry& entry_of(const LumpNode& node) const {
        return (*wad.entries)[static_cast<std::size_t>(node.directory_index)];
    }
};

// This WAD's patch-name table, or nothing when the WAD has no PNAMES.
std::optional<std::vector<LumpName>> read_patch_names(const PatchWad& source,
                                                      WarningSink& warnings) {
    const LumpNode* node = source.index->find(make_lump_name("PNAMES"));
    if (node == nullptr)
        return std::nullopt;
    const DirectoryEntry& entry =
        (*source.entries)[static_cast<std::size_t>(node->directory_index)];
    WadFile& wad = *source.wad;
    const ByteReader lump = wad.read_lump(entry, node->directory_index, warnings, Reading::exact);
    const auto count = lump.i32(0);
    if (!count) {
        warnings.warning("PNAMES of " + wad.path() +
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
        warnings.warning("PNAMES of " + wad.path() + " says " + std::to_string(*count) +
                         " patches but holds " + std::to_string(used) + "; only those are used");
    std::vector<LumpName> names(static_cast<std::size_t>(used));
    for (std::int64_t i = 0; i < used; ++i)
        names[static_cast<std::size_t>(i)] = *lump.name(4 + 8 * i);
    return names;
}

// The size and mask of a patch picture into patch; what is wrong with it into damage.
void decode_picture(const ByteReader& picture, PatchFacts& patch, PictureDamage& damage,
                    PictureScratch& scratch, MaskArena& masks) {
    const auto width = picture.i16(0);
    const auto height = picture.i16(2);
    if (!width || !height)
        damage.note("it is shorter than its picture header");
    patch.width = width.value_or(0);
    patch.height = height.value_or(0);
    patch.mask = build_opacity_mask(patch.width, patch.height, picture, damage, scratch, masks);
}

void decode_patch(const PatchSource& source, LumpNode& node, PictureScratch& scratch,
                  MaskArena& masks, WarningSink& warnings) {
    const DirectoryEntry& entry = source.entry_of(node);
    if (entry.size == 0)
        return;
    WadFile& wad = *source.wad.wad;
    const ByteReader picture = wad.read_lump(entry, node.directory_index, warnings);
    PictureDamage damage;
    decode_picture(picture, node.patch, damage, scratch, masks);
    if (!damage.cause.empty())
        warnings.warning("patch " + printable_lump_name(node.name) + " of " + wad.path() +
                         " is damaged: " + damage.cause + "; it is used as far as it goes");
}

// Decodes the gathered patches in file order: the pictures are read front to back.
void decode_patches(PatchSource& source, PictureScratch& scratch, MaskArena& masks,
                    WarningSink& warnings) {
    // Each patch sorted with its offset beside it: a compare does not go back to the
    // directory for both offsets.
    struct AtOffset {
        std::int32_t offset;
        LumpNode* node;
    };
    std::vector<AtOffset> order;
    order.reserve(source.patches.size());
    for (LumpNode* node : source.patches)
        order.push_back({source.entry_of(*node).offset, node});
    const auto by_offset = [](const AtOffset& a, const AtOffset& b) { return a.offset < b.offset; };
    // A patch-name table often lists its patches in the order they lie in the file.
    if (!std::is_sorted(order.begin(), order.end(), by_offset))
        std::sort(order.begin(), order.end(), by_offset);
    for (const AtOffset& patch : order)
        decode_patch(source, *patch.node, scratch, masks, warnings);
}

} // namespace

std::string patch_picture_damage(const ByteReader& picture) {
    PatchFacts patch;
    PictureDamage damage;
    PictureScratch scratch;
    MaskArena masks;
    decode_picture(picture, patch, damage, scratch, masks);
    return damage.cause;
}

PatchTable build_patch_masks(const PatchWad& own, const PatchWad* fallback,
                             std::vector<LumpName> inherited, MaskArena& masks,
                             WarningSink& warnings) {
    std::optional<std::vector<LumpName>> own_names = read_patch_names(own, warnings);
    // A PWAD without PNAMES names its patches by the IWAD's table, as the game does.
    PatchTable table{own_names ? std::move(*own_names) : std::move(inherited), {}};
    table.nodes.reserve(table.names.size());
    PatchSource own_patches{own, {}};
    PatchSource fallback_patches{fallback != nullptr ? *fallback : PatchWad{}, {}};
    // Each name resolves as a texture's placement will: this WAD first, then, in the PWAD
    // pass, the IWAD, whose lumps that only this table names are decoded here. Each lump
    // once (a name listed twice decodes to the same result), its size checked in table
    // order.
    for (const LumpName& name : table.names) {
        PatchSource* source = &own_patches;
        LumpNode* node = own.index->find(name);
        if (node == nullptr && fallback != nullptr) {
            source = &fallback_patches;
            node = fallback->index->find(name);
        }
        table.nodes.push_back(node);
        if (node == nullptr || node->patch.read)
            continue;
        node->patch.read = true;
        require_allocatable(source->entry_of(*node).size);
        source->patches.push_back(node);
    }
    PictureScratch scratch;
    decode_patches(own_patches, scratch, masks, warnings);
    if (fallback != nullptr)
        decode_patches(fallback_patches, scratch, masks, warnings);
    return table;
}

} // namespace zov
