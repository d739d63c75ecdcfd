#include "zov_tdt/explain_options.h"

#include "zov_tdt/texture_sources.h"

namespace zov::tdt_tool {

std::string parse_explain_options(const std::vector<std::string>& arguments,
                                  ExplainOptions& options) {
    bool names_only = false;
    for (std::size_t a = 0; a < arguments.size(); ++a) {
        const std::string& argument = arguments[a];
        if (names_only || argument.size() < 2 || argument[0] != '-') {
            options.names.push_back(argument);
        } else if (argument == "--") {
            names_only = true;
        } else if (argument == "--all") {
            options.all = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument.starts_with("-i")) {
            if (argument.size() > 2)
                options.configuration = argument.substr(2);
            else if (a + 1 < arguments.size())
                options.configuration = arguments[++a];
            else
                return "option -i needs a value";
        } else {
            return "unknown option " + argument;
        }
    }
    return texture_choice_problem(options.all, options.names);
}

} // namespace zov::tdt_tool
