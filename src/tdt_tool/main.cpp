// zov_tdt: tools for TDT files and the textures they describe.
#include <cstdio>
#include <string>
#include <vector>

#include "tdt_tool/picture_command.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // On Windows, stdout is switched to binary so that the bytes written are not altered by
    // newline translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::vector<std::string> arguments(argv, argv + argc);
    // Everything after "picture" goes to that command. Any other call prints the usage to stderr
    // and exits with 2.
    if (arguments.size() >= 2 && arguments[1] == "picture")
        return zov::run_picture_command({arguments.begin() + 2, arguments.end()});
    std::fputs("usage: zov_tdt picture [-i CONFIGURATION] [-o FOLDER] [--columns] "
               "(--all | TEXTURE...)\n",
               stderr);
    return 2;
}
