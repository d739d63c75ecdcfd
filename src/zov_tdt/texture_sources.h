// What zov_tdt's texture commands (picture, explain) read, as zov_pre reads it: the
// configuration, the IWAD and the PWAD indexed with their patches decoded, and the
// texture WAD's TEXTURE1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/console.h"
#include "inputs/settings.h"
#include "inputs/wad_set.h"

namespace zov::tdt_tool {

// What is wrong with a texture command's choice of textures: --all and names together,
// or neither. Empty when nothing is.
std::string texture_choice_problem(bool all, const std::vector<std::string>& names);

// Runs body, which reads the WADs and prints on console, and returns its exit status;
// a failure that ends the run prints its line there instead, and gives exit_finding.
int run_on_wads(Console& console, const std::function<int()>& body);

// Reads the configuration (the file configuration names, else zov.ini) into settings,
// opens and indexes its WADs into wads and sources, and returns a copy of the texture
// WAD's TEXTURE1 (a copy: the patches are read through the same file's buffer). Says
// what it finds wrong on console as zov_pre does; without TEXTURE1 returns nothing, its
// error line printed. Ends the run (FatalError) as zov_pre would.
std::optional<std::vector<std::uint8_t>>
open_texture_sources(const std::optional<std::string>& configuration, RunSettings& settings,
                     WadSet& wads, OpenWads& sources, Console& console);

// Ends the run when a WAD was cut short while it was read (what was made of it since
// holds zeros for what it lost) or was rewritten (what was made of it may mix both
// versions).
void require_sources_intact(const OpenWads& sources);

// The first of the listed definitions of texture1 whose name matches requested as the
// lump index compares names. A name longer than 8 bytes matches none.
std::optional<std::int32_t> find_texture_definition(const ByteReader& texture1, std::int32_t listed,
                                                    const std::string& requested);

// Where a found patch's lump is: the WAD whose index holds its node, and its entry.
struct PatchLump {
    OpenWad* wad = nullptr;
    bool in_pwad = false;
    const DirectoryEntry* entry = nullptr;
};
PatchLump locate_patch(WadSet& wads, OpenWads& sources, const LumpNode& patch);

} // namespace zov::tdt_tool
