#include "texture/texture_picture.h"

#include <algorithm>
#include <array>

#include "texture/picture_format.h"
#include "texture/texture_analysis.h"

namespace zov {

namespace {

// Rows are counted in 8 bits: a post running past row 255 goes on at row 0.
constexpr unsigned row_count = 256;

// Decoding a patch may walk this many bytes of posts for each byte of its lump: columns
// may share their posts, and past this the sharing is taken as a fault.
constexpr std::int64_t decode_allowance = 4;

// Drawing a texture may draw this many pixels (and clipped columns) for each of its
// pixels and each byte of its placements: placements overlap, and past this the overlap
// is taken as a fault.
constexpr std::int64_t draw_allowance = 8;

// One column of a patch as its posts leave it: each row's index and whether a post
// covers it.
struct ColumnScratch {
    std::array<std::uint8_t, row_count> indices{};
    std::array<bool, row_count> covered{};
};

// Puts count pixels from pixels into scratch from row on, rows from marked_height on
// left out.
void put_pixels(const std::uint8_t* pixels, unsigned row, unsigned count, unsigned marked_height,
                ColumnScratch& scratch) {
    const unsigned end = std::min(row + count, marked_height);
    if (row >= end)
        return;
    std::copy(pixels, pixels + (end - row), scratch.indices.begin() + row);
    std::fill(scratch.covered.begin() + row, scratch.covered.begin() + end, true);
}

// Puts the post at pos into scratch, its rows past row 255 going on at row 0. A post whose
// pixels the data ends in reads index 0 for each pixel missing.
void put_post(const ByteReader& picture, std::int64_t pos, Post post, unsigned marked_height,
              ColumnScratch& scratch) {
    const std::int64_t first = pos + post_pixels_offset;
    std::array<std::uint8_t, longest_post> cut_short; // only its first post.length are read
    const std::uint8_t* pixels = nullptr;
    if (const auto whole = picture.view<longest_post>(first); !whole.empty()) {
        pixels = whole.data();
    } else {
        for (unsigned i = 0; i < post.length; ++i)
            cut_short[i] = picture.u8(first + i).value_or(0);
        pixels = cut_short.data();
    }
    const unsigned before_wrap = std::min(post.length, row_count - post.top);
    put_pixels(pixels, post.top, before_wrap, marked_height, scratch);
    put_pixels(pixels + before_wrap, 0, post.length - before_wrap, marked_height, scratch);
}

// Walks the posts of the column at pos into scratch, a later post over an earlier one.
// Returns false when the walk passes budget.
bool walk_column(const ByteReader& picture, std::int64_t pos, unsigned marked_height,
                 ColumnScratch& scratch, std::int64_t& budget) {
    ColumnEnd end = ColumnEnd::terminated;
    while (const auto post = post_at(picture, pos, end)) {
        budget -= post->length + 1;
        if (budget < 0)
            return false;
        put_post(picture, pos, *post, marked_height, scratch);
        pos += post->length + post_overhead;
    }
    return true;
}

// Appends the covered rows of scratch to drawing as runs of one decoded column.
void keep_column(const ColumnScratch& scratch, PatchDrawing& drawing) {
    PatchDrawing::DecodedColumn column{static_cast<std::uint32_t>(drawing.runs.size()), 0};
    for (unsigned row = 0; row < row_count;) {
        if (!scratch.covered[row]) {
            ++row;
            continue;
        }
        const unsigned top = row;
        const auto first = static_cast<std::uint32_t>(drawing.pixels.size());
        while (row < row_count && scratch.covered[row])
            ++row;
        drawing.pixels.insert(drawing.pixels.end(), scratch.indices.begin() + top,
                              scratch.indices.begin() + row);
        drawing.runs.push_back(
            {static_cast<std::uint8_t>(top), static_cast<std::uint16_t>(row - top), first});
        ++column.run_count;
    }
    drawing.decoded.push_back(column);
}

// Decodes the patch of width × height from picture, each column start walked once.
std::optional<PatchDrawing> decode_patch(const ByteReader& picture, std::int32_t width,
                                         std::int32_t height) {
    PatchDrawing drawing;
    if (width <= 0 || height <= 0)
        return drawing;
    const unsigned marked_height = std::min(static_cast<unsigned>(height), row_count);
    std::int64_t budget =
        decode_allowance * (static_cast<std::int64_t>(picture.size()) + width) + row_count;
    std::map<std::int64_t, std::int32_t> decoded_at; // column start → decoded column
    drawing.columns.assign(static_cast<std::size_t>(width), -1);
    for (std::int32_t c = 0; c < width; ++c) {
        // A column table cut short leaves this column and every later one empty.
        const auto start = picture.i32(column_table_offset + 4 * std::int64_t{c});
        if (!start)
            break;
        const auto [at, fresh] =
            decoded_at.try_emplace(*start, static_cast<std::int32_t>(drawing.decoded.size()));
        if (fresh) {
            ColumnScratch scratch;
            if (!walk_column(picture, *start, marked_height, scratch, budget))
                return std::nullopt;
            keep_column(scratch, drawing);
        }
        drawing.columns[static_cast<std::size_t>(c)] = at->second;
    }
    return drawing;
}

// Draws drawing at placed's origin over out, clipped to it. Returns false when the
// work passes budget.
bool draw_patch(const PatchDrawing& drawing, const PlacedPatch& placed, TexturePicture& out,
                std::int64_t& budget) {
    const auto patch_width = static_cast<std::int32_t>(drawing.columns.size());
    const std::int32_t first = std::max(0, -placed.origin_x);
    const std::int32_t end = std::min(patch_width, out.width - placed.origin_x);
    for (std::int32_t c = first; c < end; ++c) {
        const std::int32_t decoded = drawing.columns[static_cast<std::size_t>(c)];
        if (--budget < 0)
            return false;
        if (decoded < 0)
            continue;
        const std::int32_t x = placed.origin_x + c;
        const PatchDrawing::DecodedColumn& column =
            drawing.decoded[static_cast<std::size_t>(decoded)];
        for (std::uint32_t r = 0; r < column.run_count; ++r) {
            const PatchDrawing::Run& run = drawing.runs[column.first_run + r];
            const std::int32_t top = placed.origin_y + run.top;
            const std::int32_t from = std::max(top, 0);
            const std::int32_t to = std::min(top + run.length, out.height);
            if (from >= to)
                continue;
            budget -= to - from;
            if (budget < 0)
                return false;
            for (std::int32_t y = from; y < to; ++y) {
                const auto pixel =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                    static_cast<std::size_t>(x);
                out.indices[pixel] =
                    drawing.pixels[run.first + static_cast<std::uint32_t>(y - top)];
                out.covered[pixel] = 1;
            }
        }
    }
    return true;
}

} // namespace

const PatchDrawing* PatchDrawings::drawing(const LumpNode& patch) {
    const PatchPlace place = place_of_(patch);
    const Key key{place.file, place.offset, place.size};
    auto at = kept_.find(key);
    if (at == kept_.end())
        at = kept_
                 .emplace(key,
                          decode_patch(read_picture_(patch), patch.patch.width, patch.patch.height))
                 .first;
    return at->second ? &*at->second : nullptr;
}

ComposedTexture compose_texture(const PatchIndexes& patches, std::int32_t width,
                                std::int32_t height, std::int16_t patch_count,
                                const ByteReader& placements, std::span<const LumpName> patch_names,
                                PatchDrawings& drawings) {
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
    std::int64_t budget =
        draw_allowance * (pixels + placement_size * static_cast<std::int64_t>(placed.size()));
    for (const PlacedPatch& placement : placed) {
        const PatchDrawing* drawing = drawings.drawing(*placement.patch);
        if (drawing == nullptr) {
            composed.refusal = "the columns of patch " +
                               printable_lump_name(placement.patch->name) +
                               " share their posts too often to be drawn";
            return composed;
        }
        if (!draw_patch(*drawing, placement, picture, budget)) {
            composed.refusal = "its " + std::to_string(placed.size()) +
                               " placements overlap too much to be drawn (more than " +
                               std::to_string(draw_allowance) + " times its pixels)";
            return composed;
        }
    }
    composed.picture = std::move(picture);
    return composed;
}

} // namespace zov
