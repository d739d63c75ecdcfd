#include "base/lump_name.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zov {

LumpName make_lump_name(std::string_view text) {
    LumpName name{};
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), name.size()), name.begin());
    return name;
}

bool lump_names_match(const LumpName& a, const LumpName& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] & 0xDF) != (b[i] & 0xDF))
            return false;
    }
    return true;
}

std::uint64_t lump_name_key(const LumpName& name) {
    if constexpr (std::endian::native == std::endian::little) {
        // Byte i lands at bits 8i as the loop below puts it: one load for all eight.
        std::uint64_t key;
        std::memcpy(&key, name.data(), sizeof key);
        return key & 0xDFDFDFDFDFDFDFDFull;
    } else {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < name.size(); ++i)
            key |= static_cast<std::uint64_t>(name[i] & 0xDF) << (8 * i);
        return key;
    }
}

std::string printable_lump_name(const LumpName& name) {
    std::string text;
    for (std::uint8_t byte : name) {
        if (byte == 0)
            break;
        text += (byte >= 0x20 && byte < 0x7F) ? static_cast<char>(byte) : '?';
    }
    return text;
}

} // namespace zov
