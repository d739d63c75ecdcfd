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
// Names are strings of their 8 bytes with every byte outside printable ASCII written
// as \u00XX, so the text is plain ASCII and says exactly which bytes the file holds.
std::string tdt_json(const TdtContents& contents);

// The same text, handed to write a piece at a time.
void write_tdt_json(const TdtContents& contents,
                    const std::function<void(std::string_view)>& write);

// arguments: those after the word "json". Returns the exit status.
int run_json_command(const std::vector<std::string>& arguments);

} // namespace zov::tdt_tool
