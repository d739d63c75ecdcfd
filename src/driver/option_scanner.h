// The command line: -p and -i path, scanned as POSIX getopt scans "pi:".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zov/run_state.h"

namespace zov {

// The name the program was called by, less everything up to its last '/' (on Windows
// also '\\', and less a final ".exe").
std::string program_name(std::string_view argument_zero);

// Sets the listing flag (-p) and the configuration path (-i). Scanning stops at the
// first argument that is not an option, at "-", or after "--"; the rest is ignored.
// An unknown letter or -i without its path appends getopt's diagnostic line to
// diagnostics and the run goes on. arguments[0] is the program's name.
void scan_options(const std::vector<std::string>& arguments, RunSettings& settings,
                  std::string& diagnostics);

} // namespace zov
