// Names as JSON text, for the commands that print JSON.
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

// True when bytes other than NUL follow the name's first NUL: its text up to that NUL
// does not say all it holds.
bool has_bytes_after_nul(const LumpName& name);

// The members that give a name inside a JSON object: "name": its bytes up to the first
// NUL, and, when has_bytes_after_nul, "name_bytes": all 8 bytes.
std::string json_name_members(const LumpName& name);

// A column map as JSON: a string of digits, one a column, when it holds only 0 and 1
// bytes; else an array of its byte values, so that nothing is lost.
std::string json_column_map(std::span<const std::uint8_t> map);

// A name as an element of a list: the string of its bytes up to the first NUL, or,
// when has_bytes_after_nul, an object of its json_name_members.
std::string json_list_name(const LumpName& name);

} // namespace zov::tdt_tool
