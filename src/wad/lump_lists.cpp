#include "wad/lump_lists.h"

#include <cstring>
#include <string_view>

namespace zov {

namespace {

// Whether the stored name starts with marker (compared over the marker's length).
bool begins_with(const LumpName& name, std::string_view marker) {
    return std::memcmp(name.data(), marker.data(), marker.size()) == 0;
}

bool ends_flat_section(const LumpName& name) {
    return begins_with(name, "F_END") || begins_with(name, "FF_END");
}

// The inner markers of the flat section: the start markers compared over all
// 8 bytes, the end markers over their 6 characters.
bool is_inner_flat_marker(const LumpName& name) {
    return begins_with(name, "F1_START") || begins_with(name, "F2_START") ||
           begins_with(name, "F3_START") || begins_with(name, "F1_END") ||
           begins_with(name, "F2_END") || begins_with(name, "F3_END");
}

void collect_flats(const Directory& directory, std::vector<LumpName>& flats) {
    std::int32_t start = directory.find_lump("F_START");
    if (start == -1)
        start = directory.find_lump("FF_START");
    // A start marker at index 0 counts as absent.
    if (start <= 0)
        return;
    const auto count = static_cast<std::int32_t>(directory.entries.size());
    for (std::int32_t j = start + 1; j < count; ++j) {
        const LumpName& name = directory.entries[static_cast<std::size_t>(j)].name;
        if (ends_flat_section(name))
            break;
        if (!is_inner_flat_marker(name))
            flats.push_back(name);
    }
}

void collect_64k_lumps(const Directory& directory, std::vector<LumpName>& lumps) {
    for (const DirectoryEntry& entry : directory.entries) {
        if (entry.size == 65536)
            lumps.push_back(entry.name);
    }
}

void collect_colormaps(const Directory& directory, std::vector<LumpName>& colormaps) {
    const std::int32_t start = directory.find_lump("C_START");
    if (start <= 0)
        return;
    // The first C_END of the whole directory, even one before C_START.
    const std::int32_t end = directory.find_lump("C_END");
    for (std::int32_t j = start + 1; j < end; ++j)
        colormaps.push_back(directory.entries[static_cast<std::size_t>(j)].name);
}

} // namespace

void collect_lump_lists(const Directory& directory, std::vector<LumpName>& flats,
                        LumpLists& lists) {
    collect_flats(directory, flats);
    collect_64k_lumps(directory, lists.lumps_64k);
    collect_colormaps(directory, lists.colormaps);
}

} // namespace zov
