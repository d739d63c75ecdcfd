/*
 * Prints the listing that the writers give for one TDT file: it takes exactly one file name, loads
 * and takes the file apart, refuses a file that can't be replayed, and prints the replay's listing
 * only when the replayed bytes equal the file's own.
 */
#include "zov_tdt/show_command.h"

#include "tdt/tdt_replay.h"
#include "zov_tdt/tdt_input.h"

namespace zov::tdt_tool {

int run_show_command(const std::vector<std::string>& arguments) {
    const auto parsed = parse_command_arguments(arguments, "show", 1);
    if (!parsed)
        return exit_trouble;
    const std::string& path = parsed->files[0];
    LoadedTdt loaded = load_tdt(path, parsed->reading);
    if (!loaded.contents) {
        report(loaded.error);
        return exit_trouble;
    }
    // Checked before replaying, so a file the writers can't handle gets a reason and a pointer to
    // zov_tdt check.
    if (const auto why = why_not_replayable(*loaded.contents)) {
        report(path + ": " + *why + "; see zov_tdt check");
        return exit_trouble;
    }
    const Replay replay = replay_through_writers(*loaded.contents);
    // The writers give back every byte of the file, or the listing is not its own.
    if (replay.bytes != loaded.bytes) {
        report(path + ": the writers do not give this file back byte for byte; please report it");
        return exit_trouble;
    }
    print_out(replay.listing);
    return exit_done;
}

} // namespace zov::tdt_tool
