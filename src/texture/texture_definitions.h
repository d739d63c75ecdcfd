// TEXTURE1: the texture definitions of a WAD, read in place, and the rules both programs
// apply to them before any patch is looked at. TEXTURE2 is not read; the run says so.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/byte_reader.h"
#include "base/lump_name.h"
#include "base/warning_sink.h"
#include "wad/directory_entry.h"
#include "wad/lump_index.h"

namespace zov {

// The lumps' names, as messages print them and the lump index looks them up.
inline constexpr char texture1_lump_name[] = "TEXTURE1";
inline constexpr char texture2_lump_name[] = "TEXTURE2";

// A texture definition's patch placements are 10 bytes each: origin x, origin y, patch
// index, two unread fields.
constexpr std::int64_t placement_size = 10;
// name, two unread bytes, masked flag, width, height, four unread bytes, patch count.
constexpr std::int64_t definition_header_size = 22;

// One texture definition of TEXTURE1, read in place.
struct TextureDefinition {
    LumpName name{};
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t patch_count = 0;
    // The placements, 10 bytes each; nothing when they reach past the end of the lump.
    std::optional<ByteReader> placements;
};

// The earliest TEXTURE1 of the index whose directory entry (in entries) is not empty, or
// nullptr: a WAD without one, or with one of size 0, has no textures.
const LumpNode* find_texture1(LumpIndex& index, std::span<const DirectoryEntry> entries);

// How many definition offsets TEXTURE1 lists and holds: its count, less the offsets
// the lump is too short for; 0 for a count it can't hold or a negative one.
std::int32_t listed_definitions(const ByteReader& lump);

// The offset of definition k, k below listed_definitions(lump).
inline std::int32_t definition_offset(const ByteReader& lump, std::int32_t k) {
    return *lump.i32(4 + 4 * std::int64_t{k});
}

// The definition at offset, or nothing when its 22-byte header lies outside lump.
// Inline: the texture loop of a run calls it once a texture.
inline std::optional<TextureDefinition> read_texture_definition(const ByteReader& lump,
                                                                std::int32_t offset) {
    const auto header = lump.sub(offset, definition_header_size);
    if (!header)
        return std::nullopt;
    TextureDefinition definition{*header->name(0), *header->i16(12), *header->i16(14),
                                 *header->i16(20), std::nullopt};
    definition.placements =
        lump.sub(offset + definition_header_size,
                 std::max<std::int64_t>(definition.patch_count, 0) * placement_size);
    return definition;
}

// SKINEDGE and ZZZFACE3 as whole names, and every name that begins with SKY2, are
// recorded as one opaque patch without analysis.
bool is_special_texture_name(const LumpName& name);

// Why a texture whose patch can't be found gets no record: 'patch "NAME" is missing', or
// its index's absence from the patch-name table.
std::string missing_patch_reason(std::int32_t patch_index, std::span<const LumpName> patch_names);

// The warning that a texture gets no record because a patch of it can't be found: by
// its name, or by its index when the patch-name table has no name at that index.
void report_missing_patch(WarningSink& warnings, const LumpName& texture, std::int32_t patch_index,
                          std::span<const LumpName> patch_names);

} // namespace zov
