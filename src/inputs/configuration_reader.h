// The configuration file: IWAD_FILE, PWAD_FILE, TDT_FILE, and the [PAIN] and [64x64]
// flat lists.
#pragma once

#include <string_view>

#include "base/console.h"
#include "inputs/settings.h"

namespace zov {

// The configuration file read when none is named.
inline constexpr char default_configuration_path[] = "zov.ini";

// The configuration file the settings name: the one named with -i, else zov.ini in the
// current directory.
std::string configuration_path(const RunSettings& settings);

// Reads the configuration file into settings, its warnings on console. A file that
// can't be opened ends the run with "Can't open <name>", one larger than 64 MiB (a
// device that never ends included) with the size line.
void read_configuration(RunSettings& settings, Console& console);

// Ends the run with "No IWAD is specified.  Check your *.ini file" when the settings
// name no IWAD.
void require_iwad_path(const RunSettings& settings);

// Reads the configuration text; file names it in warnings. Lines are read whole; a
// UTF-8 byte order mark at the start is skipped.
void parse_configuration(std::string_view text, std::string_view file, RunSettings& settings,
                         Console& console);

} // namespace zov
