/*
 * Builds lump names from text and renders them for messages.
 */
#include "base/lump_name.h"

#include <algorithm>

namespace zov {

LumpName make_lump_name(std::string_view text) {
    LumpName name{};
    // "TEXTURE12" keeps only "TEXTURE1"; shorter text leaves the zero bytes as padding.
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), name.size()), name.begin());
    return name;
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
