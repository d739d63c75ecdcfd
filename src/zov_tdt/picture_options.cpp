#include "zov_tdt/picture_options.h"

#include <cstdio>
#include <string_view>

namespace zov::tdt_tool {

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
        if (safe) {
            file += static_cast<char>(byte);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            file += escaped;
        }
    }
    return file + ".png";
}

} // namespace zov::tdt_tool
