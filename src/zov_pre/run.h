// A whole run, from the banner to the TDT file in place.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/console.h"

namespace zov {

// The exit status of a completed --strict run that printed a warning or error line.
inline constexpr int strict_failure_status = 3;

// Runs the program with arguments (arguments[0] being its name), printing on console
// and the option diagnostics on diagnostics, where the console also copies its warning
// and error lines when diagnostics is another file, and where a file that could not be
// opened or written says why; --help or --version only prints. Returns the exit
// status: 0 for a completed run, 1 after a fatal error, whose line is then the last one
// printed, or when the console could not write (said on diagnostics), 3 with --strict
// for a completed run that printed a warning or error line.
int run_program(const std::vector<std::string>& arguments, Console& console,
                std::FILE* diagnostics);

} // namespace zov
