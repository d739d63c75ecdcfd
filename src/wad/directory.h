// The directory of a WAD, and the lump index built from it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "wad/directory_entry.h"
#include "wad/lump_index.h"
#include "wad/wad_file.h"

namespace zov {

struct Directory {
    std::vector<DirectoryEntry> entries;

    // The index of the earliest entry whose name, up to its first NUL, equals name
    // exactly (case-sensitive), or -1.
    std::int32_t find_lump(std::string_view name) const;
};

// Reads the header and directory of wad, and builds index from them. A header or
// directory that does not lie wholly inside the file ends the run.
Directory load_directory(WadFile& wad, LumpIndex& index);

// Ends the current directory; the lump index stays.
void release_directory(Directory& directory);

} // namespace zov
