/*
 * Loads one TDT file, collects a line for each structural rule it breaks, and prints either those
 * lines, each prefixed by the path, or a one-line summary of what the file holds. broken_rules
 * passes each texture record through record_rules and then scans the flats list; check_summary
 * counts records and the names of each list section. run_check_command joins these to the shared
 * argument parser and loader and turns the outcome into an exit status: 0 when nothing is broken,
 * 1 for a broken rule or a layout that no reading fits, 2 for any other trouble.
 */
#include "zov_tdt/check_command.h"

#include <algorithm>

#include "zov_tdt/tdt_input.h"

namespace zov::tdt_tool {

namespace {

using tdt_layout::ListSection;

// The prefix that places a message in the file, as "texture <name> at offset <offset>", using the
// offset the reader stored with the record.
std::string where(const TextureRecord& record) {
    return "texture " + display_name(record.fields.name) + " at offset " +
           std::to_string(record.offset);
}

// Appends one line per rule the record breaks, so a single record can add up to three lines.
void record_rules(const TextureRecord& record, std::vector<std::string>& broken) {
    const TextureRecordFields& f = record.fields;
    if (f.patch_count < 1)
        broken.push_back(where(record) + ": patch_count is " + std::to_string(f.patch_count) +
                         "; it must be at least 1");
    if (f.transparent != 0 && f.transparent != 1)
        broken.push_back(where(record) + ": transparent is " + std::to_string(f.transparent) +
                         "; it must be 0 or 1");
    // Only the first byte above 1 is reported: the break stops the scan, so a map holding many
    // such bytes still adds one line.
    for (std::size_t x = 0; x < record.column_map.size(); ++x) {
        if (record.column_map[x] > 1) {
            broken.push_back(where(record) + ": column map byte " + std::to_string(x) + " is " +
                             std::to_string(record.column_map[x]) +
                             "; a column map holds only 0 and 1");
            break;
        }
    }
}

// "N what" for a list section.
std::string list_count(const TdtContents& contents, ListSection section, std::string_view what) {
    return std::to_string(contents.list(section).names.size()) + " " + std::string(what);
}

} // namespace

std::string check_summary(const std::string& path, const TdtContents& contents) {
    std::size_t textures = 0;
    std::size_t see_through = 0;
    std::size_t shared = 0;
    // With no texture section all three counts stay 0 and the summary reads "0 textures (0
    // see-through, 0 with shared columns)".
    if (contents.textures) {
        for (const TextureRecord& record : contents.textures->records) {
            ++textures;
            see_through += record.fields.transparent == 1 ? 1 : 0;
            const auto& map = record.column_map;
            // A record counts as having shared columns when any byte of its map is 1; an empty map
            // never counts.
            shared += std::find(map.begin(), map.end(), 1) != map.end() ? 1 : 0;
        }
    }
    return path + ": " + std::to_string(textures) + " textures (" + std::to_string(see_through) +
           " see-through, " + std::to_string(shared) + " with shared columns), " +
           list_count(contents, ListSection::flats, "flats") + ", " +
           list_count(contents, ListSection::painful_flats, "painful") + ", " +
           list_count(contents, ListSection::grid_flats, "on the grid") + ", " +
           list_count(contents, ListSection::lumps_64k, "64K lumps") + ", " +
           list_count(contents, ListSection::colormaps, "colormaps");
}

std::vector<std::string> broken_rules(const TdtContents& contents) {
    std::vector<std::string> broken;
    if (contents.textures) {
        for (const TextureRecord& record : contents.textures->records)
            record_rules(record, broken);
    }
    const NameList& flats = contents.list(ListSection::flats);
    for (std::size_t i = 0; i < flats.names.size(); ++i) {
        // Each such name gets its own line, unlike a column map, which stops at its first bad
        // byte.
        if (tdt_layout::ends_flat_list(flats.names[i])) {
            // The name's file position: the section's start, past its count field, plus one
            // name_size for each earlier name; the third name (i = 2) lies at flats.offset +
            // count_size + 2 * name_size.
            const std::int64_t offset = flats.offset + tdt_layout::count_size +
                                        tdt_layout::name_size * static_cast<std::int64_t>(i);
            broken.push_back("flat " + std::to_string(i) + " at offset " + std::to_string(offset) +
                             ": begins with a 0 byte, which ends a flat list");
        }
    }
    return broken;
}

int run_check_command(const std::vector<std::string>& arguments) {
    const auto parsed = parse_command_arguments(arguments, "check", 1, true);
    if (!parsed)
        return exit_trouble;
    const std::string& path = parsed->files[0];
    LoadedTdt loaded = load_tdt(path, parsed->reading);
    // Without contents, the two failures go to different streams with different statuses.
    if (!loaded.contents) {
        // A file that no reading fits breaks the rule that the counts match its length.
        if (loaded.layout_broken) {
            // A layout that no reading fits counts as a broken rule: its message goes to standard
            // output and the status is 1, as for any other finding.
            print_out(loaded.error + "\n");
            return exit_finding;
        }
        // Any other load failure is trouble: reported on standard error with status 2.
        report(loaded.error);
        return exit_trouble;
    }
    const std::vector<std::string> broken = broken_rules(*loaded.contents);
    std::string text;
    for (const std::string& line : broken)
        text += path + ": " + line + "\n";
    // The summary replaces the text only when nothing is broken, so a failing check never prints
    // it, and a passing check with --quiet prints nothing.
    if (broken.empty() && !parsed->quiet)
        text = check_summary(path, *loaded.contents) + "\n";
    print_out(text);
    return broken.empty() ? exit_done : exit_finding;
}

} // namespace zov::tdt_tool
