// zov_tdt picture in a build made without libstb-dev: the command is known, but it has
// nothing to write PNG files with.
#include <cstdio>

#include "zov_tdt/command_output.h"
#include "zov_tdt/picture_command.h"

namespace zov::tdt_tool {

int run_picture_command(const std::vector<std::string>& /*arguments*/) {
    std::fputs("zov_tdt picture: this zov_tdt was built without pictures; install libstb-dev "
               "(Debian: apt-get install libstb-dev) and build it again\n",
               stderr);
    return exit_trouble;
}

} // namespace zov::tdt_tool
