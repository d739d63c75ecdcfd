// Builds WAD files and their lumps for tests, examples, fuzz seeds and benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zov::test {

using Bytes = std::vector<std::uint8_t>;

void put_i16(Bytes& out, std::int32_t value);
void put_i32(Bytes& out, std::int32_t value);
// name's bytes, cut or NUL-padded to 8; bytes after a NUL in name are kept.
void put_name(Bytes& out, std::string_view name);

class WadBuilder {
  public:
    // Adds a lump; name may hold any bytes, NULs included (std::string("A\0x", 3)).
    WadBuilder& add(std::string_view name, Bytes data = {});
    // Adds a directory entry with the given offset and size and no data of its own.
    WadBuilder& add_entry(std::string_view name, std::int32_t offset, std::int32_t size);

    // The WAD: header, lump data, then the directory (or the directory first).
    Bytes build(std::string_view tag = "IWAD", bool directory_first = false) const;

  private:
    struct Lump {
        std::string name;
        Bytes data;
        bool raw_entry = false;
        std::int32_t offset = 0;
        std::int32_t size = 0;
    };
    std::vector<Lump> lumps_;
};

Bytes make_pnames(const std::vector<std::string>& names);
// A PNAMES lump whose count field says count, holding names.
Bytes make_pnames(std::int32_t count, const std::vector<std::string>& names);

struct Post {
    std::uint8_t top;
    std::uint8_t length;
    std::uint8_t colour = 0; // every pixel's palette index
};
using Column = std::vector<Post>;

// A picture of width × height whose columns hold the given posts.
Bytes make_picture(std::int16_t width, std::int16_t height, const std::vector<Column>& columns);
// A picture with every pixel covered by one post per column (height at most 255).
Bytes make_solid_picture(std::int16_t width, std::int16_t height, std::uint8_t colour = 0);
// A picture of width × height whose columns all walk one chain of post_count posts of
// post_rows rows (post p at row p % height, its pixels index p): each column starts at
// the chain's head, or, staggered, column c at post c % post_count. Columns that share
// their posts like this make walking each column cost width × posts.
Bytes make_chained_picture(std::int16_t width, std::int16_t height, int post_count,
                           std::uint8_t post_rows, bool staggered);

struct Placement {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t patch = 0;
};

struct TextureDefinition {
    std::string name;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::vector<Placement> placements;
    // The patch count field; -1 means placements.size().
    std::int32_t patch_count = -1;
};

// Placements as a definition stores them, 10 bytes each, the two unread fields filled
// with noise.
Bytes make_placements(const std::vector<Placement>& placements);

Bytes make_texture1(const std::vector<TextureDefinition>& textures);

// 129,032 distinct lump names that differ only in their last two bytes: 8 six-byte
// prefixes, each followed by every pair of nonzero bytes whose bit 0x20 is clear (so no
// two names match under the index comparison). A hash that ignores the last bytes of a
// name piles them into a few slots.
std::vector<std::string> clustered_lump_names();

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);
// The names of the entries in directory, sorted: shows any file left behind.
std::vector<std::string> sorted_file_names(const std::filesystem::path& directory);

} // namespace zov::test
