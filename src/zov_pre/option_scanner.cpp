/*
 * Turns the command line into a request and RunSettings. take_strict_option must run before
 * scan_options: it removes every --strict before "--", which the getopt-style scan would otherwise
 * read as a bundle of single-letter options. scan_options then takes the first leftover argument
 * as the configuration path when -i was not given. It reports the remaining arguments and appends
 * a usage line whenever it added a diagnostic.
 */
#include "zov_pre/option_scanner.h"

#include "base/version.h"

namespace zov {

// Keeps what follows the last slash: "/usr/bin/zov_pre" gives "zov_pre". On Windows, ".EXE" or
// ".exe" is dropped because OR-ing each byte with 0x20 lowers letters and leaves '.' alone, so
// "C:\tools\ZOV_PRE.EXE" gives "ZOV_PRE". A bare ".exe" is kept.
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

namespace {
bool asks_for_help(const std::string& argument) {
#ifdef _WIN32
    if (argument == "/?")
        return true;
#endif
    return argument == "--help" || argument == "-h" || argument == "-?";
}
} // namespace

// Index 0 is skipped as the program name. The first help or version word wins, so "--version -h"
// asks for the version; nothing after "--" counts.
Request find_request(const std::vector<std::string>& arguments) {
    for (std::size_t a = 1; a < arguments.size() && arguments[a] != "--"; ++a) {
        if (asks_for_help(arguments[a]))
            return Request::help;
        if (arguments[a] == "--version")
            return Request::version;
    }
    return Request::run;
}

bool take_strict_option(std::vector<std::string>& arguments) {
    bool strict = false;
    for (std::size_t a = 1; a < arguments.size() && arguments[a] != "--";) {
        if (arguments[a] == "--strict") {
            // a stays put after erasing, so two --strict in a row are both removed.
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(a));
            strict = true;
        } else {
            ++a;
        }
    }
    return strict;
}

std::string usage_line(std::string_view name) {
    return "usage: " + std::string(name) + " [-p] [[-i] configuration-file]";
}

namespace {

// getopt's scan of "pi:". Returns the index of the first argument it leaves unscanned.
std::size_t scan_option_arguments(const std::vector<std::string>& arguments, RunSettings& settings,
                                  std::vector<std::string>& diagnostics, const std::string& name) {
    std::size_t a = 1;
    for (; a < arguments.size(); ++a) {
        const std::string& argument = arguments[a];
        if (argument == "--")
            return a + 1;
        // A lone "-" or any argument not starting with '-' ends option scanning, as in getopt.
        if (argument.size() < 2 || argument[0] != '-')
            return a;
        // Letters bundle: "-pi" sets listing and then takes the next argument as the path, while
        // "-pifoo.ini" takes foo.ini. Unknown letters are reported and scanning goes on.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const char letter = argument[at];
            if (letter == 'p') {
                settings.listing = true;
            } else if (letter == 'i') {
                // The path is the rest of this argument, or else the whole next one.
                if (at + 1 < argument.size()) {
                    settings.configuration_path = argument.substr(at + 1);
                } else if (a + 1 < arguments.size()) {
                    settings.configuration_path = arguments[++a];
                } else {
                    diagnostics.push_back(name + ": option requires an argument -- i");
                    // Returning the end leaves no arguments to report as ignored.
                    return arguments.size();
                }
                settings.alternate_configuration = true;
                break;
            } else {
                diagnostics.push_back(name + ": illegal option -- " + letter);
            }
        }
    }
    return a;
}

} // namespace

void scan_options(const std::vector<std::string>& arguments, RunSettings& settings,
                  std::vector<std::string>& diagnostics) {
    const std::string name = arguments.empty() ? default_program_name : program_name(arguments[0]);
    // diagnostics may already hold lines, so the usage line depends only on what this call adds.
    const std::size_t before = diagnostics.size();
    std::size_t a = scan_option_arguments(arguments, settings, diagnostics, name);
    // Without -i the first argument after the options names the configuration file:
    // a file dropped on the program, or typed as `zov_pre my.ini`.
    if (!settings.alternate_configuration && a < arguments.size()) {
        // With -i, even the first leftover is reported: "-i a.ini b.ini" reads a.ini and reports
        // b.ini.
        settings.configuration_path = arguments[a++];
        settings.alternate_configuration = true;
    }
    for (; a < arguments.size(); ++a)
        diagnostics.push_back(name + ": argument \"" + arguments[a] +
                              "\" is ignored: only one configuration file is read");
    if (diagnostics.size() > before)
        diagnostics.push_back(usage_line(name));
}

} // namespace zov
