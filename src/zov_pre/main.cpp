// zov_pre: reads a configuration file, an IWAD and an optional PWAD, and writes the TDT file.
#include <cstdio>
#include <string>
#include <vector>

#include "base/console.h"
#include "zov_pre/run.h"
#include "zov_pre/tdt_file.h"

int main(int argc, char** argv) {
    // A listing piped into a reader that stops early (zov_pre -p | head) must not end
    // the run before the TDT file is in place: the console drops the rest.
    zov::prepare_standard_streams();
    zov::prepare_signals_for_tdt_file();
    const std::vector<std::string> arguments(argv, argv + argc);
    zov::Console console(stdout);
    return zov::run_program(arguments, console, stderr);
}
