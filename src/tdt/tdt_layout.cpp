/*
 * Packs and unpacks the fixed fields of a texture record and writes a name list section, using the
 * sizes and order that tdt_layout.h sets, so the writers and the reader agree byte for byte.
 */
#include "tdt/tdt_layout.h"

#include <algorithm>
#include <array>

namespace zov::tdt_layout {

std::string_view list_section_name(ListSection section) {
    switch (section) {
    case ListSection::flats:
        return "flats";
    case ListSection::painful_flats:
        return "painful_flats";
    case ListSection::grid_flats:
        return "grid_flats";
    case ListSection::lumps_64k:
        return "lumps_64k";
    case ListSection::colormaps:
        return "colormaps";
    }
    // Reached only for a value outside the five enumerators, such as one cast from an integer.
    return "?";
}

} // namespace zov::tdt_layout

namespace zov {

using namespace tdt_layout;

void put_record_fields(TdtStream& tdt, const TextureRecordFields& fields) {
    // Made whole, then written in one go: a megawad writes tens of thousands.
    std::array<std::uint8_t, record_fixed_size> record;
    // The 8 name bytes go in as held, NULs included; the four int16 fields follow from offset 8.
    std::copy(fields.name.begin(), fields.name.end(), record.begin());
    std::size_t at = name_size;
    for (const std::int16_t field :
         {fields.width, fields.height, fields.patch_count, fields.transparent}) {
        // Two's complement through the unsigned cast, low byte first: a width of 300 (0x012C)
        // becomes 2C 01, and -1 becomes FF FF.
        const auto bits = static_cast<std::uint16_t>(field);
        record[at++] = static_cast<std::uint8_t>(bits);
        record[at++] = static_cast<std::uint8_t>(bits >> 8);
    }
    tdt.put_bytes(record);
}

std::optional<TextureRecordFields> read_record_fields(const ByteReader& bytes, std::int64_t off) {
    if (!bytes.has(off, record_fixed_size))
        return std::nullopt;
    TextureRecordFields fields;
    // These dereferences rest on the has() check above, which covers all 16 bytes.
    fields.name = *bytes.name(off);
    std::int64_t at = off + name_size;
    for (std::int16_t* field :
         {&fields.width, &fields.height, &fields.patch_count, &fields.transparent}) {
        *field = *bytes.i16(at);
        at += field_size;
    }
    return fields;
}

void put_name_list(TdtStream& tdt, std::span<const LumpName> first,
                   std::span<const LumpName> second) {
    tdt.put_i32(static_cast<std::int32_t>(first.size() + second.size()));
    for (const LumpName& name : first)
        tdt.put_name(name);
    for (const LumpName& name : second)
        tdt.put_name(name);
}

} // namespace zov
