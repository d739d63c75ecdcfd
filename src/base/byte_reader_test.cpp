#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace zov {
namespace {

TEST(ByteReader, ReadsLittleEndianSignedValues) {
    const std::vector<std::uint8_t> bytes{0xFE, 0xFF, 0x01, 0x00, 0x00, 0x80};
    const ByteReader reader(bytes);
    EXPECT_EQ(reader.i16(0), -2);
    EXPECT_EQ(reader.i32(2), -2147483647); // 01 00 00 80
    EXPECT_EQ(reader.u8(5), 0x80);
    // Several at once read as i32 reads each, and only when all are there.
    const std::vector<std::uint8_t> table{0x01, 0x00, 0x00, 0x80, 0xFE, 0xFF, 0xFF, 0xFF, 0x07};
    const ByteReader whole(table);
    std::vector<std::int32_t> values(2, 5);
    EXPECT_TRUE(whole.i32s(0, values));
    EXPECT_EQ(values, (std::vector<std::int32_t>{*whole.i32(0), -2}));
    EXPECT_FALSE(whole.i32s(2, values));
    EXPECT_FALSE(whole.i32s(-1, values));
    EXPECT_EQ(values, (std::vector<std::int32_t>{*whole.i32(0), -2})); // untouched
    EXPECT_TRUE(whole.i32s(9, std::span<std::int32_t>()));
}

TEST(ByteReader, ReportsBytesThatAreNotThere) {
    const std::vector<std::uint8_t> bytes(10, 0);
    const ByteReader reader(bytes);
    EXPECT_TRUE(reader.i32(6).has_value());
    EXPECT_FALSE(reader.i32(7).has_value());
    EXPECT_FALSE(reader.u8(-1).has_value());
    EXPECT_FALSE(reader.name(3).has_value());
    EXPECT_TRUE(reader.sub(10, 0).has_value());
    EXPECT_FALSE(reader.sub(11, 0).has_value());
    // A view is all its bytes or none.
    EXPECT_EQ(reader.view<4>(6).data(), bytes.data() + 6);
    EXPECT_EQ(reader.view<4>(6).size(), 4u);
    EXPECT_TRUE(reader.view<4>(7).empty());
    EXPECT_TRUE(reader.view<4>(-1).empty());
    EXPECT_TRUE(reader.view<11>(0).empty());
    // A copy is all its bytes or none: a refused one leaves the target as it was.
    std::array<std::uint8_t, 4> copied{9, 9, 9, 9};
    EXPECT_FALSE(reader.copy_bytes(7, copied));
    EXPECT_FALSE(reader.copy_bytes(-1, copied));
    EXPECT_EQ(copied, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
    EXPECT_TRUE(reader.copy_bytes(6, copied));
    EXPECT_EQ(copied, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // Sizes that would wrap a naive off + n test.
    EXPECT_FALSE(reader.has(4, std::numeric_limits<std::int64_t>::max()));
    EXPECT_FALSE(reader.has(std::numeric_limits<std::int64_t>::max(), 1));
    EXPECT_FALSE(reader.has(2, -1));
}

// The fixed-size check used by the reads agrees with the general one everywhere,
// negative and huge offsets and readers too short for any read included.
TEST(ByteReader, FixedSizeCheckAgreesWithTheGeneralOne) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    for (std::size_t size : {0u, 1u, 3u, 8u, 10u}) {
        const std::vector<std::uint8_t> bytes(size, 0);
        const ByteReader reader(bytes);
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

// A chain of heads: each head's second byte says how far the next one is. The walk stops
// where step says, or at a head not wholly there, and says where it stopped.
TEST(ByteReader, WalksChainsOfTwoByteHeads) {
    const std::vector<std::uint8_t> bytes{1, 2, 0, 0, 1, 1, 0, 9, 1};
    const ByteReader reader(bytes);
    std::vector<unsigned> seen;
    auto follow = [&](const ByteReader& from, std::int64_t off) {
        seen.clear();
        return from.walk_heads(off, [&](unsigned first, unsigned second) {
            seen.push_back(first * 16 + second);
            if (first == 9)
                return std::int64_t{-1};
            off += second + 2;
            return off;
        });
    };
    EXPECT_EQ(follow(reader, 0), 7); // 0 -> 4 -> 7, where step stops
    EXPECT_EQ(seen, (std::vector<unsigned>{0x12, 0x11, 0x91}));
    EXPECT_EQ(follow(reader, 2), 7); // 2 -> 4 -> 7
    EXPECT_EQ(seen, (std::vector<unsigned>{0x00, 0x11, 0x91}));
    EXPECT_EQ(follow(reader, 8), 8); // one byte left: no whole head
    EXPECT_TRUE(seen.empty());
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (std::int64_t off : {std::int64_t{-1}, std::int64_t{9}, lowest}) {
        EXPECT_EQ(follow(reader, off), off);
        EXPECT_TRUE(seen.empty());
    }
    EXPECT_EQ(follow(reader.sub(0, 1).value(), 0), 0);
    EXPECT_TRUE(seen.empty());
}

} // namespace
} // namespace zov
