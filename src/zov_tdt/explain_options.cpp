/*
 * Parses explain's command line: the options shared with the other texture commands through
 * parse_texture_options, plus a --json flag that sets options.json.
 */
#include "zov_tdt/explain_options.h"

namespace zov::tdt_tool {

std::string parse_explain_options(const std::vector<std::string>& arguments,
                                  ExplainOptions& options) {
    const CommandOption own[] = {
        {"--json", false, [&](const std::string&) { options.json = true; }}};
    return parse_texture_options(arguments, options, own);
}

} // namespace zov::tdt_tool
