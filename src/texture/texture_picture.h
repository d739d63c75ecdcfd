// Texture pictures: the pixels of a texture as its patch placements compose it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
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

// Where a patch's picture lump lies: patches whose lumps lie at the same place (names
// that share one lump) are decoded once.
struct PatchPlace {
    const void* file = nullptr;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    bool operator==(const PatchPlace&) const = default;
};
using PatchPlaceFinder = std::function<PatchPlace(const LumpNode& patch)>;

// A patch decoded for drawing: for each column, the runs of rows its posts cover, with
// their palette indices. Columns that start at the same post share one decoded column.
struct PatchDrawing {
    struct Run {
        std::uint8_t top;     // first row
        std::uint16_t length; // rows
        std::uint32_t first;  // index of its first pixel in pixels
    };
    struct DecodedColumn {
        std::uint32_t first_run = 0;
        std::uint32_t run_count = 0;
    };
    std::vector<std::int32_t> columns; // index into decoded, or -1 for an empty column
    std::vector<DecodedColumn> decoded;
    std::vector<Run> runs;
    std::vector<std::uint8_t> pixels;
};

// Each patch decoded once per run, on first use, and kept for the textures after.
class PatchDrawings {
  public:
    PatchDrawings(PatchPlaceFinder place_of, PatchPictureReader read_picture)
        : place_of_(std::move(place_of)), read_picture_(std::move(read_picture)) {}

    // The drawing of patch, or nullptr when its columns share their posts beyond
    // reason: walking them took more than a few times its lump's bytes.
    const PatchDrawing* drawing(const LumpNode& patch);

  private:
    using Key = std::tuple<const void*, std::int64_t, std::int64_t>;
    PatchPlaceFinder place_of_;
    PatchPictureReader read_picture_;
    std::map<Key, std::optional<PatchDrawing>> kept_; // nothing: it can't be decoded
};

// Composes a definition of width × height (each above 0, the product at most
// max_texture_picture_pixels) from its patch_count placements, finding patches as the
// analysis does (resolve_placements) and drawing them in definition order, a later patch
// over an earlier one. A patch is drawn where its posts lie: rows counted in 8 bits
// below min(patch height, 256), a post cut short by the lump's end drawn as far as its
// rows go (missing pixel bytes as index 0), so that a pixel is covered exactly where
// the analysis counts it covered. Drawing is bounded: a texture whose placements would
// draw more than a few times its pixels is refused, as is one with a patch that
// drawings can't decode.
ComposedTexture compose_texture(const PatchIndexes& patches, std::int32_t width,
                                std::int32_t height, std::int16_t patch_count,
                                const ByteReader& placements, std::span<const LumpName> patch_names,
                                PatchDrawings& drawings);

} // namespace zov
