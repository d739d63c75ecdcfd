// How zov_tdt's JSON writes text: lump names and other strings. Every command that
// writes JSON takes its names from here, so that they read alike everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/lump_name.h"

namespace zov::tdt_tool {

// A lump name as a JSON string of its 8 bytes, every byte outside printable ASCII
// written as \u00XX (NULs included): plain ASCII that says exactly which bytes it holds.
std::string json_name(const LumpName& name);

// The member that names a record or a patch: "name": json_name(name).
std::string json_name_member(const LumpName& name);

// A column map of 0 and 1 bytes as a string of digits, one a column.
std::string json_column_digits(std::span<const std::uint8_t> map);

// Text (a path, a message) as a JSON string: quote, backslash and control bytes
// escaped, other bytes as they are.
std::string json_string(std::string_view text);

} // namespace zov::tdt_tool
