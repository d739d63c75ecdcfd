// The one way file bytes are read: every read says whether the bytes were there.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "base/lump_name.h"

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

    // has(off, N) for a fixed N, in fewer steps: the size check does not depend on off,
    // and a negative off reads as too large once unsigned.
    template <std::size_t N> bool has(std::int64_t off) const {
        return bytes_.size() >= N && static_cast<std::uint64_t>(off) <= bytes_.size() - N;
    }

    // Reads are inline: pictures are decoded a byte at a time.
    std::optional<std::uint8_t> u8(std::int64_t off) const {
        if (!has<1>(off))
            return std::nullopt;
        return at(off);
    }
    std::optional<std::int16_t> i16(std::int64_t off) const {
        if (!has<2>(off))
            return std::nullopt;
        return static_cast<std::int16_t>(at(off) | at(off + 1) << 8);
    }
    std::optional<std::int32_t> i32(std::int64_t off) const {
        if (!has<4>(off))
            return std::nullopt;
        const std::uint32_t value = static_cast<std::uint32_t>(at(off)) |
                                    static_cast<std::uint32_t>(at(off + 1)) << 8 |
                                    static_cast<std::uint32_t>(at(off + 2)) << 16 |
                                    static_cast<std::uint32_t>(at(off + 3)) << 24;
        return static_cast<std::int32_t>(value);
    }
    // N bytes at once, with one bounds check.
    template <std::size_t N>
    std::optional<std::array<std::uint8_t, N>> bytes(std::int64_t off) const {
        if (!has<N>(off))
            return std::nullopt;
        std::array<std::uint8_t, N> out;
        for (std::size_t i = 0; i < N; ++i)
            out[i] = at(off + static_cast<std::int64_t>(i));
        return out;
    }
    std::optional<LumpName> name(std::int64_t off) const {
        if (!has<8>(off))
            return std::nullopt;
        LumpName name{};
        for (std::size_t i = 0; i < name.size(); ++i)
            name[i] = at(off + static_cast<std::int64_t>(i));
        return name;
    }

    // out.size() values as i32 reads them, from off on, with one bounds check: false, and
    // nothing read, when they are not all there.
    bool i32s(std::int64_t off, std::span<std::int32_t> out) const {
        if (!has(off, 4 * static_cast<std::int64_t>(out.size())))
            return false;
        const std::uint8_t* from = bytes_.data() + off;
        if constexpr (std::endian::native == std::endian::little) {
            // The file's byte order: one copy (a picture's column table, read per picture).
            if (!out.empty())
                std::memcpy(out.data(), from, out.size_bytes());
        } else {
            for (std::int32_t& value : out) {
                value = static_cast<std::int32_t>(static_cast<std::uint32_t>(from[0]) |
                                                  static_cast<std::uint32_t>(from[1]) << 8 |
                                                  static_cast<std::uint32_t>(from[2]) << 16 |
                                                  static_cast<std::uint32_t>(from[3]) << 24);
                from += 4;
            }
        }
        return true;
    }

    // out.size() bytes from off on, copied with one bounds check: false, and nothing
    // copied, when they are not all there.
    bool copy_bytes(std::int64_t off, std::span<std::uint8_t> out) const {
        if (!has(off, static_cast<std::int64_t>(out.size())))
            return false;
        if (!out.empty())
            std::memcpy(out.data(), bytes_.data() + off, out.size());
        return true;
    }

    // Reads a chain of two-byte heads from off on, for formats whose records start with
    // two bytes that say where the next one is: step(first, second) returns the offset of
    // the next head, or a negative value to stop there. The walk stops too at the first
    // head not wholly in the bytes. Returns the offset of the head it stopped at. The one
    // bounds check per head is all a chain needs, which matters for picture posts.
    template <typename Step> std::int64_t walk_heads(std::int64_t off, Step&& step) const {
        const std::uint8_t* const data = bytes_.data();
        const std::size_t size = bytes_.size();
        if (size < 2)
            return off;
        while (static_cast<std::uint64_t>(off) <= size - 2) {
            const auto at = static_cast<std::size_t>(off);
            const std::int64_t next = step(data[at], data[at + 1]);
            if (next < 0)
                return off;
            off = next;
        }
        return off;
    }

    // Asks the processor to start fetching the byte at off, which need not be one of
    // these bytes (a picture's reader looks ahead into the lumps after it): nothing is
    // read, and an address outside the process's memory is ignored.
    void prefetch(std::int64_t off) const {
        __builtin_prefetch(reinterpret_cast<const void*>(
            reinterpret_cast<std::uintptr_t>(bytes_.data()) + static_cast<std::uintptr_t>(off)));
    }

    // The N bytes at off, or an empty span when they are not all there: one bounds check
    // for a reader that then reads bytes at offsets it knows lie below N.
    template <std::size_t N> std::span<const std::uint8_t> view(std::int64_t off) const {
        if (!has<N>(off))
            return {};
        return bytes_.subspan(static_cast<std::size_t>(off), N);
    }

    // The n bytes at off, or nothing when they are not all there.
    std::optional<ByteReader> sub(std::int64_t off, std::int64_t n) const {
        if (!has(off, n))
            return std::nullopt;
        return ByteReader(
            bytes_.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(n)));
    }

  private:
    // Only after has() said yes.
    std::uint8_t at(std::int64_t off) const { return bytes_[static_cast<std::size_t>(off)]; }

    std::span<const std::uint8_t> bytes_;
};

} // namespace zov
