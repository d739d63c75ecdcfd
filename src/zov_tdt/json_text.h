// Names as JSON text, for the commands that print JSON: every command takes its names
// from here, so that they read alike everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/lump_name.h"

namespace zov::tdt_tool {

// bytes as a JSON string, quotes included: printable ASCII as it is (with '"' and '\'
// escaped), every other byte as \u00XX, so the text is plain ASCII and says exactly
// which bytes stand there.
std::string json_string(std::span<const std::uint8_t> bytes);

// The members that give a name inside a JSON object: "name": the string of its 8 bytes.
std::string json_name_members(const LumpName& name);

// A name as an element of a list: the string of its 8 bytes.
std::string json_list_name(const LumpName& name);

} // namespace zov::tdt_tool
