/*
 * Tests the byte reader's little-endian signed reads and its bounds checks. The bounds cases
 * include offsets and sizes at the int64 extremes, where a plain off + n would overflow. The
 * templated fixed-size has is compared against has(off, n) over every combination of small reader
 * sizes and offsets.
 */
#include "zov/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace zov {
namespace {

TEST(ByteReader, ReadsLittleEndianSignedValues) {
    const std::vector<std::uint8_t> bytes{0xFE, 0xFF, 0x01, 0x00, 0x00, 0x80};
    const ByteReader reader(bytes);
    // FE FF read low byte first is 0xFFFE, which is -2 when signed.
    EXPECT_EQ(reader.i16(0), -2);
    // The word is 0x80000001, which is -2^31 + 1 as a signed value.
    EXPECT_EQ(reader.i32(2), -2147483647); // 01 00 00 80
    EXPECT_EQ(reader.u8(5), 0x80);
}

TEST(ByteReader, ReportsBytesThatAreNotThere) {
    const std::vector<std::uint8_t> bytes(10, 0);
    const ByteReader reader(bytes);
    // A 4-byte read at 6 ends at byte 10, exactly the size, so it fits; at 7 it would need a byte
    // that is not there.
    EXPECT_TRUE(reader.i32(6).has_value());
    EXPECT_FALSE(reader.i32(7).has_value());
    EXPECT_FALSE(reader.u8(-1).has_value());
    EXPECT_FALSE(reader.name(3).has_value());
    // An empty slice starting at the end is inside the bytes; starting one past the end it is not.
    EXPECT_TRUE(reader.sub(10, 0).has_value());
    EXPECT_FALSE(reader.sub(11, 0).has_value());
    // Sizes that would wrap a naive off + n test.
    EXPECT_FALSE(reader.has(4, std::numeric_limits<std::int64_t>::max()));
    EXPECT_FALSE(reader.has(std::numeric_limits<std::int64_t>::max(), 1));
    // A negative length is refused rather than taken as empty.
    EXPECT_FALSE(reader.has(2, -1));
}

// The fixed-size check used by the reads agrees with the general one everywhere,
// negative and huge offsets and readers too short for any read included.
TEST(ByteReader, FixedSizeCheckAgreesWithTheGeneralOne) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // Sizes 0, 1 and 3 are shorter than some or all of the read widths, so every width gets a
    // false case.
    for (std::size_t size : {0u, 1u, 3u, 8u, 10u}) {
        const std::vector<std::uint8_t> bytes(size, 0);
        const ByteReader reader(bytes);
        // These offsets sit at both int64 extremes, where adding the width would overflow.
        std::vector<std::int64_t> offsets{lowest, lowest + 1, highest - 1, highest};
        for (std::int64_t off = -10; off <= 12; ++off)
            offsets.push_back(off);
        for (std::int64_t off : offsets) {
            EXPECT_EQ(reader.has<1>(off), reader.has(off, 1)) << size << " " << off;
            EXPECT_EQ(reader.has<2>(off), reader.has(off, 2)) << size << " " << off;
            EXPECT_EQ(reader.has<4>(off), reader.has(off, 4)) << size << " " << off;
            EXPECT_EQ(reader.has<8>(off), reader.has(off, 8)) << size << " " << off;
        }
    }
}

} // namespace
} // namespace zov
