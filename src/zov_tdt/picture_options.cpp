#include "zov_tdt/picture_options.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace zov::tdt_tool {

namespace {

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
    const CommandOption own[] = {
        {"--columns", false, [&](const std::string&) { options.columns = true; }},
        {"-o", true, [&](const std::string& value) { options.folder = value; }},
    };
    return parse_texture_options(arguments, options, own);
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
