/*
 * Writes the TDT sections into state.tdt and, when settings.listing is set, echoes each one in the
 * console listing. Every write_* function puts its bytes into the TDT whether or not listing is
 * on, and prints only when it is. The texture count and records come first. The flat,
 * painful/grid, 64K-lump and colormap sections follow, in that order when called as the replay
 * does.
 */
#include "output/tdt_writers.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <span>
#include <string_view>

#include "output/tdt_layout.h"

namespace zov {

namespace {

// Each name is printed as its stored bytes, one per line.
void print_names(RunState& state, std::span<const LumpName> names) {
    for (const LumpName& name : names) {
        state.console.name(name);
        state.console.text("\n");
    }
}

// A section heading, then the names or, for none, the empty-list line.
void print_name_section(RunState& state, std::string_view heading, std::string_view empty_line,
                        std::span<const LumpName> names) {
    // With listing off nothing is printed, but write_name_section has already put the list into
    // the TDT.
    if (!state.settings.listing)
        return;
    state.console.text(heading);
    if (names.empty())
        state.console.text(empty_line);
    print_names(state, names);
}

void write_name_section(RunState& state, std::span<const LumpName> names, std::string_view heading,
                        std::string_view empty_line) {
    put_name_list(state.tdt, names);
    print_name_section(state, heading, empty_line, names);
}

} // namespace

std::span<const LumpName> listed_flats(const std::vector<LumpName>& flats) {
    // A flat list ends at the first name whose first byte is 0. An empty vector, or one starting
    // with such a name, gives an empty span.
    const auto end =
        std::find_if(flats.begin(), flats.end(), [](const LumpName& n) { return n[0] == 0; });
    return std::span<const LumpName>(flats.data(), static_cast<std::size_t>(end - flats.begin()));
}

namespace {

// The map as a line of digits, written in blocks from a buffer on the stack: one block
// for any texture up to 1,024 columns wide, and no allocation.
void print_column_map(Console& console, const std::vector<std::uint8_t>& column_map) {
    char digits[1024];
    for (std::size_t x = 0; x < column_map.size();) {
        // A 2,500-column map goes out in blocks of 1,024, 1,024 and 452 characters.
        const std::size_t block = std::min(sizeof digits, column_map.size() - x);
        for (std::size_t i = 0; i < block; ++i)
            digits[i] = static_cast<char>('0' + column_map[x + i]);
        console.text(std::string_view(digits, block));
        x += block;
    }
    console.text("\n");
}

// Writes value right-aligned in at least width characters from at; returns the end.
char* put_padded_number(char* at, std::int16_t value, int width) {
    char digits[8];
    // An int16_t needs at most 6 characters ("-32768"), so 8 suffice.
    const auto length =
        static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    // Value 7 at width 4 gives "   7". -1234 is already 5 characters wide and gets no padding, so
    // the field grows past 4.
    for (int pad = width - length; pad > 0; --pad)
        *at++ = ' ';
    return std::copy(digits, digits + length, at);
}

// "NAME\tWIDTH\tHEIGHT\tCOUNT\tTRANSPARENT\n", the name's eight bytes as stored and each
// number in at least four characters, written as one piece.
void print_record_line(Console& console, const LumpName& name,
                       std::initializer_list<std::int16_t> values) {
    // 8 name bytes, four numbers each taking a tab plus at most 6 characters (4 × 7 = 28), and the
    // newline: 37 bytes.
    char line[8 + 4 * 7 + 1];
    char* at = std::copy(name.begin(), name.end(), line);
    for (const std::int16_t value : values) {
        *at++ = '\t';
        at = put_padded_number(at, value, 4);
    }
    *at++ = '\n';
    console.text(std::string_view(line, static_cast<std::size_t>(at - line)));
}

} // namespace

void print_listing_header(RunState& state) {
    if (state.settings.listing)
        state.console.text("\nNAME       WIDTH  HEIGHT  PATCH_COUNT  TRANSPARENT\n\n");
}

void write_texture_count(RunState& state, std::int32_t count) {
    state.tdt.put_i32(count);
}

bool write_texture_record(RunState& state, const LumpName& name, std::int16_t width,
                          std::int16_t height, std::int16_t patch_count, std::int16_t transparent,
                          const std::vector<std::uint8_t>& column_map) {
    // A non-positive patch count writes nothing to the TDT or the listing and reports false.
    if (patch_count <= 0)
        return false;
    put_record_fields(state.tdt, {name, width, height, patch_count, transparent});
    Console& console = state.console;
    if (state.settings.listing)
        print_record_line(console, name, {width, height, patch_count, transparent});
    // Only patch counts that has_column_map accepts carry a column map. Otherwise the record is
    // just its five fields.
    if (tdt_layout::has_column_map(patch_count)) {
        state.tdt.put_bytes(column_map);
        if (state.settings.listing)
            print_column_map(console, column_map);
    }
    return true;
}

void write_flats_section(RunState& state) {
    const auto iwad_flats = listed_flats(state.lists.iwad_flats);
    const auto pwad_flats = listed_flats(state.lists.pwad_flats);
    // IWAD flats and then PWAD flats, each cut at its first 0-led name, are written by a single
    // put_name_list call.
    put_name_list(state.tdt, iwad_flats, pwad_flats);
    if (!state.settings.listing)
        return;
    state.console.text("\nFLATS\n\n");
    // The empty-list line appears only when both lists are empty.
    if (iwad_flats.empty() && pwad_flats.empty())
        state.console.text("(No flats!)\n");
    print_names(state, iwad_flats);
    print_names(state, pwad_flats);
}

void write_painful_and_grid_sections(RunState& state) {
    const auto& painful = state.settings.painful_flats;
    const auto& grid = state.settings.grid_flats;
    // Both lists go into the TDT before either is printed, so the TDT order is painful then grid
    // whatever the listing setting.
    put_name_list(state.tdt, painful);
    put_name_list(state.tdt, grid);
    print_name_section(state, "\nPAINFUL FLATS\n\n", "(No painful flats!)\n", painful);
    print_name_section(state, "\nFLATS ON THE 64x64 GRID\n\n", "(No flats on the 64x64 grid!)\n",
                       grid);
}

void write_64k_lumps_section(RunState& state) {
    write_name_section(state, state.lists.lumps_64k, "\n64K LUMPS\n\n", "(No 64K LUMPS!)\n");
}

void write_colormaps_section(RunState& state) {
    write_name_section(state, state.lists.colormaps, "\ncolormaps\n\n", "(No colormaps!)\n");
}

} // namespace zov
