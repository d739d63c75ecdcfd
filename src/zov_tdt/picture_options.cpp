#include "zov_tdt/picture_options.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace zov::tdt_tool {

namespace {

// The value of -i or -o: the rest of this argument, or the whole next one.
bool take_value(const std::vector<std::string>& arguments, std::size_t& a, std::string& value) {
    if (arguments[a].size() > 2) {
        value = arguments[a].substr(2);
        return true;
    }
    if (a + 1 >= arguments.size())
        return false;
    value = arguments[++a];
    return true;
}

std::string escaped_byte(std::uint8_t byte) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    return escaped;
}

// Whether Windows takes a file of this stem as a device: CON, PRN, AUX, NUL, COM1 to
// COM9 and LPT1 to LPT9 in any case, alone or before a dot.
bool names_a_windows_device(std::string_view stem) {
    std::string base(stem.substr(0, stem.find('.')));
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

std::string parse_picture_options(const std::vector<std::string>& arguments,
                                  PictureOptions& options) {
    bool names_only = false;
    for (std::size_t a = 0; a < arguments.size(); ++a) {
        const std::string& argument = arguments[a];
        std::string value;
        if (names_only || argument.size() < 2 || argument[0] != '-') {
            options.names.push_back(argument);
        } else if (argument == "--") {
            names_only = true;
        } else if (argument == "--all") {
            options.all = true;
        } else if (argument == "--columns") {
            options.columns = true;
        } else if (argument.starts_with("-i") || argument.starts_with("-o")) {
            if (!take_value(arguments, a, value))
                return "option " + argument.substr(0, 2) + " needs a value";
            if (argument[1] == 'i')
                options.configuration = value;
            else
                options.folder = value;
        } else {
            return "unknown option " + argument;
        }
    }
    if (options.all && !options.names.empty())
        return "--all and texture names exclude each other";
    if (!options.all && options.names.empty())
        return "name the textures, or give --all";
    return {};
}

std::string picture_file_name(const LumpName& name) {
    std::string file;
    for (const std::uint8_t byte : lump_name_without_trailing_nuls(name)) {
        const bool safe = byte > 0x20 && byte < 0x7F &&
                          std::string_view("/\\%:*?\"<>|").find(static_cast<char>(byte)) ==
                              std::string_view::npos;
        if (safe)
            file += static_cast<char>(byte);
        else
            file += escaped_byte(byte);
    }
    // Escaped on every system, so that a folder of pictures copies to Windows safely.
    if (names_a_windows_device(file))
        file = escaped_byte(static_cast<std::uint8_t>(file[0])) + file.substr(1);
    return file + ".png";
}

} // namespace zov::tdt_tool
