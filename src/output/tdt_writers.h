// The sections of the TDT file and their lines in the listing (-p).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zov/run_state.h"

namespace zov {

// With -p: a blank line, the column titles, a blank line.
void print_listing_header(RunState& state);

// texture_count as int32; prints nothing.
void write_texture_count(RunState& state, std::int32_t count);

// One texture record and, with -p, its line; the column map (width bytes) follows
// the record, and its line the texture line, only when patch_count is above 1.
// A patch_count of 0 or less writes and prints nothing. Returns whether a record
// was written.
bool write_texture_record(RunState& state, const LumpName& name, std::int16_t width,
                          std::int16_t height, std::int16_t patch_count, std::int16_t transparent,
                          const std::vector<std::uint8_t>& column_map);

// The names of a flat list that the flats section holds: those before its first name
// whose first byte is 0.
std::span<const LumpName> listed_flats(const std::vector<LumpName>& flats);

// The IWAD flats, then the PWAD flats, each list up to its first name whose first
// byte is 0.
void write_flats_section(RunState& state);
void write_painful_and_grid_sections(RunState& state);
void write_64k_lumps_section(RunState& state);
void write_colormaps_section(RunState& state);

} // namespace zov
