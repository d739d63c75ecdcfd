// Decoding a patch picture into its opacity: which pixels some post covers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zov/byte_reader.h"
#include "zov/patch_mask.h"

namespace zov {

// What decoding found wrong with a picture: empty when nothing was.
struct PictureDamage {
    std::string cause;
    void note(std::string text) {
        if (cause.empty())
            cause = std::move(text);
    }
};

// Working memory that one decoding after another reuses.
struct PictureScratch {
    std::vector<std::int32_t> starts;    // column offsets
    PatchMask mask;                      // the spans of the picture being decoded
    std::vector<std::uint8_t> cut_short; // 1 where a column's data ended early
    // Rows 0 to 255 of each column, a bit each: only when columns share post chains.
    std::vector<std::array<std::uint64_t, 4>> rows;
};

// The opacity mask of a picture of width × height (both taken as unsigned 16-bit),
// or nullptr when every pixel is covered (which includes width × height = 0).
// Rows are counted in 8 bits, so a post running past row 255 goes on at row 0;
// rows at or past height are not marked. A column whose data is cut short ends
// where the data ends, and damage says so.
std::unique_ptr<const PatchMask> build_opacity_mask(std::int16_t width, std::int16_t height,
                                                    const ByteReader& picture,
                                                    PictureDamage& damage, PictureScratch& scratch);

std::unique_ptr<const PatchMask> build_opacity_mask(std::int16_t width, std::int16_t height,
                                                    const ByteReader& picture,
                                                    PictureDamage& damage);

} // namespace zov
