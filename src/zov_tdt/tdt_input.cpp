#include "zov_tdt/tdt_input.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace zov::tdt_tool {

namespace {

// Larger than any texture table of a real WAD; stops /dev/zero and the like from
// being read until memory runs out.
constexpr std::size_t largest_file = std::size_t{256} << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string usage_line(std::string_view command, std::size_t file_count, bool takes_quiet) {
    std::string line = "usage: zov_tdt " + std::string(command) + " [--textures | --no-textures]";
    if (takes_quiet)
        line += " [--quiet]";
    line += file_count == 1 ? " FILE" : " FILE_A FILE_B";
    return line;
}

} // namespace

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
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        // Checked before the bytes are kept, so an endless file takes no more memory.
        if (got > largest_file - loaded.bytes.size()) {
            loaded.error = path + ": larger than 256 MiB, which no TDT file is";
            loaded.bytes = {};
            return loaded;
        }
        loaded.bytes.insert(loaded.bytes.end(), buffer, buffer + got);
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
        loaded.layout_broken = !result.ambiguous;
        return loaded;
    }
    loaded.contents = std::move(result.contents);
    return loaded;
}

std::optional<TdtContents> load_tdt_or_report(const std::string& path, TextureReading reading) {
    LoadedTdt loaded = load_tdt(path, reading);
    if (!loaded.contents)
        report(loaded.error);
    return std::move(loaded.contents);
}

} // namespace zov::tdt_tool
