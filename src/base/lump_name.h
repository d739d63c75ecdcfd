// Lump names: exactly 8 bytes, NUL-padded when shorter, no terminator when 8 long.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace zov {

using LumpName = std::array<std::uint8_t, 8>;

// Makes a lump name from text: its first 8 bytes, NUL-padded.
LumpName make_lump_name(std::string_view text);

// The 8 bytes with bit 0x20 of each cleared, as one number: two names match under
// lump_names_match exactly when their keys are equal. Inline: the lump index takes one
// for every directory entry and every lookup.
inline std::uint64_t lump_name_key(const LumpName& name) {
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

// Index comparison: all 8 bytes take part, each compared with bit 0x20 cleared,
// so letter case does not matter and NUL matches space. Inline, as one compare of keys:
// a texture pass compares the names of consecutive placements.
inline bool lump_names_match(const LumpName& a, const LumpName& b) {
    return lump_name_key(a) == lump_name_key(b);
}

// The name's bytes less its trailing NULs (a NUL followed by other bytes stays).
inline std::span<const std::uint8_t> lump_name_without_trailing_nuls(const LumpName& name) {
    std::size_t length = name.size();
    while (length > 0 && name[length - 1] == 0)
        --length;
    return std::span<const std::uint8_t>(name.data(), length);
}

// The name up to its first NUL, for messages; bytes outside printable ASCII show as '?'.
std::string printable_lump_name(const LumpName& name);

} // namespace zov
