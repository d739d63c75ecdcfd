// The sections of the TDT file and their lines in the listing (-p).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/console.h"
#include "base/lump_name.h"
#include "tdt/tdt_layout.h"
#include "tdt/tdt_stream.h"

namespace zov {

// Where a section goes: its bytes to the stream, its lines to the listing (with -p; no
// listing otherwise).
struct TdtOutput {
    TdtStream& tdt;
    Console* listing = nullptr;
};

// With -p: a blank line, the column titles, a blank line.
void print_listing_header(TdtOutput out);

// texture_count as int32; prints nothing.
void write_texture_count(TdtOutput out, std::int32_t count);

// One texture record and, with -p, its line; the column map (width bytes) follows
// the record, and its line the texture line, only when patch_count is above 1.
// A patch_count of 0 or less writes and prints nothing. Returns whether a record
// was written.
bool write_texture_record(TdtOutput out, const LumpName& name, std::int16_t width,
                          std::int16_t height, std::int16_t patch_count, std::int16_t transparent,
                          const std::vector<std::uint8_t>& column_map);

// The names of a flat list that the flats section holds: those before its first name
// whose first byte is 0.
std::span<const LumpName> listed_flats(const std::vector<LumpName>& flats);

// The IWAD flats, then the PWAD flats, each list up to its first name whose first
// byte is 0.
void write_flats_section(TdtOutput out, const std::vector<LumpName>& iwad_flats,
                         const std::vector<LumpName>& pwad_flats);
void write_painful_and_grid_sections(TdtOutput out, std::span<const LumpName> painful,
                                     std::span<const LumpName> grid);
void write_64k_lumps_section(TdtOutput out, std::span<const LumpName> lumps);
void write_colormaps_section(TdtOutput out, std::span<const LumpName> colormaps);

} // namespace zov
