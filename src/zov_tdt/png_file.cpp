#include "zov_tdt/png_file.h"

#include <fstream>
#include <system_error>
#include <vector>

#ifdef ZOV_HAVE_LIBDEFLATE
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <libdeflate.h>
#else
// The one translation unit that holds stb_image_write's implementation.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#endif

namespace zov {

namespace {

// Writes the bytes to path, replacing what stands there. Returns an empty string, or what
// went wrong (then no file is left at path).
std::string write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return "it can't be created";
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (file)
        return {};
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return "it can't be written in full (is the disk full?)";
}

constexpr const char* encoding_failed = "the picture can't be encoded (out of memory?)";

#ifdef ZOV_HAVE_LIBDEFLATE

// A picture of at most 256 colours: its palette as RGBA, the colours that are not opaque
// first, and each pixel's index into it.
struct IndexedPicture {
    std::vector<std::uint32_t> colours; // RGBA bytes in memory order
    std::size_t see_through = 0;        // how many of the first colours are not opaque
    std::vector<std::uint8_t> indices;
};

// Pixel p's four bytes as one number, for comparing and hashing.
std::uint32_t pixel_at(const std::uint8_t* rgba, std::size_t p) {
    std::uint32_t colour;
    std::memcpy(&colour, rgba + 4 * p, sizeof colour);
    return colour;
}

// Whether a colour of pixel_at has alpha 255.
bool is_opaque(std::uint32_t colour) {
    return reinterpret_cast<const std::uint8_t*>(&colour)[3] == 255;
}

// Puts the colours that are not opaque first (so that tRNS, which lists alphas from
// index 0 on, stops after them) and renumbers the pixels to match.
void put_see_through_first(IndexedPicture& picture) {
    std::array<std::uint8_t, 256> new_index{};
    std::vector<std::uint32_t> ordered;
    ordered.reserve(picture.colours.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < picture.colours.size(); ++i) {
            if (is_opaque(picture.colours[i]) == (pass == 1)) {
                new_index[i] = static_cast<std::uint8_t>(ordered.size());
                ordered.push_back(picture.colours[i]);
            }
        }
        if (pass == 0)
            picture.see_through = ordered.size();
    }
    picture.colours = std::move(ordered);
    for (std::uint8_t& index : picture.indices)
        index = new_index[index];
}

// The picture's pixels as palette indices, or nothing when it has more than 256 colours.
// Alike pixels mostly come in runs: a run reuses the index of the pixel before it.
std::optional<IndexedPicture> index_colours(std::span<const std::uint8_t> rgba) {
    constexpr std::size_t slot_count = 1024; // at most 256 in use: short probes
    std::array<std::uint32_t, slot_count> keys{};
    std::array<std::uint16_t, slot_count> slots{}; // colour number + 1, or 0 when empty
    IndexedPicture picture;
    const std::size_t pixels = rgba.size() / 4;
    picture.indices.resize(pixels);
    std::uint32_t last_colour = 0;
    std::uint8_t last_index = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint32_t colour = pixel_at(rgba.data(), p);
        if (p > 0 && colour == last_colour) {
            picture.indices[p] = last_index;
            continue;
        }
        std::size_t slot = (colour * 0x9E3779B1u) >> 22;
        while (slots[slot] != 0 && keys[slot] != colour)
            slot = (slot + 1) % slot_count;
        if (slots[slot] == 0) {
            if (picture.colours.size() == 256)
                return std::nullopt;
            picture.colours.push_back(colour);
            keys[slot] = colour;
            slots[slot] = static_cast<std::uint16_t>(picture.colours.size());
        }
        last_colour = colour;
        last_index = static_cast<std::uint8_t>(slots[slot] - 1);
        picture.indices[p] = last_index;
    }
    put_see_through_first(picture);
    return picture;
}

