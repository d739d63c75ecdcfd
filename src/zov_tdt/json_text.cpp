#include "zov_tdt/json_text.h"

namespace zov::tdt_tool {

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

std::string json_name_members(const LumpName& name) {
    return "\"name\": " + json_string(name);
}

std::string json_list_name(const LumpName& name) {
    return json_string(name);
}

} // namespace zov::tdt_tool
