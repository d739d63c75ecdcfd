// Reads a TDT file back. Nothing in the file says whether the texture section is
// there, so both readings are tried and the one that ends exactly at the end of the
// file is taken.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/lump_name.h"
#include "tdt/tdt_layout.h"

namespace zov {

struct TextureRecord {
    TextureRecordFields fields;
    std::vector<std::uint8_t> column_map; // width bytes when patch_count > 1, else empty
    std::int64_t offset = 0;              // where the record starts in the file
};

struct TextureSection {
    // As the file holds it: the number of records that follow.
    std::int32_t texture_count = 0;
    std::vector<TextureRecord> records;
};

struct NameList {
    std::vector<LumpName> names;
    std::int64_t offset = 0; // where its count stands in the file
};

struct TdtContents {
    std::optional<TextureSection> textures;
    std::array<NameList, tdt_layout::list_section_count> lists; // in file order

    const NameList& list(tdt_layout::ListSection section) const {
        return lists[static_cast<std::size_t>(section)];
    }
};

// Which reading to take: the one that fits (decide), or the one the user named.
enum class TextureReading { decide, with_textures, without_textures };

struct TdtReadResult {
    std::optional<TdtContents> contents;
    // Without contents: one line (no file name, no newline) saying where the bytes
    // stopped fitting and what was expected there, or that both readings fit.
    std::string error;
    // No contents because the file reads both ways (only when the reading is decided).
    bool ambiguous = false;
};

// Reads the whole file held in bytes. Every count and width is checked against the
// bytes left before anything is allocated for it.
TdtReadResult read_tdt(std::span<const std::uint8_t> bytes, TextureReading reading);

} // namespace zov
