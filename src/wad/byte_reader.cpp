/*
 * Reads little-endian integers and 8-byte lump names at signed 64-bit offsets from a byte view.
 * Each read first asks has whether the whole field lies inside the bytes. When it does not, the
 * read returns an empty optional, so an offset taken from a file can never index past the view.
 */
#include "zov/byte_reader.h"

namespace zov {

std::optional<std::uint8_t> ByteReader::u8(std::int64_t off) const {
    if (!has(off, 1))
        return std::nullopt;
    return bytes_[static_cast<std::size_t>(off)];
}

// The bytes are promoted to int, joined low byte first, then narrowed: FE FF gives 0xFFFE, which
// becomes -2 as int16_t.
std::optional<std::int16_t> ByteReader::i16(std::int64_t off) const {
    if (!has(off, 2))
        return std::nullopt;
    const auto at = static_cast<std::size_t>(off);
    return static_cast<std::int16_t>(bytes_[at] | (bytes_[at + 1] << 8));
}

// The word is assembled in uint32_t so the top byte's shift never reaches the sign bit of an int;
// only the final cast makes it signed.
std::optional<std::int32_t> ByteReader::i32(std::int64_t off) const {
    if (!has(off, 4))
        return std::nullopt;
    const auto at = static_cast<std::size_t>(off);
    const std::uint32_t value = static_cast<std::uint32_t>(bytes_[at]) |
                                static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
                                static_cast<std::uint32_t>(bytes_[at + 2]) << 16 |
                                static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    return static_cast<std::int32_t>(value);
}

// All 8 bytes are copied as stored, NULs and whatever follows them included.
std::optional<LumpName> ByteReader::name(std::int64_t off) const {
    if (!has(off, 8))
        return std::nullopt;
    LumpName name{};
    for (std::size_t i = 0; i < name.size(); ++i)
        name[i] = bytes_[static_cast<std::size_t>(off) + i];
    return name;
}

// The length n is checked together with off, so a zero-length slice at the very end is allowed.
std::optional<ByteReader> ByteReader::sub(std::int64_t off, std::int64_t n) const {
    if (!has(off, n))
        return std::nullopt;
    return ByteReader(bytes_.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(n)));
}

} // namespace zov
