#include "base/scratch_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zov {
namespace {

TEST(ScratchBuffer, GrowsKeepingWhatWasWrittenOnlyWhenAsked) {
    ScratchBuffer<std::uint32_t> buffer;
    EXPECT_EQ(buffer.size(), 0u);
    buffer.make_room(3);
    ASSERT_GE(buffer.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        buffer[i] = 10 + i;
    buffer.grow_keeping(1000);
    ASSERT_GE(buffer.size(), 1000u);
    EXPECT_EQ(buffer[0], 10u);
    EXPECT_EQ(buffer[2], 12u);
    buffer[999] = 7;
    // Asking for no more than it holds changes nothing, the values included.
    const std::uint32_t* before = buffer.data();
    buffer.make_room(10);
    buffer.grow_keeping(1000);
    EXPECT_EQ(buffer.data(), before);
    EXPECT_EQ(buffer[999], 7u);
    // Growing at least doubles, as a vector does: a run of slightly larger sizes takes
    // few steps.
    const std::size_t size = buffer.size();
    buffer.make_room(size + 1);
    EXPECT_GE(buffer.size(), 2 * size);
}

} // namespace
} // namespace zov
