/*
 * Turns the argument list into the listing flag and an alternate configuration path. It writes
 * getopt-style diagnostic lines into a string for the caller to print, and program_name supplies
 * the name those lines begin with.
 */
#include "driver/option_scanner.h"

namespace zov {

std::string program_name(std::string_view argument_zero) {
#ifdef _WIN32
    // Windows hands over the full path of the .exe, with either kind of slash.
    const auto slash = argument_zero.find_last_of("/\\");
#else
    const auto slash = argument_zero.rfind('/');
#endif
    std::string_view name =
        slash == std::string_view::npos ? argument_zero : argument_zero.substr(slash + 1);
#ifdef _WIN32
    constexpr std::string_view extension = ".exe";
    if (name.size() > extension.size()) {
        const std::string_view tail = name.substr(name.size() - extension.size());
        bool same = true;
        for (std::size_t i = 0; i < extension.size(); ++i)
            same = same && (tail[i] | 0x20) == extension[i];
        if (same)
            name.remove_suffix(extension.size());
    }
#endif
    return std::string(name);
}

void scan_options(const std::vector<std::string>& arguments, RunSettings& settings,
                  std::string& diagnostics) {
    const std::string name = arguments.empty() ? "zov_pre" : program_name(arguments[0]);
    for (std::size_t a = 1; a < arguments.size(); ++a) {
        const std::string& argument = arguments[a];
        // A lone "-" fails the size test, so it ends scanning like any non-option.
        if (argument.size() < 2 || argument[0] != '-' || argument == "--")
            return;
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const char letter = argument[at];
            if (letter == 'p') {
                settings.listing = true;
            } else if (letter == 'i') {
                // The path is the rest of this argument, or else the whole next one.
                if (at + 1 < argument.size()) {
                    // "-ifoo.ini" gives "foo.ini", while "-pi foo.ini" sets the listing flag and
                    // then takes the next argument.
                    settings.configuration_path = argument.substr(at + 1);
                } else if (a + 1 < arguments.size()) {
                    settings.configuration_path = arguments[++a];
                } else {
                    diagnostics += name + ": option requires an argument -- i\n";
                    return;
                }
                settings.alternate_configuration = true;
                // The rest of this argument was the path, so no letters remain to scan in it.
                break;
            } else {
                // Scanning goes on with the next letter of the same argument.
                diagnostics += name + ": illegal option -- " + letter + "\n";
            }
        }
    }
}

} // namespace zov
