// zov_tdt explain's command line.
#pragma once

#include <string>
#include <vector>

#include "zov_tdt/texture_options.h"

namespace zov::tdt_tool {

inline constexpr char explain_usage[] =
    "usage: zov_tdt explain [-i CONFIGURATION] [--json] (--all | TEXTURE...)\n";

struct ExplainOptions : TextureChoice {
    bool json = false;
};

// -i, --all and the names as every texture command takes them, and --json. Returns an
// empty string, or what is wrong.
std::string parse_explain_options(const std::vector<std::string>& arguments,
                                  ExplainOptions& options);

} // namespace zov::tdt_tool
