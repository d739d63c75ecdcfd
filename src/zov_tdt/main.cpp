// zov_tdt: reads back the TDT file that zov_pre writes: shows, prints as JSON,
// compares and checks it; and draws and explains the textures as zov_pre composes them.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/version.h"
#include "zov_tdt/check_command.h"
#include "zov_tdt/diff_command.h"
#include "zov_tdt/explain_command.h"
#include "zov_tdt/json_command.h"
#include "zov_tdt/picture_command.h"
#include "zov_tdt/show_command.h"
#include "zov_tdt/tdt_input.h"

namespace {

using namespace zov::tdt_tool;

// Printed unchanged to standard output by --help, with exit status 0; its exit-status paragraph
// describes the codes the commands return.
constexpr std::string_view help_text =
    "Usage: zov_tdt COMMAND [--textures | --no-textures] FILE...\n"
    "       zov_tdt picture|explain [-i INI] [OPTION...] (--all | TEXTURE...)\n"
    "       zov_tdt --help | --version\n"
    "Reads back a TDT file that zov_pre wrote; draws and explains its textures.\n"
    "\n"
    "Commands:\n"
    "  show FILE    print the listing that zov_pre -p printed when it wrote FILE\n"
    "  json FILE    print FILE whole as JSON\n"
    "  diff A B     print what changed from A to B, by texture and by list\n"
    "  check FILE   print each broken rule, or a line of counts (not with --quiet)\n"
    "  picture      write TEXTURE.png as zov_pre composes it from the WADs that\n"
    "               zov.ini (or -i INI) names, into the current folder (or -o\n"
    "               FOLDER); --columns marks the shared columns in rows below it\n"
    "  explain      say why each texture's record is what it is (--json: as JSON)\n"
    "\n"
    "Options:\n"
    "  --textures     read FILE as holding a texture section\n"
    "  --no-textures  read FILE as holding none\n"
    "Without them the reading that ends exactly at the end of the file is taken.\n"
    "\n"
    "Exit status: 0 done; 1 diff: the files differ, check: a rule is broken, picture:\n"
    "one was not drawn, explain: a name is not defined; 2 trouble: a wrong command\n"
    "line, a file that can't be read, or that reads both ways or neither way.\n"
    "The manual: man zov_tdt (zov_tdt.txt beside zov_tdt.exe on Windows).\n";

// A command word paired with the function that runs it; that function receives only the arguments
// after the word and returns the exit status.
struct Command {
    std::string_view word;
    int (*run)(const std::vector<std::string>& arguments);
};

// The one table of commands: the word after zov_tdt names the command. A new command
// is dispatched by adding its line here, and its line to help_text.
constexpr Command commands[] = {
    {"show", run_show_command},       {"json", run_json_command},
    {"diff", run_diff_command},       {"check", run_check_command},
    {"picture", run_picture_command}, {"explain", run_explain_command},
};

// Only the first argument chooses what happens. An empty argument list is reported and returns
// exit_trouble.
int dispatch(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        report("no command given; see zov_tdt --help");
        return exit_trouble;
    }
    const std::string& word = arguments[0];
    // --help and --version are checked before the table, and only as the first word: in "zov_tdt
    // show --help", the "--help" goes to show's own parser.
    if (word == "--help") {
        print_out(help_text);
        return exit_done;
    }
    if (word == "--version") {
        print_out(std::string("zov_tdt ") + zov::program_version + " (package " +
                  zov::package_version + ")\n");
        return exit_done;
    }
    // The command word is dropped, so "json a.tdt" calls run_json_command with {"a.tdt"}.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // An exact, case-sensitive match against each table entry in turn.
    for (const Command& command : commands) {
        if (word == command.word)
            return command.run(rest);
    }
    report("unknown command " + word + "; see zov_tdt --help");
    return exit_trouble;
}

} // namespace

int main(int argc, char** argv) {
    zov::prepare_standard_streams();
    // The program name is skipped; when argc is 0 the range is empty, and dispatch reports that no
    // command was given.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = dispatch(arguments);
    // What was printed is the command's product: output not written whole is trouble.
    if (!finish_output()) {
        // A failed write replaces whatever status the command returned, even exit_done.
        report("can't write standard output; check the disk or the file it goes to");
        return exit_trouble;
    }
    // Output was written whole, so the command's own status stands.
    return status;
}
