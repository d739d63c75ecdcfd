/*
 * Routes the tool's output: print_out and finish_output write standard output and keep the first
 * write error in a file-level variable, report writes one-line messages to standard error, and
 * display_name turns raw lump-name bytes into printable text. finish_output has to run after the
 * last print_out for its result to cover everything written.
 */
#include "zov_tdt/command_output.h"

#include <cerrno>
#include <cstdio>

namespace zov::tdt_tool {

namespace {
// The first error in writing standard output, or 0.
int output_error = 0;

void note_output_error() {
    if (output_error == 0)
        output_error = errno != 0 ? errno : EIO;
}
} // namespace

void print_out(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        note_output_error();
}

bool finish_output() {
    errno = 0;
    if (std::fflush(stdout) != 0)
        note_output_error();
    // A broken pipe still counts as success.
    return output_error == 0 || output_error == EPIPE;
}

void report(std::string_view line) {
    std::fprintf(stderr, "zov_tdt: %.*s\n", static_cast<int>(line.size()), line.data());
}

std::string display_name(const LumpName& name) {
    std::string shown;
    for (const std::uint8_t byte : lump_name_without_trailing_nuls(name)) {
        if (byte == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            shown += static_cast<char>(byte);
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        }
    }
    return shown;
}

} // namespace zov::tdt_tool
