// zov_tdt explain: why a texture's record is what it is, in words or as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zov::tdt_tool {

// Runs "zov_tdt explain" with the arguments that follow the word explain:
// [-i CONFIGURATION] [--json] (--all | TEXTURE...). Reads the configuration and the
// WADs as picture does and, for each texture asked (TEXTURE1 order with --all), prints
// its placements with where each patch was found, its record as zov_pre writes it, and
// the reasons for it; with --json one JSON document instead, the diagnostics then going
// to standard error. One texture is held at a time. Returns the exit status: 0 when every
// texture asked was explained, 1 when a name is not defined or the run ended early, 2
// when the command line is wrong.
int run_explain_command(const std::vector<std::string>& arguments);

// n in decimal with a comma between thousands: 8192 as "8,192".
std::string with_thousands(std::int64_t n);

} // namespace zov::tdt_tool
