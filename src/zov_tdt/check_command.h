// zov_tdt check FILE: the structural rules of the format.
#pragma once

#include <string>
#include <vector>

#include "tdt/tdt_reader.h"

namespace zov::tdt_tool {

// One line per broken rule, none when all hold: every record's patch_count is at
// least 1 and its transparent 0 or 1, every column map holds only 0 and 1, and no
// flat name begins with a 0 byte (that ends a flat list). A column map stands in the
// file exactly when patch_count > 1 and the counts fit the file's length: the
// reading itself holds the file to those.
std::vector<std::string> broken_rules(const TdtContents& contents);

// The line printed when every rule holds, without its newline: "PATH: N textures
// (N see-through, N with shared columns), N flats, N painful, N on the grid, N 64K
// lumps, N colormaps", counting the records (transparent 1; a column map holding a 1)
// and the names of each list.
std::string check_summary(const std::string& path, const TdtContents& contents);

// arguments: those after the word "check"; --quiet leaves out the summary line.
// Returns 0 when every rule holds, 1 when
// one is broken (a file that no reading fits included), 2 on trouble.
int run_check_command(const std::vector<std::string>& arguments);

} // namespace zov::tdt_tool
