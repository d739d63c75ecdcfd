/*
 * Builds test WAD files in memory as little-endian byte vectors, and writes, reads and lists files
 * on disk. A WadBuilder collects lumps in order, through add for real data or add_entry for a
 * hand-made directory entry, and build lays them out as a 12-byte header, the lump data and the
 * directory. The make_ functions encode single lumps (patch name tables, column-based pictures,
 * texture tables) for passing to add. build is const, so one builder can be built more than once.
 */
#include "wad_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zov::test {

// Writes the low byte, then the next; higher bits are dropped, so 0x12345 gives 0x45, 0x23.
void put_i16(Bytes& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The unsigned cast makes the shifts well defined for negative values: -1 gives FF FF FF FF.
void put_i32(Bytes& out, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
}

// Always exactly 8 bytes: short names are padded with zero bytes and longer ones are cut to their
// first 8 characters.
void put_name(Bytes& out, std::string_view name) {
    for (std::size_t i = 0; i < 8; ++i)
        out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

WadBuilder& WadBuilder::add(std::string_view name, Bytes data) {
    lumps_.push_back({std::string(name), std::move(data)});
    return *this;
}

// A raw entry adds no data bytes; its offset and size go into the directory exactly as given, so
// they need not match anything in the file.
WadBuilder& WadBuilder::add_entry(std::string_view name, std::int32_t offset, std::int32_t size) {
    lumps_.push_back({std::string(name), {}, true, offset, size});
    return *this;
}

// Example: lumps of 3 and 5 bytes with the directory last get offsets 12 and 15, and the directory
// sits at 20. With directory_first, the 32-byte directory sits at 12 and the data starts at 44.
Bytes WadBuilder::build(std::string_view tag, bool directory_first) const {
    const auto count = static_cast<std::int32_t>(lumps_.size());
    const std::int32_t directory_size = 16 * count;
    Bytes data;
    std::vector<std::int32_t> offsets;
    const std::int32_t data_start = directory_first ? 12 + directory_size : 12;
    for (const Lump& lump : lumps_) {
        // Raw entries also get an offset here, which keeps offsets aligned with lumps_; since they
        // add no bytes, the next lump gets the same offset.
        offsets.push_back(data_start + static_cast<std::int32_t>(data.size()));
        data.insert(data.end(), lump.data.begin(), lump.data.end());
    }
    const std::int32_t directory_offset =
        directory_first ? 12 : 12 + static_cast<std::int32_t>(data.size());

    Bytes directory;
    for (std::size_t i = 0; i < lumps_.size(); ++i) {
        const Lump& lump = lumps_[i];
        put_i32(directory, lump.raw_entry ? lump.offset : offsets[i]);
        put_i32(directory,
                lump.raw_entry ? lump.size : static_cast<std::int32_t>(lump.data.size()));
        put_name(directory, lump.name);
    }

    Bytes wad;
    // The tag is padded with zeros or cut to 4 bytes.
    for (std::size_t i = 0; i < 4; ++i)
        wad.push_back(i < tag.size() ? static_cast<std::uint8_t>(tag[i]) : 0);
    put_i32(wad, count);
    put_i32(wad, directory_offset);
    const Bytes& first = directory_first ? directory : data;
    const Bytes& second = directory_first ? data : directory;
    wad.insert(wad.end(), first.begin(), first.end());
    wad.insert(wad.end(), second.begin(), second.end());
    return wad;
}

Bytes make_pnames(const std::vector<std::string>& names) {
    return make_pnames(static_cast<std::int32_t>(names.size()), names);
}

// The count is written as given, so it may disagree with the number of names that follow.
Bytes make_pnames(std::int32_t count, const std::vector<std::string>& names) {
    Bytes out;
    put_i32(out, count);
    for (const std::string& name : names)
        put_name(out, name);
    return out;
}

// Header: width, height and two zero fields, then one 4-byte offset per column. With 4 columns,
// table_end is 24. Each post is top, length, a zero byte, the pixels and a zero byte, and 0xFF
// closes the column, so an empty column is a lone 0xFF.
Bytes make_picture(std::int16_t width, std::int16_t height, const std::vector<Column>& columns) {
    Bytes out;
    put_i16(out, width);
    put_i16(out, height);
    put_i16(out, 0);
    put_i16(out, 0);
    const auto table_end = static_cast<std::int32_t>(8 + 4 * columns.size());
    Bytes posts;
    for (const Column& column : columns) {
        put_i32(out, table_end + static_cast<std::int32_t>(posts.size()));
        for (const Post& post : column) {
            posts.push_back(post.top);
            posts.push_back(post.length);
            posts.push_back(0);
            posts.insert(posts.end(), post.length, post.colour);
            posts.push_back(0);
        }
        posts.push_back(0xFF);
    }
    out.insert(out.end(), posts.begin(), posts.end());
    return out;
}

Bytes make_solid_picture(std::int16_t width, std::int16_t height, std::uint8_t colour) {
    // A height above 255 wraps in the uint8 cast.
    const std::vector<Column> columns(static_cast<std::size_t>(width),
                                      Column{{0, static_cast<std::uint8_t>(height), colour}});
    return make_picture(width, height, columns);
}

// Every column points into one shared chain of posts. With staggered set, column c starts at post
// c % post_count: with 2-row posts (6 bytes), column 5 of 3 posts starts at chain + 12. Post p has
// top p mod height (height 0 counts as 1) and pixels of value p.
Bytes make_chained_picture(std::int16_t width, std::int16_t height, int post_count,
                           std::uint8_t post_rows, bool staggered) {
    const std::int32_t post_size = post_rows + 4;
    Bytes picture;
    put_i16(picture, width);
    put_i16(picture, height);
    // One zero int32 covers both 16-bit fields after the size.
    put_i32(picture, 0);
    const std::int32_t chain = 8 + 4 * width;
    for (std::int32_t c = 0; c < width; ++c)
        put_i32(picture, chain + (staggered ? post_size * (c % post_count) : 0));
    for (int p = 0; p < post_count; ++p) {
        picture.insert(picture.end(),
                       {static_cast<std::uint8_t>(p % std::max<int>(height, 1)), post_rows, 0});
        picture.insert(picture.end(), post_rows, static_cast<std::uint8_t>(p));
        picture.push_back(0);
    }
    picture.push_back(0xFF);
    return picture;
}

// Each placement takes 10 bytes: x, y and patch, then the fixed values 0x7A7A and -1.
Bytes make_placements(const std::vector<Placement>& placements) {
    Bytes out;
    for (const Placement& p : placements) {
        put_i16(out, p.x);
        put_i16(out, p.y);
        put_i16(out, p.patch);
        put_i16(out, 0x7A7A);
        put_i16(out, -1);
    }
    return out;
}

// Count, then one offset per texture, then bodies. A body is the name, 4 zero bytes, width,
// height, 4 zero bytes, the patch count and 10 bytes per placement. With two textures, table_end
// is 12.
Bytes make_texture1(const std::vector<TextureDefinition>& textures) {
    Bytes out;
    put_i32(out, static_cast<std::int32_t>(textures.size()));
    Bytes bodies;
    const auto table_end = static_cast<std::int32_t>(4 + 4 * textures.size());
    for (const TextureDefinition& texture : textures) {
        put_i32(out, table_end + static_cast<std::int32_t>(bodies.size()));
        put_name(bodies, texture.name);
        put_i32(bodies, 0);
        put_i16(bodies, texture.width);
        put_i16(bodies, texture.height);
        put_i32(bodies, 0);
        // A negative patch_count means the number of placements is written; otherwise the given
        // count is written, even if it differs.
        put_i16(bodies, texture.patch_count >= 0
                            ? texture.patch_count
                            : static_cast<std::int32_t>(texture.placements.size()));
        for (const Placement& placement : texture.placements) {
            put_i16(bodies, placement.x);
            put_i16(bodies, placement.y);
            put_i16(bodies, placement.patch);
            put_i16(bodies, 1);
            put_i16(bodies, 0);
        }
    }
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}

// Tails are the 127 bytes from 1 to 255 with bit 0x20 clear, so no ASCII lowercase letter and no
// zero byte appears. That makes 8 × 127 × 127 = 129032 distinct names of exactly 8 characters.
std::vector<std::string> clustered_lump_names() {
    std::vector<std::uint8_t> tails;
    for (int byte = 1; byte < 256; ++byte) {
        if ((byte & 0x20) == 0)
            tails.push_back(static_cast<std::uint8_t>(byte));
    }
    std::vector<std::string> names;
    names.reserve(8 * tails.size() * tails.size());
    for (char prefix = '0'; prefix < '8'; ++prefix) {
        for (std::uint8_t seventh : tails) {
            for (std::uint8_t eighth : tails) {
                std::string name = "CLUST";
                name += prefix;
                name += static_cast<char>(seventh);
                name += static_cast<char>(eighth);
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    // The file is truncated first; a failed open or write is not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const std::filesystem::path& path) {
    // A file that can't be opened gives an empty result.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists only the top level, as bare file names sorted by byte value, so upper case comes before
// lower case.
std::vector<std::string> sorted_file_names(const std::filesystem::path& directory) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace zov::test
