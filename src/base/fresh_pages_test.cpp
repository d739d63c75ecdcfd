#include "base/fresh_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zov {

namespace {

// The pages are mapped whole, so memory around the range shares its first and last
// pages: none of it may change, inside the range or beside it.
TEST(MapPagesForWriting, LeavesEveryByteAsItWas) {
    std::vector<std::uint8_t> memory(5 * 4096 + 123);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::vector<std::uint8_t> before = memory;
    map_pages_for_writing(memory.data() + 100, 3 * 4096 + 17);
    map_pages_for_writing(memory.data() + 1, 0);
    map_pages_for_writing(memory.data(), memory.size());
    EXPECT_EQ(memory, before);
}

} // namespace

} // namespace zov
