// A whole run, from the banner to the TDT file in place.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/console.h"

namespace zov {

// Runs the program with arguments (arguments[0] being its name), printing on console
// and the option diagnostics on diagnostics; --help or --version only prints. Returns
// the exit status: 0 for a completed run, 1 after a fatal error, whose line is then the
// last one printed, or when the console could not write (said on diagnostics).
int run_program(const std::vector<std::string>& arguments, Console& console,
                std::FILE* diagnostics);

} // namespace zov
