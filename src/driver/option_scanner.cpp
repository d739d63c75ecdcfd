#include "driver/option_scanner.h"

namespace zov {

std::string program_name(std::string_view argument_zero) {
    const auto slash = argument_zero.rfind('/');
    return std::string(slash == std::string_view::npos ? argument_zero
                                                       : argument_zero.substr(slash + 1));
}

void scan_options(const std::vector<std::string>& arguments, RunSettings& settings,
                  std::string& diagnostics) {
    const std::string name = arguments.empty() ? "zov_pre" : program_name(arguments[0]);
    for (std::size_t a = 1; a < arguments.size(); ++a) {
        const std::string& argument = arguments[a];
        if (argument.size() < 2 || argument[0] != '-' || argument == "--")
            return;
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
                    diagnostics += name + ": option requires an argument -- i\n";
                    return;
                }
                settings.alternate_configuration = true;
                break;
            } else {
                diagnostics += name + ": illegal option -- " + letter + "\n";
            }
        }
    }
}

} // namespace zov
