/*
 * Takes a TDT file apart in one of two readings: with a texture section (texture_count, the
 * records, then the name lists) or without one (the name lists from offset 0). Each reading first
 * measures the five name lists without allocating and only then reads them, so a count is trusted
 * only once it fits the bytes. A failed step yields a Stop, holding the offset and what was
 * expected there, which describe turns into the error line. read_tdt runs the named reading, or
 * both under decide, and refuses a file that fits both.
 */
#include "tdt/tdt_reader.h"

#include <string>

#include "base/byte_reader.h"

namespace zov {

using namespace tdt_layout;

namespace {

// Where a reading stopped fitting the bytes, and what it expected there.
struct Stop {
    std::int64_t offset = 0;
    std::string expected;
};

std::string describe(const Stop& stop) {
    return "at offset " + std::to_string(stop.offset) + ": expected " + stop.expected;
}

std::string bytes_found(std::int64_t count) {
    return "found " + std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::int64_t bytes_left(const ByteReader& bytes, std::int64_t off) {
    return static_cast<std::int64_t>(bytes.size()) - off;
}

// The end of the name list section whose count stands at off, or where it stops fitting.
std::optional<Stop> measure_name_list(const ByteReader& bytes, ListSection section,
                                      std::int64_t& off) {
    const std::string name(list_section_name(section));
    // The count needs 4 bytes. off moves only when the whole section fits, so each Stop points at
    // the count itself.
    const auto count = bytes.i32(off);
    if (!count)
        return Stop{off,
                    "the count of " + name + " (4 bytes), " + bytes_found(bytes_left(bytes, off))};
    if (*count < 0)
        return Stop{off, "a count of " + name + " of 0 or more, found " + std::to_string(*count)};
    // The most names the bytes after the count can hold: in a 20-byte file with the count at 0,
    // (20 - 4) / 8 = 2. Comparing with this before multiplying keeps off within the file.
    const std::int64_t room = (bytes_left(bytes, off) - count_size) / name_size;
    if (*count > room)
        return Stop{off, "a count of " + name + " that fits the bytes left (at most " +
                             std::to_string(room) + "), found " + std::to_string(*count)};
    off += count_size + name_size * *count;
    return std::nullopt;
}

// Checks, without allocating, that the five name list sections start at off and end
// exactly at the end of the file.
std::optional<Stop> measure_name_lists(const ByteReader& bytes, std::int64_t off) {
    for (ListSection section : list_sections) {
        if (auto stop = measure_name_list(bytes, section, off))
            return stop;
    }
    // Ending exactly at the file's end is what tells the two readings apart; lists that end early
    // fail here.
    if (off != static_cast<std::int64_t>(bytes.size()))
        return Stop{off, "the end of the file, found " + std::to_string(bytes_left(bytes, off)) +
                             " more bytes"};
    return std::nullopt;
}

// Reads the name lists that measure_name_lists found to fit at off.
void read_name_lists(const ByteReader& bytes, std::int64_t off, TdtContents& contents) {
    for (NameList& list : contents.lists) {
        list.offset = off;
        // Unchecked reads: measure_name_lists must already have passed at this same off, and
        // reserve is bounded by the room it checked.
        const std::int32_t count = *bytes.i32(off);
        off += count_size;
        list.names.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i, off += name_size)
            list.names.push_back(*bytes.name(off));
    }
}

// The record at off, or where it stops fitting. number counts records from 1.
std::optional<Stop> read_record(const ByteReader& bytes, std::int64_t off, std::int64_t number,
                                TextureRecord& record) {
    const std::string which = "texture record " + std::to_string(number);
    const auto fields = read_record_fields(bytes, off);
    if (!fields)
        return Stop{off, which + " (" + std::to_string(record_fixed_size) + " bytes), " +
                             bytes_found(bytes_left(bytes, off))};
    record.fields = *fields;
    record.offset = off;
    record.column_map.clear();
    // A patch_count of 1 or less, negatives included, has no map, so the record is just its 16
    // fixed bytes.
    if (!has_column_map(fields->patch_count))
        return std::nullopt;
    const std::int64_t map_at = off + record_fixed_size;
    // A negative width is reported at the width field itself, 8 bytes into the record: offset 12
    // for a record at 4.
    if (fields->width < 0)
        return Stop{off + name_size, "a width of 0 or more for the column map of " + which +
                                         ", found " + std::to_string(fields->width)};
    // Checked before the resize, so a width larger than the bytes left allocates nothing.
    const auto map = bytes.sub(map_at, fields->width);
    if (!map)
        return Stop{map_at, "the column map of " + which + " (" + std::to_string(fields->width) +
                                " bytes), " + bytes_found(bytes_left(bytes, map_at))};
    record.column_map.resize(static_cast<std::size_t>(fields->width));
    for (std::int16_t x = 0; x < fields->width; ++x)
        record.column_map[static_cast<std::size_t>(x)] = *map->u8(x);
    return std::nullopt;
}

struct Reading {
    std::optional<TdtContents> contents;
    Stop stop; // without contents
};

Reading read_without_textures(const ByteReader& bytes) {
    if (auto stop = measure_name_lists(bytes, 0))
        return {std::nullopt, *stop};
    TdtContents contents;
    read_name_lists(bytes, 0, contents);
    return {std::move(contents), {}};
}

// texture_count records, then the name lists. zov_pre counts the records it wrote, so
// a count that does not match them is a damaged file, not a reading to guess at.
Reading read_with_textures(const ByteReader& bytes) {
    const auto count = bytes.i32(0);
    // A missing count stops at 0. A count of 0 or below reads no records and keeps the section
    // with that count.
    if (!count)
        return {std::nullopt, {0, "texture_count (4 bytes), " + bytes_found(bytes_left(bytes, 0))}};
    TextureSection section;
    section.texture_count = *count;
    std::int64_t off = count_size;
    // There is no reserve for texture_count, which is not checked against the bytes; each record
    // is pushed only after it has fit.
    for (std::int64_t number = 1; number <= section.texture_count; ++number) {
        TextureRecord record;
        if (auto stop = read_record(bytes, off, number, record))
            return {std::nullopt, *stop};
        // The next record starts past the fixed fields and the map: at 4 + 16 = 20 after a mapless
        // first record, and a map of width 8 adds 8.
        off += record_fixed_size + static_cast<std::int64_t>(record.column_map.size());
        section.records.push_back(std::move(record));
    }
    // The lists must start right after the last record and fill the rest of the file exactly.
    if (auto stop = measure_name_lists(bytes, off))
        return {std::nullopt, *stop};
    TdtContents contents;
    contents.textures = std::move(section);
    read_name_lists(bytes, off, contents);
    return {std::move(contents), {}};
}

TdtReadResult result_of(Reading reading) {
    TdtReadResult result;
    if (reading.contents)
        result.contents = std::move(reading.contents);
    else
        result.error = describe(reading.stop);
    return result;
}

} // namespace

TdtReadResult read_tdt(std::span<const std::uint8_t> file, TextureReading reading) {
    const ByteReader bytes(file);
    if (reading == TextureReading::with_textures)
        return result_of(read_with_textures(bytes));
    if (reading == TextureReading::without_textures)
        return result_of(read_without_textures(bytes));
    // Under decide both readings always run, so each can report its own Stop if neither fits.
    Reading with = read_with_textures(bytes);
    Reading without = read_without_textures(bytes);
    if (with.contents && without.contents) {
        TdtReadResult result;
        // textures is set whenever the with-textures reading succeeds, so records can be counted
        // here.
        const std::size_t records = with.contents->textures->records.size();
        result.error = "the file reads both with a texture section (" + std::to_string(records) +
                       (records == 1 ? " record" : " records") + ") and without one";
        result.ambiguous = true;
        return result;
    }
    if (with.contents || without.contents)
        return result_of(with.contents ? std::move(with) : std::move(without));
    TdtReadResult result;
    result.error = "neither reading fits: with a texture section, " + describe(with.stop) +
                   "; without one, " + describe(without.stop);
    return result;
}

} // namespace zov
