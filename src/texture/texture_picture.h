// Texture pictures: the pixels of a texture as its patch placements compose it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/lump_name.h"
#include "wad/lump_index.h"

namespace zov {

// The most pixels a texture picture is composed of: 4096 × 4096, 64 MiB as RGBA.
constexpr std::int64_t max_texture_picture_pixels = std::int64_t{4096} * 4096;

// A composed texture, row by row: each pixel's palette index and whether a patch
// pixel covers it (index 0 where none does).
struct TexturePicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> covered;
};

// What composing gave: the picture, or why there is none.
struct ComposedTexture {
    std::optional<TexturePicture> picture;
    // Set when a patch was not found: the patch index of its placement.
    std::optional<std::int32_t> missing_patch_index;
    // Set when the picture can't be composed for another reason: what to say.
    std::string refusal;
};

// The bytes of a found patch's picture lump; valid until the next call.
using PatchPictureReader = std::function<ByteReader(const LumpNode& patch)>;

// Composes a definition of width × height (each above 0, the product at most
// max_texture_picture_pixels) from its patch_count placements, finding patches as the
// analysis does (resolve_placements) and drawing them in definition order, a later patch
// over an earlier one. A patch is drawn where its posts lie: rows counted in 8 bits
// below min(patch height, 256), a post cut short by the lump's end drawn as far as its
// rows go (missing pixel bytes as index 0), so that a pixel is covered exactly where
// the analysis counts it covered.
ComposedTexture compose_texture(const PatchIndexes& patches, std::int32_t width,
                                std::int32_t height, std::int16_t patch_count,
                                const ByteReader& placements, std::span<const LumpName> patch_names,
                                const PatchPictureReader& read_picture);

} // namespace zov
