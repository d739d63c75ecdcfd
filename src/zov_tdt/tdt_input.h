// What the zov_tdt commands take in: their arguments, and a TDT file loaded and taken
// apart. What they give out is in command_output.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tdt/tdt_reader.h"
#include "zov_tdt/command_output.h"

namespace zov::tdt_tool {

struct CommandArguments {
    TextureReading reading = TextureReading::decide;
    std::vector<std::string> files;
    bool quiet = false; // --quiet, for a command that takes it
};

// The files and --textures / --no-textures of a command that takes file_count files,
// and --quiet when takes_quiet. Anything else prints one line on standard error and
// gives nothing.
std::optional<CommandArguments> parse_command_arguments(const std::vector<std::string>& arguments,
                                                        std::string_view command,
                                                        std::size_t file_count,
                                                        bool takes_quiet = false);

struct LoadedTdt {
    std::optional<TdtContents> contents;
    std::vector<std::uint8_t> bytes;
    // Without contents: "<path>: <what went wrong>", one line without newline.
    std::string error;
    // The file was read but no single reading fits it (as opposed to a file that can't
    // be opened or read, or one that reads both ways).
    bool layout_broken = false;
};

// Reads the file whole and takes it apart.
LoadedTdt load_tdt(const std::string& path, TextureReading reading);

// As load_tdt, but a failure prints its line on standard error.
std::optional<TdtContents> load_tdt_or_report(const std::string& path, TextureReading reading);

} // namespace zov::tdt_tool
