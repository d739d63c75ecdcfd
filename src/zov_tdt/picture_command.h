// zov_tdt picture: PNG pictures of the textures as zov_pre composes them.
#pragma once

#include <string>
#include <vector>

namespace zov::tdt_tool {

// Runs "zov_tdt picture" with the arguments that follow the word picture:
// [-i CONFIGURATION] [-o FOLDER] [--columns] (--all | TEXTURE...). Prints one line per
// picture written and a warning for each texture that gets none. Returns the exit
// status: 0 when every requested picture was written, 1 when one was not or the run
// ended early, 2 when the command line is wrong. A build without libstb-dev has the
// one of picture_unavailable.cpp instead: one line on standard error, and status 2.
int run_picture_command(const std::vector<std::string>& arguments);

} // namespace zov::tdt_tool
