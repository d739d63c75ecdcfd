// Decoding a patch picture into its opacity: which pixels some post covers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/scratch_buffer.h"
#include "texture/patch_mask.h"

namespace zov {

// What decoding found wrong with a picture: empty when nothing was.
struct PictureDamage {
    std::string cause;
    void note(std::string text) {
        if (cause.empty())
            cause = std::move(text);
    }
};

// Working memory that one decoding after another reuses: nothing in it is freed between
// pictures.
struct PictureScratch {
    // The spans of the picture being decoded, column after column, and where each
    // column's spans end, after a leading 0 (as a PatchMask keeps them): column_count + 1
    // ends and spans_used spans are set. Sized ahead of the writing, so that spans are
    // written straight in.
    ScratchBuffer<std::uint32_t> span_ends;
    std::size_t column_count = 0;
    ScratchBuffer<PackedSpan> spans;
    std::size_t spans_used = 0;
    // Where the spans are written: spans, or room at the front of the masks' memory,
    // where a mask then keeps them as they are (spans_in_masks).
    PackedSpan* spans_at = nullptr;
    bool spans_in_masks = false;
    std::vector<RowSpan> unordered;      // one column's spans, when its posts are out of order
    std::vector<std::int32_t> starts;    // the column table
    std::vector<std::uint8_t> cut_short; // 1 where a column's data ended early (shared)
    // Rows 0 to 255 of each column, a bit each: only when columns share post chains.
    std::vector<std::array<std::uint64_t, 4>> rows;
};

// The opacity mask of a picture of width × height (both taken as unsigned 16-bit), kept
// in masks, or nullptr when every pixel is covered (which includes width × height = 0).
// Rows are counted in 8 bits, so a post running past row 255 goes on at row 0;
// rows at or past height are not marked. A column whose data is cut short ends
// where the data ends, and damage says so.
const PatchMask* build_opacity_mask(std::int16_t width, std::int16_t height,
                                    const ByteReader& picture, PictureDamage& damage,
                                    PictureScratch& scratch, MaskArena& masks);

// The same, the mask holding its own memory (tests and benchmarks).
std::shared_ptr<const PatchMask> build_opacity_mask(std::int16_t width, std::int16_t height,
                                                    const ByteReader& picture,
                                                    PictureDamage& damage);

} // namespace zov
