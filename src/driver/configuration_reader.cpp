/*
 * Reads the configuration text into RunSettings: IWAD, PWAD and TDT paths come from key lines, and
 * two flat-name lists come from lines under the [PAIN] and [64x64] headers. parse_configuration
 * cuts the text at its first 0x1A byte, clears the configured fields, and splits the rest at line
 * feeds. It hands each line to a Reader in pieces of at most 127 characters, each cut at its first
 * NUL. The Reader carries the current section from line to line. read_configuration loads the
 * whole file and passes it on.
 */
#include "driver/configuration_reader.h"

#include <array>
#include <cstdio>
#include <string>

#include "zov/fatal_error.h"

namespace zov {

namespace {

// A line longer than this is read as pieces of this many characters, each a line of its own.
constexpr std::size_t piece_length = 127;
// Flat names longer than this draw a warning in add_flat.
constexpr std::size_t flat_name_length = 8;
constexpr char end_of_text = 0x1A;

// A line that is neither a key nor a header is dropped while the section is none, that is, before
// the first header.
enum class Section { none, painful, grid };

struct Key {
    std::string_view name;
    std::string RunSettings::*path;
};

// These keys are compared case-sensitively with the start of each piece, in this order. The member
// pointer names the RunSettings field each key fills.
constexpr std::array<Key, 3> keys{{{"IWAD_FILE", &RunSettings::iwad_path},
                                   {"PWAD_FILE", &RunSettings::pwad_path},
                                   {"TDT_FILE", &RunSettings::tdt_path}}};

bool is_value_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Reader {
    std::string_view file;
    RunSettings& settings;
    Console& console;
    Section section = Section::none;
    std::size_t line_number = 0;

    std::string where() const { return std::string(file) + " line " + std::to_string(line_number); }

    // Only the key's own characters are compared: anything may stand between the key
    // and its "=". The value follows the "=" and any whitespace, up to the line's end.
    void set_path(const Key& key, std::string_view line) {
        // The search starts past the key, so "IWAD_FILENAME = x" still finds its "=" and sets
        // iwad_path to "x".
        const auto equals = line.find('=', key.name.size());
        if (equals == std::string_view::npos) {
            console.warning(where() + ": " + std::string(key.name) +
                            " has no \"=\" and is ignored");
            return;
        }
        std::size_t start = equals + 1;
        while (start < line.size() && is_value_space(line[start]))
            ++start;
        // Trailing blanks stay in the path: "TDT_FILE = out.tdt  " gives "out.tdt  ".
        settings.*key.path = std::string(line.substr(start));
    }

    void add_flat(std::vector<LumpName>& flats, std::string_view line) {
        if (line.size() > flat_name_length)
            console.warning(where() + ": the flat name \"" + std::string(line) +
                            "\" is longer than 8 characters; its first 8 are kept");
        flats.push_back(make_lump_name(line));
    }

    void handle(std::string_view line) {
        if (line.empty() || line[0] == ':')
            return;
        // Keys are tried before headers and sections, so a key line inside [PAIN] sets its path
        // and adds no flat.
        for (const Key& key : keys) {
            if (line.starts_with(key.name)) {
                set_path(key, line);
                return;
            }
        }
        if (line == "[PAIN]")
            section = Section::painful;
        else if (line == "[64x64]")
            section = Section::grid;
        else if (section == Section::painful)
            add_flat(settings.painful_flats, line);
        else if (section == Section::grid)
            add_flat(settings.grid_flats, line);
    }
};

} // namespace

void parse_configuration(std::string_view text, std::string_view file, RunSettings& settings,
                         Console& console) {
    // find returns npos when there is no 0x1A byte, and substr(0, npos) then keeps the whole text.
    text = text.substr(0, text.find(end_of_text));
    // Clearing first makes a second read replace an earlier one rather than add to it.
    settings.painful_flats.clear();
    settings.grid_flats.clear();
    settings.iwad_path.clear();
    settings.pwad_path.clear();
    settings.tdt_path.clear();

    Reader reader{file, settings, console};
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // A carriage return before the line feed belongs to the line end.
        if (newline != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        ++reader.line_number;
        // A 300-character line gives pieces of 127, 127 and 46 characters, each handled as its own
        // line under the same line number. An empty line runs once with an empty piece, which
        // handle skips.
        do {
            // A piece is text: a NUL byte ends it.
            const std::string_view piece = line.substr(0, piece_length);
            reader.handle(piece.substr(0, piece.find('\0')));
            // std::min keeps the position within the line, since substr throws for a position past
            // the size.
            line = line.substr(std::min(piece_length, line.size()));
        } while (!line.empty());
    }
}

void require_iwad_path(const RunSettings& settings) {
    if (settings.iwad_path.empty())
        fail("No IWAD is specified.  Check your *.ini file");
}

void read_configuration(RunState& state) {
    RunSettings& settings = state.settings;
    const std::string name =
        settings.alternate_configuration ? settings.configuration_path : std::string("zov.ini");
    std::FILE* file = open_or_exit(name);
    std::string text;
    // Reading goes on in 4096-byte chunks until fread returns 0, at end of file or on an error.
    std::array<char, 4096> chunk;
    std::size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
        text.append(chunk.data(), got);
    std::fclose(file);
    parse_configuration(text, name, settings, state.console);
}

} // namespace zov