// Appends value as PNG stores numbers: big-endian.
void append_u32_be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends a chunk: its length, type, data and the CRC of type and data.
void append_chunk(std::vector<std::uint8_t>& png, std::string_view type,
                  std::span<const std::uint8_t> data) {
    append_u32_be(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    append_u32_be(png, libdeflate_crc32(0, png.data() + type_at, png.size() - type_at));
}

// The image data as PNG stores it: each row a filter byte (0, None) before its bytes.
std::vector<std::uint8_t> filtered_rows(const std::uint8_t* pixels, std::size_t row_bytes,
                                        int height) {
    std::vector<std::uint8_t> rows((row_bytes + 1) * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        rows[y * (row_bytes + 1)] = 0;
        std::memcpy(&rows[y * (row_bytes + 1) + 1], pixels + y * row_bytes, row_bytes);
    }
    return rows;
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// Appends the IDAT chunk of the image data, deflated into it at level 1: most of a
// picture is long runs, which the fastest level packs nearly as well as the slowest.
// False when memory runs out.
bool append_image_data(std::vector<std::uint8_t>& png, std::span<const std::uint8_t> data) {
    // One compressor for every picture: making one clears its tables.
    static const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        libdeflate_alloc_compressor(1));
    if (!compressor)
        return false;
    const std::size_t at = png.size();
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), data.size());
    png.resize(at + 8 + bound);
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(),
                                                      png.data() + at + 8, bound);
    if (size == 0)
        return false;
    png.resize(at + 8 + size);
    for (std::size_t i = 0; i < 4; ++i)
        png[at + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    std::memcpy(png.data() + at + 4, "IDAT", 4);
    append_u32_be(png, libdeflate_crc32(0, png.data() + at + 4, size + 4));
    return true;
}

// The PNG file of a picture: colour type 3 (palette) when it has at most 256 colours,
// else 6 (RGBA); 8 bits a sample. Empty when it can't be encoded.
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint8_t> rgba) {
    const std::optional<IndexedPicture> indexed = index_colours(rgba);
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> png(std::begin(signature), std::end(signature));
    std::vector<std::uint8_t> header;
    append_u32_be(header, static_cast<std::uint32_t>(width));
    append_u32_be(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, static_cast<std::uint8_t>(indexed ? 3 : 6), 0, 0, 0});
    append_chunk(png, "IHDR", header);
    if (indexed) {
        std::vector<std::uint8_t> palette;
        std::vector<std::uint8_t> alphas;
        for (std::uint32_t colour : indexed->colours) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&colour);
            palette.insert(palette.end(), bytes, bytes + 3);
            if (alphas.size() < indexed->see_through)
                alphas.push_back(bytes[3]);
        }
        append_chunk(png, "PLTE", palette);
        if (!alphas.empty())
            append_chunk(png, "tRNS", alphas);
    }
    const auto w = static_cast<std::size_t>(width);
    const std::vector<std::uint8_t> rows = indexed
                                               ? filtered_rows(indexed->indices.data(), w, height)
                                               : filtered_rows(rgba.data(), 4 * w, height);
    if (!append_image_data(png, rows))
        return {};
    append_chunk(png, "IEND", {});
    return png;
}

#else

void append_bytes(void* context, void* data, int size) {
    auto* png = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    png->insert(png->end(), bytes, bytes + size);
}

// The RGBA PNG file of a picture from stb_image_write, at its fastest: level 1, no row
// filters. Empty when it can't be encoded.
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint8_t> rgba) {
    stbi_write_png_compression_level = 1;
    stbi_write_force_png_filter = 0;
    std::vector<std::uint8_t> png;
    if (stbi_write_png_to_func(append_bytes, &png, width, height, 4, rgba.data(), width * 4) == 0)
        return {};
    return png;
}

#endif

} // namespace

std::string write_png(const std::filesystem::path& path, int width, int height,
                      std::span<const std::uint8_t> rgba) {
    const std::vector<std::uint8_t> png = encode_png(width, height, rgba);
    if (png.empty())
        return encoding_failed;
    return write_file(path, png);
}

} // namespace zov
