#include "inputs/configuration_reader.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal_error.h"

namespace zov {

namespace {

constexpr std::size_t flat_name_length = 8;
constexpr std::uintmax_t configuration_size_limit = std::uintmax_t{64} << 20;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

enum class Section { none, painful, grid };

struct Key {
    std::string_view name;
    std::string RunSettings::*path;
};

constexpr std::array<Key, 3> keys{{{"IWAD_FILE", &RunSettings::iwad_path},
                                   {"PWAD_FILE", &RunSettings::pwad_path},
                                   {"TDT_FILE", &RunSettings::tdt_path}}};

bool is_value_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// text less its leading blanks and tabs.
std::string_view without_leading_blanks(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && is_blank(text[start]))
        ++start;
    return text.substr(start);
}

// text less its leading and trailing blanks and tabs.
std::string_view trim_blanks(std::string_view text) {
    text = without_leading_blanks(text);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether text begins with prefix (in capitals), ASCII letters compared in either case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ascii_upper(text[i]) != prefix[i])
            return false;
    }
    return true;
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
        const auto equals = line.find('=', key.name.size());
        if (equals == std::string_view::npos) {
            console.warning(where() + ": " + std::string(key.name) +
                            " has no \"=\" and is ignored");
            return;
        }
        std::size_t start = equals + 1;
        while (start < line.size() && is_value_space(line[start]))
            ++start;
        settings.*key.path = std::string(line.substr(start));
    }

    void add_flat(std::vector<LumpName>& flats, std::string_view line) {
        if (line.size() > flat_name_length)
            console.warning(where() + ": the flat name \"" + std::string(line) +
                            "\" is longer than 8 characters; its first 8 are kept");
        flats.push_back(make_lump_name(line));
    }

    // One warning for a line that is read otherwise than it looks meant: a section
    // header or key in the wrong form, or a comment written as in other files.
    void warn_of_near_miss(std::string_view line) {
        const std::string_view trimmed = trim_blanks(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']' &&
            line != "[PAIN]" && line != "[64x64]") {
            console.warning(where() + ": this line is not read as a section: a section line is "
                                      "[PAIN] or [64x64], exactly so");
            return;
        }
        const std::string_view unindented = without_leading_blanks(line);
        for (const Key& key : keys) {
            if (starts_with_ignoring_case(unindented, key.name)) {
                console.warning(where() + ": this line is not read as a key: a key is written " +
                                "in capitals at the start of its line (" + std::string(key.name) +
                                ")");
                return;
            }
        }
        if (section != Section::none && (line.front() == ';' || line.front() == '#'))
            console.warning(where() + ": this line is read as a flat name: a comment line " +
                            "begins with \":\"");
    }

    void handle(std::string_view line) {
        if (line.empty() || line[0] == ':')
            return;
        for (const Key& key : keys) {
            if (line.starts_with(key.name)) {
                set_path(key, line);
                return;
            }
        }
        warn_of_near_miss(line);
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

// Splits the text into lines as it arrives, so that only the line being read is held,
// and that only up to its first NUL; nothing after the first Ctrl-Z is text.
class LineSplitter {
  public:
    explicit LineSplitter(Reader& reader) : reader_(reader) {}

    // Takes the next bytes of the text; each line they complete goes to the reader.
    void feed(std::string_view bytes) {
        look_for_utf16_mark(bytes);
        if (ended_)
            return;
        const auto end_of_text = bytes.find('\x1A');
        ended_ = end_of_text != std::string_view::npos;
        bytes = bytes.substr(0, end_of_text);
        while (!bytes.empty()) {
            const auto newline = bytes.find('\n');
            if (!cut_) {
                const std::string_view piece = bytes.substr(0, newline);
                const auto nul = piece.find('\0');
                line_.append(piece.substr(0, nul));
                cut_ = nul != std::string_view::npos;
            }
            if (newline == std::string_view::npos)
                return;
            end_line(true);
            bytes.remove_prefix(newline + 1);
        }
    }

    // The text after the last line feed is a line of its own.
    void finish() {
        if (!line_.empty() || cut_)
            end_line(false);
    }

  private:
    // Notepad's "Unicode" saves the file as UTF-16, whose NULs cut every line short:
    // said once, before any line is read. Only the file's first two bytes count.
    void look_for_utf16_mark(std::string_view bytes) {
        if (start_looked_at_)
            return;
        start_.append(bytes.substr(0, 2 - start_.size()));
        const bool may_be_mark = start_.empty() || start_[0] == '\xFF' || start_[0] == '\xFE';
        if (start_.size() < 2 && may_be_mark)
            return;
        start_looked_at_ = true;
        if (start_ == "\xFF\xFE" || start_ == "\xFE\xFF")
            reader_.console.warning(std::string(reader_.file) +
                                    " is UTF-16 text; save it as UTF-8 or ANSI text");
    }

    void end_line(bool by_line_feed) {
        // A carriage return before the line feed belongs to the line end.
        if (by_line_feed && !cut_ && line_.ends_with('\r'))
            line_.pop_back();
        ++reader_.line_number;
        std::string_view line = line_;
        // Windows editors begin a UTF-8 file with a byte order mark.
        if (reader_.line_number == 1 && line.starts_with(byte_order_mark))
            line.remove_prefix(byte_order_mark.size());
        reader_.handle(line);
        line_.clear();
        cut_ = false;
    }

    Reader& reader_;
    std::string line_;
    bool cut_ = false;   // a NUL ended the line's text
    bool ended_ = false; // a Ctrl-Z ended the text
    std::string start_;  // the file's first bytes, up to two, until they are looked at
    bool start_looked_at_ = false;
};

void clear_configured(RunSettings& settings) {
    settings.painful_flats.clear();
    settings.grid_flats.clear();
    settings.iwad_path.clear();
    settings.pwad_path.clear();
    settings.tdt_path.clear();
}

[[noreturn]] void fail_too_large(const std::string& name) {
    fail("The configuration file " + name +
         " is larger than 64 MiB; a configuration file is a short text file");
}

} // namespace

