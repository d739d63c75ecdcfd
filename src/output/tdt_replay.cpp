/*
 * Decides whether parsed TDT contents can be reproduced byte for byte by the writers, and
 * reproduces them. why_not_replayable names the first record or flat that the writers would drop
 * or cut off. replay_through_writers drives the same writer calls as a run, in the same section
 * order, with listing on. It returns both the listing text and the TDT bytes they produce.
 */
#include "output/tdt_replay.h"

#include "output/console.h"
#include "output/tdt_writers.h"
#include "zov/run_state.h"

namespace zov {

using tdt_layout::ListSection;

std::optional<std::string> why_not_replayable(const TdtContents& contents) {
    if (contents.textures) {
        for (const TextureRecord& record : contents.textures->records) {
            // write_texture_record writes nothing for a patch_count of zero or less, so such a
            // record cannot come back out.
            if (record.fields.patch_count <= 0)
                return "the texture record at offset " + std::to_string(record.offset) +
                       " has a patch_count of " + std::to_string(record.fields.patch_count) +
                       ", which no run writes or lists";
        }
    }
    const NameList& flats = contents.list(ListSection::flats);
    for (std::size_t i = 0; i < flats.names.size(); ++i) {
        // listed_flats stops at the first name beginning with a 0 byte, so that name and every
        // flat after it would be lost. The reported offset is the section start plus the count
        // field plus i names, e.g. offset + count_size + 2 × name_size for i = 2.
        if (flats.names[i][0] == 0)
            return "the flat name at offset " +
                   std::to_string(flats.offset + tdt_layout::count_size +
                                  tdt_layout::name_size * static_cast<std::int64_t>(i)) +
                   " begins with a 0 byte, which ends a flat list: no run writes or lists it";
    }
    return std::nullopt;
}

Replay replay_through_writers(const TdtContents& contents) {
    // No FILE is given, so all printed text stays in captured().
    Console console;
    RunState state(console);
    state.settings.listing = true;
    print_listing_header(state);
    if (contents.textures) {
        // The stored texture count is written as read, not recounted from the records.
        write_texture_count(state, contents.textures->texture_count);
        for (const TextureRecord& record : contents.textures->records) {
            const TextureRecordFields& f = record.fields;
            write_texture_record(state, f.name, f.width, f.height, f.patch_count, f.transparent,
                                 record.column_map);
        }
    }
    // Every flat goes into the IWAD list. pwad_flats is not assigned here, and write_flats_section
    // writes both lists back to back.
    state.lists.iwad_flats = contents.list(ListSection::flats).names;
    state.settings.painful_flats = contents.list(ListSection::painful_flats).names;
    state.settings.grid_flats = contents.list(ListSection::grid_flats).names;
    state.lists.lumps_64k = contents.list(ListSection::lumps_64k).names;
    state.lists.colormaps = contents.list(ListSection::colormaps).names;
    write_flats_section(state);
    write_painful_and_grid_sections(state);
    write_64k_lumps_section(state);
    write_colormaps_section(state);
    return {console.captured(), state.tdt.buffered()};
}

} // namespace zov
