// One 16-byte entry of a WAD directory.
#pragma once

#include <cstdint>

#include "base/lump_name.h"

namespace zov {

struct DirectoryEntry {
    std::int32_t offset = 0; // file position of the lump's data
    std::int32_t size = 0;   // bytes; 0 for markers
    LumpName name{};
};

} // namespace zov