void parse_configuration(std::string_view text, std::string_view file, RunSettings& settings,
                         Console& console) {
    clear_configured(settings);
    Reader reader{file, settings, console};
    LineSplitter lines(reader);
    lines.feed(text);
    lines.finish();
}

void require_iwad_path(const RunSettings& settings) {
    if (settings.iwad_path.empty())
        fail("No IWAD is specified.  Check your *.ini file");
}

std::string configuration_path(const RunSettings& settings) {
    return settings.alternate_configuration ? settings.configuration_path
                                            : std::string(default_configuration_path);
}

void read_configuration(RunSettings& settings, Console& console) {
    const std::string name = configuration_path(settings);
    std::error_code error;
    if (std::filesystem::is_regular_file(name, error) &&
        std::filesystem::file_size(name, error) > configuration_size_limit && !error)
        fail_too_large(name);
    std::FILE* file = open_or_fail(name);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    clear_configured(settings);
    Reader reader{name, settings, console};
    LineSplitter lines(reader);
    // Read in chunks and counted, so that a device that never ends (/dev/zero) stops
    // at the limit without filling memory. The chunk is left unset: a configuration file
    // is a few hundred bytes, and setting 64 KB to zero would cost more than reading it.
    constexpr std::size_t chunk_size = 1 << 16;
    const auto chunk = std::make_unique_for_overwrite<char[]>(chunk_size);
    std::uintmax_t total = 0;
    std::size_t got;
    while ((got = std::fread(chunk.get(), 1, chunk_size, file)) > 0) {
        total += got;
        if (total > configuration_size_limit)
            fail_too_large(name);
        lines.feed(std::string_view(chunk.get(), got));
    }
    lines.finish();
}

} // namespace zov
