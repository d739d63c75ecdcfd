// The layout of the TDT file: field sizes and their order, in one place for the
// writers that produce the file and the reader that takes it apart.
//
// The file has no header and nothing marks whether the texture section is there:
//   [texture_count, texture records]  flats  painful flats  grid flats  64K lumps  colormaps
// Every integer is little-endian two's complement; each name list section is an
// int32 count followed by that many 8-byte names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/byte_reader.h"
#include "base/lump_name.h"
#include "tdt/tdt_stream.h"

namespace zov::tdt_layout {

// The largest TDT file, for both programs: zov_pre ends a run whose file would pass it,
// zov_tdt reads no larger file. Far above the texture table of any real WAD; it keeps
// runaway inputs (/dev/zero, a configuration of millions of [PAIN] lines) finite.
inline constexpr std::int64_t largest_file_size = std::int64_t{256} << 20;
inline constexpr std::string_view largest_file_text = "256 MiB";

inline constexpr std::int64_t count_size = 4; // every count: int32
inline constexpr std::int64_t name_size = 8;  // a lump name, stored as held
inline constexpr std::int64_t field_size = 2; // the int16 fields of a texture record
// name, then width, height, patch_count and transparent; the column map follows.
inline constexpr std::int64_t record_fixed_size = name_size + 4 * field_size;

// A flat name whose first byte is 0 ends its flat list: no name at or after it is in
// the flats section.
inline bool ends_flat_list(const LumpName& name) {
    return name[0] == 0;
}

// A record carries a column map, one byte per column, only above one patch.
constexpr bool has_column_map(std::int16_t patch_count) {
    return patch_count > 1;
}

// The name list sections, in file order.
enum class ListSection { flats, painful_flats, grid_flats, lumps_64k, colormaps };
inline constexpr std::size_t list_section_count = 5;
inline constexpr std::array<ListSection, list_section_count> list_sections = {
    ListSection::flats, ListSection::painful_flats, ListSection::grid_flats, ListSection::lumps_64k,
    ListSection::colormaps};

// The section's name as messages and JSON give it: "flats", "painful_flats", ...
std::string_view list_section_name(ListSection section);

} // namespace zov::tdt_layout

namespace zov {

// The fixed fields of a texture record.
struct TextureRecordFields {
    LumpName name{};
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t patch_count = 0;
    std::int16_t transparent = 0;

    bool operator==(const TextureRecordFields&) const = default;
};

// Writes the fixed fields in file order (record_fixed_size bytes).
void put_record_fields(TdtStream& tdt, const TextureRecordFields& fields);

// The fixed fields at off, or nothing when fewer than record_fixed_size bytes are there.
std::optional<TextureRecordFields> read_record_fields(const ByteReader& bytes, std::int64_t off);

// A name list section: the count of both spans together, then the names of first,
// then those of second.
void put_name_list(TdtStream& tdt, std::span<const LumpName> first,
                   std::span<const LumpName> second = {});

} // namespace zov
