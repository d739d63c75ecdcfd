/*
 * Tells whether read contents could have come from a run and, if they could, rebuilds the file and
 * its listing by passing them through the writers a run calls, in run order. The tests compare
 * those bytes and lines with what was read.
 */
#include "tdt/tdt_replay.h"

#include "base/console.h"
#include "tdt/tdt_writers.h"

namespace zov {

using tdt_layout::ListSection;

std::optional<std::string> why_not_replayable(const TdtContents& contents) {
    if (contents.textures) {
        for (const TextureRecord& record : contents.textures->records) {
            // write_texture_record writes nothing for a patch_count of 0 or less, so such a record
            // would vanish on replay.
            if (record.fields.patch_count <= 0)
                return "the texture record at offset " + std::to_string(record.offset) +
                       " has a patch_count of " + std::to_string(record.fields.patch_count) +
                       ", which no run writes or lists";
        }
    }
    const NameList& flats = contents.list(ListSection::flats);
    for (std::size_t i = 0; i < flats.names.size(); ++i) {
        // The flats writer keeps only the names before the first one starting with a 0 byte, so
        // such a name and every name after it would be lost.
        if (tdt_layout::ends_flat_list(flats.names[i]))
            return "the flat name at offset " +
                   std::to_string(flats.offset + tdt_layout::count_size +
                                  tdt_layout::name_size * static_cast<std::int64_t>(i)) +
                   " begins with a 0 byte, which ends a flat list: no run writes or lists it";
    }
    return std::nullopt;
}

Replay replay_through_writers(const TdtContents& contents) {
    Console console;
    TdtStream tdt;
    const TdtOutput out{tdt, &console};
    print_listing_header(out);
    if (contents.textures) {
        // The stored count is written back as it is, even when it differs from the number of
        // records that follow.
        write_texture_count(out, contents.textures->texture_count);
        for (const TextureRecord& record : contents.textures->records) {
            const TextureRecordFields& f = record.fields;
            write_texture_record(out, f.name, f.width, f.height, f.patch_count, f.transparent,
                                 record.column_map);
        }
    }
    // All flats go in as the first list with an empty second; the section's count is their sum, so
    // the IWAD and PWAD split need not be known.
    write_flats_section(out, contents.list(ListSection::flats).names, {});
    write_painful_and_grid_sections(out, contents.list(ListSection::painful_flats).names,
                                    contents.list(ListSection::grid_flats).names);
    write_64k_lumps_section(out, contents.list(ListSection::lumps_64k).names);
    write_colormaps_section(out, contents.list(ListSection::colormaps).names);
    return {console.captured(), tdt.buffered()};
}

} // namespace zov
