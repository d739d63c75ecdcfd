#include "zov_tdt/json_text.h"

namespace zov::tdt_tool {

namespace {

constexpr char hex[] = "0123456789abcdef";

// Appends byte as \u00XX.
void append_escaped(std::string& text, std::uint8_t byte) {
    text += "\\u00";
    text += hex[byte >> 4];
    text += hex[byte & 15];
}

} // namespace

std::string json_name(const LumpName& name) {
    std::string text = "\"";
    for (const std::uint8_t byte : name) {
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7f) {
            text += static_cast<char>(byte);
        } else {
            append_escaped(text, byte);
        }
    }
    return text + "\"";
}

std::string json_name_member(const LumpName& name) {
    return "\"name\": " + json_name(name);
}

std::string json_column_digits(std::span<const std::uint8_t> map) {
    std::string digits = "\"";
    for (const std::uint8_t b : map)
        digits += static_cast<char>('0' + b);
    return digits + "\"";
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            append_escaped(out, byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace zov::tdt_tool
