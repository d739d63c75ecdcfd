// What the zov_tdt commands share: their arguments, loading a TDT file, and output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tdt/tdt_reader.h"

namespace zov::tdt_tool {

// Exit statuses, as diff(1) has them.
inline constexpr int exit_same = 0;
inline constexpr int exit_different = 1;
inline constexpr int exit_trouble = 2;

struct CommandArguments {
    TextureReading reading = TextureReading::decide;
    std::vector<std::string> files;
};

// The files and --textures / --no-textures of a command that takes file_count files.
// Anything else prints one line on standard error and gives nothing.
std::optional<CommandArguments> parse_command_arguments(const std::vector<std::string>& arguments,
                                                        std::string_view command,
                                                        std::size_t file_count);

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

// Writes text to standard output as it is.
void print_out(std::string_view text);
// Flushes standard output. False when some of it could not be written, unless only
// because a pipe's reader stopped reading (zov_tdt show FILE | head).
bool finish_output();
// "zov_tdt: <line>" on standard error.
void report(std::string_view line);

// A name for people: trailing NULs dropped, other bytes outside printable ASCII and
// the backslash written as \xNN and \\.
std::string display_name(const LumpName& name);

} // namespace zov::tdt_tool
