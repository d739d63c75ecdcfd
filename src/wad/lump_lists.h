// The flats, 64K lumps and colormaps of one WAD, gathered for the list sections.
#pragma once

#include <vector>

#include "base/lump_name.h"
#include "wad/directory.h"

namespace zov {

// The names gathered from the WADs for the list sections.
struct LumpLists {
    // A flat list ends for the writer at its first name whose first byte is 0.
    std::vector<LumpName> iwad_flats;
    std::vector<LumpName> pwad_flats;
    std::vector<LumpName> lumps_64k;
    std::vector<LumpName> colormaps;
};

// Appends this WAD's flats to flats (its own list: the IWAD's or the PWAD's), its
// lumps of exactly 65,536 bytes to lists.lumps_64k and its colormaps to lists.colormaps.
void collect_lump_lists(const Directory& directory, std::vector<LumpName>& flats, LumpLists& lists);

} // namespace zov
