// What the zov_tdt commands give out: their exit statuses, standard output, the
// one-line reports on standard error, and names shown to people.
#pragma once

#include <string>
#include <string_view>

#include "base/lump_name.h"

namespace zov::tdt_tool {

// Exit statuses of every command, as diff(1) has them: 0 done (diff: the same; check:
// every rule holds; picture: all drawn), 1 a finding (diff: the files differ; check: a
// rule is broken; picture: one was not drawn), 2 trouble (a wrong command line, a file
// that can't be read).
inline constexpr int exit_done = 0;
inline constexpr int exit_finding = 1;
inline constexpr int exit_trouble = 2;

// Writes text to standard output as it is.
void print_out(std::string_view text);
// Flushes standard output. False when some of it could not be written, unless only
// because a pipe's reader stopped reading (zov_tdt show FILE | head).
bool finish_output();
// "zov_tdt: <line>" on standard error.
void report(std::string_view line);

// A name for people: trailing NULs dropped, other bytes outside printable ASCII and
// the backslash written as \xNN and \\.
std::string display_name(const LumpName& name);

} // namespace zov::tdt_tool
