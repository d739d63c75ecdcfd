// The texture step of a WAD pass: the texture section of the TDT file and its listing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "wad/directory.h"
#include "wad/wad_file.h"
#include "zov/run_state.h"

namespace zov {

// Looks for this WAD's TEXTURE1. Without one (or with an empty one) prints
// "==  Error: There are no textures in <path>!" and returns false: the pass ends.
// In the pass of the texture WAD (the PWAD when one is in use, else the IWAD) it
// writes the texture section: texture_count, then a record for every texture kept.
bool process_textures(RunState& state, WadKind kind, WadFile& wad, const Directory& directory,
                      std::span<const LumpName> patch_names);

// This WAD's TEXTURE1 node, or nullptr (no TEXTURE1, or one of size 0) after printing
// "==  Error: There are no textures in <path>!".
const LumpNode* find_texture1(RunState& state, WadKind kind, const WadFile& wad,
                              const Directory& directory);

// SKINEDGE and ZZZFACE3 as whole names, and every name that begins with SKY2, are
// recorded as one opaque patch without analysis.
bool is_special_texture_name(const LumpName& name);

// The warning that a texture gets no record because a patch of it can't be found: by
// its name, or by its index when the patch-name table has no name at that index.
void report_missing_patch(RunState& state, const LumpName& texture, std::int32_t patch_index,
                          std::span<const LumpName> patch_names);

// One texture definition of TEXTURE1, read in place.
struct TextureDefinition {
    LumpName name{};
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t patch_count = 0;
    // The placements, 10 bytes each; nothing when they reach past the end of the lump.
    std::optional<ByteReader> placements;
};

// How many definition offsets TEXTURE1 lists and holds: its count, less the offsets
// the lump is too short for; 0 for a count it can't hold or a negative one.
std::int32_t listed_definitions(const ByteReader& lump);

// The offset of definition k, k below listed_definitions(lump).
std::int32_t definition_offset(const ByteReader& lump, std::int32_t k);

// The definition at offset, or nothing when its 22-byte header lies outside lump.
std::optional<TextureDefinition> read_texture_definition(const ByteReader& lump,
                                                         std::int32_t offset);

} // namespace zov
