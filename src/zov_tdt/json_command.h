// zov_tdt json FILE: the whole file as JSON.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tdt/tdt_reader.h"

namespace zov::tdt_tool {

// The contents as one JSON object: "textures" (null without a texture section, else
// its texture_count and records), then the five name lists by their section names.
// A name is the string of its bytes up to the first NUL, with "name_bytes" (all 8)
// beside it where other bytes follow that NUL: see json_text.h. The text is plain
// ASCII and says exactly which bytes the file holds.
std::string tdt_json(const TdtContents& contents);

// The same text, handed to write a piece at a time.
void write_tdt_json(const TdtContents& contents,
                    const std::function<void(std::string_view)>& write);

// arguments: those after the word "json". Returns the exit status.
int run_json_command(const std::vector<std::string>& arguments);

} // namespace zov::tdt_tool
