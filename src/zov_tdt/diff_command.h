// zov_tdt diff A B: what changed from A to B, by texture name and by list.
#pragma once

#include <string>
#include <vector>

#include "tdt/tdt_reader.h"

namespace zov::tdt_tool {

// One line per change, in file order of the sections; none when the contents are the
// same. Textures are matched by name (a name defined twice: first with first).
std::vector<std::string> tdt_differences(const TdtContents& a, const TdtContents& b);

// arguments: those after the word "diff". Returns 0 when the files hold the same,
// 1 when they differ, 2 on trouble.
int run_diff_command(const std::vector<std::string>& arguments);

} // namespace zov::tdt_tool
