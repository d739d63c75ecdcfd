/*
 * Helpers for TEXTURE1: finding a non-empty lump, capping its definition count to the bytes it
 * holds, matching names kept as one opaque patch, and wording the warning for a texture left out
 * over a missing patch.
 */
#include "texture/texture_definitions.h"

#include <cstring>
#include <string>

namespace zov {

// The node's directory_index picks its entry in entries, so entries must be the directory the
// index was built from.
const LumpNode* find_texture1(LumpIndex& index, std::span<const DirectoryEntry> entries) {
    const LumpNode* node = index.find(make_lump_name(texture1_lump_name));
    if (node == nullptr || entries[static_cast<std::size_t>(node->directory_index)].size == 0)
        return nullptr;
    return node;
}

std::int32_t listed_definitions(const ByteReader& lump) {
    // Offsets start at byte 4, four bytes each: a 12-byte lump holds 2, so a count of 5 yields 2;
    // a negative or unreadable count, or a lump under 4 bytes, yields 0.
    const std::int64_t held = (static_cast<std::int64_t>(lump.size()) - 4) / 4;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(lump.i32(0).value_or(0), 0, std::max<std::int64_t>(held, 0)));
}

bool is_special_texture_name(const LumpName& name) {
    // The patterns hold no NUL, so a byte comparison matches as a string comparison
    // would, and compiles to a few word compares.
    return std::memcmp(name.data(), "SKINEDGE", 8) == 0 ||
           std::memcmp(name.data(), "SKY2", 4) == 0 || std::memcmp(name.data(), "ZZZFACE3", 8) == 0;
}

std::string missing_patch_reason(std::int32_t patch_index, std::span<const LumpName> patch_names) {
    // A negative or too-large index has no name to print, so the message gives the index and the
    // table's size.
    if (patch_index >= 0 && static_cast<std::size_t>(patch_index) < patch_names.size()) {
        const LumpName& patch = patch_names[static_cast<std::size_t>(patch_index)];
        return "patch \"" + printable_lump_name(patch) + "\" is missing";
    }
    return "its patch number " + std::to_string(patch_index) + " is not in PNAMES, which lists " +
           std::to_string(patch_names.size()) + " patches";
}

void report_missing_patch(WarningSink& warnings, const LumpName& texture, std::int32_t patch_index,
                          std::span<const LumpName> patch_names) {
    warnings.warning("texture \"" + printable_lump_name(texture) +
                     "\" is left out: " + missing_patch_reason(patch_index, patch_names));
}

} // namespace zov
