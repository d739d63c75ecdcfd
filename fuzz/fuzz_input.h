// How the fuzz targets read their input, shared with the test that replays what the
// fuzzers found. A program input is a whole run: it is cut into an IWAD and an optional
// PWAD, written beside a fixed configuration, and the program runs on them with -p and -i.
// An options input is a command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "zov_pre/run.h"

namespace zov::fuzz {

// The bytes before the first separator are the IWAD, those after it the PWAD. An
// input without a separator runs with no PWAD configured.
inline constexpr std::string_view pwad_separator = "ZOV_PWAD";

// Whether the last line of output is a fatal-error line, as it must be after status 1.
inline bool ends_with_fatal_line(std::string_view output) {
    if (output.ends_with('\n'))
        output.remove_suffix(1);
    const auto start = output.rfind('\n');
    return output.substr(start == std::string_view::npos ? 0 : start + 1)
        .starts_with("==    Error: ");
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Runs the program on input in directory, which holds the files of one run at a time,
// printing on console and the option diagnostics on diagnostics. Returns the exit status.
inline int run_on_input(const std::filesystem::path& directory, std::span<const std::uint8_t> input,
                        Console& console, std::FILE* diagnostics) {
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    const auto split = bytes.find(pwad_separator);
    const auto iwad = directory / "iwad.wad";
    const auto pwad = directory / "pwad.wad";
    const auto configuration = directory / "zov.ini";

    std::string text = "IWAD_FILE=" + iwad.string() + "\n";
    write_bytes(iwad, bytes.substr(0, split));
    if (split != std::string_view::npos) {
        write_bytes(pwad, bytes.substr(split + pwad_separator.size()));
        text += "PWAD_FILE=" + pwad.string() + "\n";
    }
    text += "TDT_FILE=" + (directory / "out.tdt").string() + "\n";
    text += "[PAIN]\nNUKAGE1\nLAVA1\n[64x64]\nFLOOR0_1\n";
    write_bytes(configuration, text);
    return run_program({"zov_pre", "-p", "-i", configuration.string()}, console, diagnostics);
}

// The arguments of a command line separated by NUL bytes, the first being the program's name.
inline std::vector<std::string> split_arguments(std::span<const std::uint8_t> input) {
    std::vector<std::string> arguments(1);
    for (std::uint8_t byte : input) {
        if (byte == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(byte);
    }
    return arguments;
}

} // namespace zov::fuzz
