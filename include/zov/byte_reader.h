// The one way file bytes are read: every read says whether the bytes were there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "zov/lump_name.h"

namespace zov {

class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }

    // True when n bytes start at off. Written so that off + n cannot wrap.
    bool has(std::int64_t off, std::int64_t n) const {
        const auto size = static_cast<std::int64_t>(bytes_.size());
        return off >= 0 && n >= 0 && off <= size && n <= size - off;
    }

    std::optional<std::uint8_t> u8(std::int64_t off) const;
    std::optional<std::int16_t> i16(std::int64_t off) const;
    std::optional<std::int32_t> i32(std::int64_t off) const;
    std::optional<LumpName> name(std::int64_t off) const;

    // The n bytes at off, or nothing when they are not all there.
    std::optional<ByteReader> sub(std::int64_t off, std::int64_t n) const;

  private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace zov
