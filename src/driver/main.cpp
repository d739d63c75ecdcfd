// zov_pre: reads a configuration file, an IWAD and an optional PWAD, and writes the TDT file.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/run.h"
#include "output/console.h"
#include "output/tdt_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // The listing holds raw name bytes: no line-end translation.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    // A listing piped into a reader that stops early (zov_pre -p | head) must not end
    // the run before the TDT file is in place: the console takes EPIPE as the reader's
    // choice and drops the rest.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    zov::remove_temporary_tdt_file_on_signals();
    const std::vector<std::string> arguments(argv, argv + argc);
    zov::Console console(stdout);
    return zov::run_program(arguments, console, stderr);
}
