#include "texture/texture_picture.h"

#include <algorithm>

#include "texture/picture_format.h"
#include "texture/texture_analysis.h"

namespace zov {

namespace {

// Rows are counted in 8 bits: a post running past row 255 goes on at row 0.
constexpr unsigned row_count = 256;

// How many posts drawing one placement may walk, for each post its picture could hold:
// columns may share their posts, and past this the sharing is taken as a fault.
constexpr std::int64_t walk_allowance = 64;

// Draws the posts of one texture column's patch column at pos. Returns false when the
// budget runs out.
bool draw_column(const ByteReader& picture, std::int64_t pos, std::int32_t x, std::int32_t origin_y,
                 unsigned marked_height, TexturePicture& out, std::int64_t& budget) {
    ColumnEnd end = ColumnEnd::terminated;
    while (const auto post = post_at(picture, pos, end)) {
        if (--budget < 0)
            return false;
        for (unsigned i = 0; i < post->length; ++i) {
            const unsigned row = (post->top + i) % row_count;
            const std::int32_t y = origin_y + static_cast<std::int32_t>(row);
            if (row >= marked_height || y < 0 || y >= out.height)
                continue;
            const auto pixel = static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                               static_cast<std::size_t>(x);
            out.indices[pixel] = picture.u8(pos + post_pixels_offset + i).value_or(0);
            out.covered[pixel] = 1;
        }
        pos += post->length + post_overhead;
    }
    return true;
}

// Draws the patch of placed over out. Returns false when its columns share their posts
// beyond reason.
bool draw_patch(const PlacedPatch& placed, const ByteReader& picture, TexturePicture& out) {
    const std::int32_t patch_width = placed.patch->patch.width;
    const std::int32_t patch_height = placed.patch->patch.height;
    if (patch_width <= 0 || patch_height <= 0)
        return true;
    const unsigned marked_height = std::min(static_cast<unsigned>(patch_height), row_count);
    const std::int32_t first = std::max(0, -placed.origin_x);
    const std::int32_t end = std::min(patch_width, out.width - placed.origin_x);
    std::int64_t budget =
        walk_allowance *
        (static_cast<std::int64_t>(picture.size()) / post_overhead + patch_width + 16);
    for (std::int32_t c = first; c < end; ++c) {
        // A column table cut short leaves this column and every later one empty.
        const auto start = picture.i32(column_table_offset + 4 * std::int64_t{c});
        if (!start)
            break;
        if (!draw_column(picture, *start, placed.origin_x + c, placed.origin_y, marked_height, out,
                         budget))
            return false;
    }
    return true;
}

} // namespace

ComposedTexture compose_texture(const PatchIndexes& patches, std::int32_t width,
                                std::int32_t height, std::int16_t patch_count,
                                const ByteReader& placements, std::span<const LumpName> patch_names,
                                const PatchPictureReader& read_picture) {
    ComposedTexture composed;
    const std::int64_t pixels = std::int64_t{width} * height;
    if (width <= 0 || height <= 0 || pixels > max_texture_picture_pixels) {
        composed.refusal = "it is " + std::to_string(width) + "x" + std::to_string(height) +
                           ", which no picture can be made of";
        return composed;
    }
    std::vector<PlacedPatch> placed;
    composed.missing_patch_index =
        resolve_placements(patches, width, patch_count, placements, patch_names, placed);
    if (composed.missing_patch_index)
        return composed;
    TexturePicture picture{width, height,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(pixels)),
                           std::vector<std::uint8_t>(static_cast<std::size_t>(pixels))};
    for (const PlacedPatch& placement : placed) {
        if (!draw_patch(placement, read_picture(*placement.patch), picture)) {
            composed.refusal = "the columns of patch " +
                               printable_lump_name(placement.patch->name) +
                               " share their posts too often to be drawn";
            return composed;
        }
    }
    composed.picture = std::move(picture);
    return composed;
}

} // namespace zov
