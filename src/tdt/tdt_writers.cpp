#include "tdt/tdt_writers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#include "tdt/tdt_layout.h"

namespace zov {

namespace {

void print_names(Console& listing, std::span<const LumpName> names) {
    for (const LumpName& name : names) {
        listing.name(name);
        listing.text("\n");
    }
}

// A section heading, then the names or, for none, the empty-list line.
void print_name_section(TdtOutput out, std::string_view heading, std::string_view empty_line,
                        std::span<const LumpName> names) {
    if (out.listing == nullptr)
        return;
    out.listing->text(heading);
    if (names.empty())
        out.listing->text(empty_line);
    print_names(*out.listing, names);
}

void write_name_section(TdtOutput out, std::span<const LumpName> names, std::string_view heading,
                        std::string_view empty_line) {
    put_name_list(out.tdt, names);
    print_name_section(out, heading, empty_line, names);
}

} // namespace

std::span<const LumpName> listed_flats(const std::vector<LumpName>& flats) {
    const auto end = std::find_if(flats.begin(), flats.end(), tdt_layout::ends_flat_list);
    return std::span<const LumpName>(flats.data(), static_cast<std::size_t>(end - flats.begin()));
}

namespace {

// The map as a line of digits, written in blocks from a buffer on the stack: one block
// for any texture up to 1,024 columns wide, and no allocation.
void print_column_map(Console& console, const std::vector<std::uint8_t>& column_map) {
    char digits[1024];
    for (std::size_t x = 0; x < column_map.size();) {
        const std::size_t block = std::min(sizeof digits, column_map.size() - x);
        for (std::size_t i = 0; i < block; ++i)
            digits[i] = static_cast<char>('0' + column_map[x + i]);
        console.text(std::string_view(digits, block));
        x += block;
    }
    console.text("\n");
}

// Writes value right-aligned in at least four characters from at; returns the end. The
// padding and the digits are each copied as one fixed-size block (a copy of their own
// length became a call to memcpy for one to six bytes), so at must have 12 bytes of room.
char* put_number_in_four(char* at, std::int16_t value) {
    std::memcpy(at, "    ", 4);
    char digits[8] = {};
    const auto length =
        static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    at += std::max(4 - length, 0);
    std::memcpy(at, digits, sizeof digits);
    return at + length;
}

// "NAME\tWIDTH\tHEIGHT\tCOUNT\tTRANSPARENT\n", the name's eight bytes as stored and each
// number in at least four characters, written as one piece.
void print_record_line(Console& console, const LumpName& name,
                       std::initializer_list<std::int16_t> values) {
    char line[8 + 4 * 7 + 1 + 8]; // and room for put_number_in_four's last block
    std::memcpy(line, name.data(), name.size());
    char* at = line + name.size();
    for (const std::int16_t value : values) {
        *at++ = '\t';
        at = put_number_in_four(at, value);
    }
    *at++ = '\n';
    console.text(std::string_view(line, static_cast<std::size_t>(at - line)));
}

} // namespace

void print_listing_header(TdtOutput out) {
    if (out.listing != nullptr)
        out.listing->text("\nNAME       WIDTH  HEIGHT  PATCH_COUNT  TRANSPARENT\n\n");
}

void write_texture_count(TdtOutput out, std::int32_t count) {
    out.tdt.put_i32(count);
}

bool write_texture_record(TdtOutput out, const LumpName& name, std::int16_t width,
                          std::int16_t height, std::int16_t patch_count, std::int16_t transparent,
                          const std::vector<std::uint8_t>& column_map) {
    if (patch_count <= 0)
        return false;
    put_record_fields(out.tdt, {name, width, height, patch_count, transparent});
    if (out.listing != nullptr)
        print_record_line(*out.listing, name, {width, height, patch_count, transparent});
    if (tdt_layout::has_column_map(patch_count)) {
        out.tdt.put_bytes(column_map);
        if (out.listing != nullptr)
            print_column_map(*out.listing, column_map);
    }
    return true;
}

void write_flats_section(TdtOutput out, const std::vector<LumpName>& iwad_flats,
                         const std::vector<LumpName>& pwad_flats) {
    const auto iwad_listed = listed_flats(iwad_flats);
    const auto pwad_listed = listed_flats(pwad_flats);
    put_name_list(out.tdt, iwad_listed, pwad_listed);
    if (out.listing == nullptr)
        return;
    out.listing->text("\nFLATS\n\n");
    if (iwad_listed.empty() && pwad_listed.empty())
        out.listing->text("(No flats!)\n");
    print_names(*out.listing, iwad_listed);
    print_names(*out.listing, pwad_listed);
}

void write_painful_and_grid_sections(TdtOutput out, std::span<const LumpName> painful,
                                     std::span<const LumpName> grid) {
    put_name_list(out.tdt, painful);
    put_name_list(out.tdt, grid);
    print_name_section(out, "\nPAINFUL FLATS\n\n", "(No painful flats!)\n", painful);
    print_name_section(out, "\nFLATS ON THE 64x64 GRID\n\n", "(No flats on the 64x64 grid!)\n",
                       grid);
}

void write_64k_lumps_section(TdtOutput out, std::span<const LumpName> lumps) {
    write_name_section(out, lumps, "\n64K LUMPS\n\n", "(No 64K LUMPS!)\n");
}

void write_colormaps_section(TdtOutput out, std::span<const LumpName> colormaps) {
    write_name_section(out, colormaps, "\ncolormaps\n\n", "(No colormaps!)\n");
}

} // namespace zov
