/*
 * Reads the command lines of the zov_tdt commands that take TDT files, and loads those files.
 * load_tdt opens the file, refuses a regular file over the size limit at once, reads in 64 KiB
 * blocks while keeping under that limit, then hands the bytes to read_tdt; each failure leaves
 * bytes empty or as read and an error line. load_tdt_or_report wraps it for commands that only
 * need the contents.
 */
#include "zov_tdt/tdt_input.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "tdt/tdt_layout.h"

namespace zov::tdt_tool {

namespace {

// The limit as a size_t, so that it compares with byte counts and file sizes without casts.
constexpr auto largest_file = static_cast<std::size_t>(tdt_layout::largest_file_size);

std::string too_large(const std::string& path) {
    return path + ": larger than " + std::string(tdt_layout::largest_file_text) +
           ", which no TDT file is";
}

// A regular file's size tells at once; a device or pipe (/dev/zero) is read until it
// passes the limit.
bool is_too_large_to_read(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // file_size gives -1 on failure, which passes the limit, so error is tested last; a file whose
    // status or size can't be had is left to the read loop's limit.
    return std::filesystem::is_regular_file(status) &&
           std::filesystem::file_size(path, error) > largest_file && !error;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// For example ("show", 1, false) gives "usage: zov_tdt show [--textures | --no-textures] FILE".
std::string usage_line(std::string_view command, std::size_t file_count, bool takes_quiet) {
    std::string line = "usage: zov_tdt " + std::string(command) + " [--textures | --no-textures]";
    if (takes_quiet)
        line += " [--quiet]";
    line += file_count == 1 ? " FILE" : " FILE_A FILE_B";
    return line;
}

} // namespace

// Options may stand before or after the files until "--"; from then on every argument is a file
// name. --quiet where it isn't taken falls through to the unknown-option branch.
std::optional<CommandArguments> parse_command_arguments(const std::vector<std::string>& arguments,
                                                        std::string_view command,
                                                        std::size_t file_count, bool takes_quiet) {
    CommandArguments parsed;
    bool options_done = false;
    bool reading_named = false;
    for (const std::string& argument : arguments) {
        if (!options_done && (argument == "--textures" || argument == "--no-textures")) {
            const TextureReading reading = argument == "--textures"
                                               ? TextureReading::with_textures
                                               : TextureReading::without_textures;
            // Giving the same one twice is accepted; only the other one after it is refused.
            if (reading_named && reading != parsed.reading) {
                report("--textures and --no-textures exclude each other; give one of them");
                return std::nullopt;
            }
            parsed.reading = reading;
            reading_named = true;
        } else if (!options_done && takes_quiet && argument == "--quiet") {
            parsed.quiet = true;
        } else if (!options_done && argument == "--") {
            options_done = true;
        } else if (!options_done && argument.size() > 1 && argument[0] == '-') {
            report("unknown option " + argument + "; " +
                   usage_line(command, file_count, takes_quiet));
            return std::nullopt;
        } else {
            parsed.files.push_back(argument);
        }
    }
    // Too few or too many files print the bare usage line.
    if (parsed.files.size() != file_count) {
        report(usage_line(command, file_count, takes_quiet));
        return std::nullopt;
    }
    return parsed;
}

LoadedTdt load_tdt(const std::string& path, TextureReading reading) {
    LoadedTdt loaded;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        loaded.error = path + ": can't open it; check the path and its permissions";
        return loaded;
    }
    // Checked after opening, so a path that doesn't exist gets the open message, not a size one.
    if (is_too_large_to_read(path)) {
        loaded.error = too_large(path);
        return loaded;
    }
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        // Checked before the bytes are kept, so an endless file takes no more memory.
        if (got > largest_file - loaded.bytes.size()) {
            loaded.error = too_large(path);
            loaded.bytes = {};
            return loaded;
        }
        loaded.bytes.insert(loaded.bytes.end(), buffer, buffer + got);
        // A short block means end of file or an error; ferror below tells them apart.
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get())) {
        loaded.error = path + ": can't read it; check that it is a readable file";
        loaded.bytes.clear();
        return loaded;
    }
    TdtReadResult result = read_tdt(loaded.bytes, reading);
    if (!result.contents) {
        loaded.error = path + ": " + result.error;
        if (result.ambiguous)
            loaded.error += "; say which with --textures or --no-textures";
        // An ambiguous file is not broken: it reads both ways and only needs --textures or
        // --no-textures.
        loaded.layout_broken = !result.ambiguous;
        return loaded;
    }
    loaded.contents = std::move(result.contents);
    return loaded;
}

// Nothing comes back after the error line is printed.
std::optional<TdtContents> load_tdt_or_report(const std::string& path, TextureReading reading) {
    LoadedTdt loaded = load_tdt(path, reading);
    if (!loaded.contents)
        report(loaded.error);
    return std::move(loaded.contents);
}

} // namespace zov::tdt_tool
