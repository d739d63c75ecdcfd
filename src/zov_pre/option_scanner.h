// The command line: -p and -i path, scanned as POSIX getopt scans "pi:".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inputs/settings.h"

namespace zov {

// The name the program was called by, less everything up to its last '/' (on Windows
// also '\\', and less a final ".exe").
std::string program_name(std::string_view argument_zero);

// What the command line asks for before any option is scanned.
enum class Request { run, help, version };

// help for the first "--help", "-h" or "-?" (on Windows also "/?"), version for the
// first "--version", among the arguments before any "--" (also where -i would take it
// as its path), else run.
Request find_request(const std::vector<std::string>& arguments);

// Removes every "--strict" that stands before any "--" from arguments, so that the
// option scanner never sees it; returns whether there was one.
bool take_strict_option(std::vector<std::string>& arguments);

// Sets the listing flag (-p) and the configuration path (-i). Scanning stops at the
// first argument that is not an option, at "-", or after "--". An unknown letter or
// -i without its path appends getopt's diagnostic line (without its newline) to
// diagnostics. When no -i was
// scanned, the first argument left unscanned names the configuration file as -i would.
// Each further argument left unscanned appends a line saying it is ignored, and when
// any line was appended the usage line ends them. The run goes on in every case.
// arguments[0] is the program's name.
void scan_options(const std::vector<std::string>& arguments, RunSettings& settings,
                  std::vector<std::string>& diagnostics);

// "usage: NAME [-p] [[-i] configuration-file]", without its newline.
std::string usage_line(std::string_view name);

} // namespace zov
