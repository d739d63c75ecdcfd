// zov_tdt show FILE: the listing that zov_pre -p printed when it wrote FILE.
#pragma once

#include <string>
#include <vector>

namespace zov::tdt_tool {

// arguments: those after the word "show". Returns the exit status.
int run_show_command(const std::vector<std::string>& arguments);

} // namespace zov::tdt_tool
