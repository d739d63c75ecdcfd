#include "zov_tdt/picture_options.h"

#include <cstdio>
#include <string_view>

#include "zov_tdt/texture_sources.h"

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
    return texture_choice_problem(options.all, options.names);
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
