// zov_tdt explain's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zov::tdt_tool {

inline constexpr char explain_usage[] =
    "usage: zov_tdt explain [-i CONFIGURATION] [--json] (--all | TEXTURE...)\n";

struct ExplainOptions {
    std::optional<std::string> configuration;
    bool json = false;
    bool all = false;
    std::vector<std::string> names;
};

// Options and names in any order; -i takes the rest of its argument or the next one;
// "--" makes every later argument a name. Returns an empty string, or what is wrong.
std::string parse_explain_options(const std::vector<std::string>& arguments,
                                  ExplainOptions& options);

} // namespace zov::tdt_tool
