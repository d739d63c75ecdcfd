#include "zov_tdt/json_text.h"

#include <algorithm>

namespace zov::tdt_tool {

namespace {

// The name's bytes before its first NUL.
std::span<const std::uint8_t> before_first_nul(const LumpName& name) {
    // find gives end when there is no NUL, so a name that fills all 8 bytes is kept whole.
    const auto nul = std::find(name.begin(), name.end(), std::uint8_t{0});
    return std::span<const std::uint8_t>(name.begin(), nul);
}

} // namespace

std::string json_string(std::span<const std::uint8_t> bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "\"";
    for (const std::uint8_t byte : bytes) {
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7f) {
            text += static_cast<char>(byte);
        } else {
            text += "\\u00";
            text += hex[byte >> 4];
            text += hex[byte & 15];
        }
    }
    return text + "\"";
}

// Only the bytes after the kept prefix are examined: A, B, NUL, C, then four NULs gives kept 2 and
// finds C, so the result is true; NULs alone after the cut give false.
bool has_bytes_after_nul(const LumpName& name) {
    const std::size_t kept = before_first_nul(name).size();
    return std::any_of(name.begin() + static_cast<std::ptrdiff_t>(kept), name.end(),
                       [](std::uint8_t byte) { return byte != 0; });
}

std::string json_name_members(const LumpName& name) {
    std::string text = "\"name\": " + json_string(before_first_nul(name));
    if (has_bytes_after_nul(name))
        text += ", \"name_bytes\": " + json_string(name);
    return text;
}

std::string json_list_name(const LumpName& name) {
    // A name that hides nothing stays a bare string, which keeps ordinary lists compact.
    if (has_bytes_after_nul(name))
        return "{" + json_name_members(name) + "}";
    return json_string(before_first_nul(name));
}

std::string json_column_map(std::span<const std::uint8_t> map) {
    // Every entry 0 or 1 gives digits: {1,0,1} becomes "101". A single 2 switches to an array,
    // [1,0,2]. An empty map passes all_of and gives "".
    if (std::all_of(map.begin(), map.end(), [](std::uint8_t b) { return b <= 1; })) {
        std::string digits = "\"";
        for (const std::uint8_t b : map)
            digits += static_cast<char>('0' + b);
        return digits + "\"";
    }
    std::string values = "[";
    for (std::size_t x = 0; x < map.size(); ++x)
        values += (x == 0 ? "" : ",") + std::to_string(map[x]);
    return values + "]";
}

} // namespace zov::tdt_tool
