/*
 * Supplies the colours for zov_tdt's PNG pictures. read_palette looks up PLAYPAL in the PWAD, then
 * in the IWAD, and keeps the first lump that holds a whole 768-byte palette. to_rgba builds a
 * four-byte colour for each of the 256 indices, from that palette or as grey. It copies that
 * colour into each covered pixel and leaves uncovered pixels fully transparent. With a strip, it
 * then adds rows that mark the map's nonzero columns in red on black.
 */
#include "zov_tdt/picture_colours.h"

#include <array>
#include <cstring>
#include <string>

namespace zov::tdt_tool {

std::optional<Palette> read_palette(WadSet& wads, OpenWads& sources, Console& console) {
    // The PWAD comes first, so its palette wins over the IWAD's; its slot stays null without a
    // PWAD and the loop skips it.
    std::pair<OpenWad*, WadKind> order[] = {{nullptr, WadKind::pwad},
                                            {&sources.iwad, WadKind::iwad}};
    if (sources.pwad)
        order[0].first = &*sources.pwad;
    for (const auto& [wad, kind] : order) {
        if (wad == nullptr)
            continue;
        // The lookup uses the index of this WAD's kind; the node's directory_index then selects
        // the entry in that same WAD's directory.
        const LumpNode* node = wads.index(kind).find(make_lump_name("PLAYPAL"));
        if (node == nullptr)
            continue;
        const DirectoryEntry& entry =
            wad->indexed.directory.entries[static_cast<std::size_t>(node->directory_index)];
        const ByteReader lump = wad->file->read_lump(entry, node->directory_index, console);
        // bytes<palette_bytes> yields nothing for a lump shorter than 768 bytes; from a longer
        // lump only the first 768 bytes, palette 0, are taken. A short lump warns and falls
        // through to the IWAD.
        if (const auto colours = lump.bytes<palette_bytes>(0))
            return *colours;
        console.warning("PLAYPAL of " + wad->file->path() + " holds " +
                        std::to_string(lump.size()) +
                        " bytes, less than one palette of 768; it is not used");
    }
    // Without any usable PLAYPAL, to_rgba falls back to grey.
    return std::nullopt;
}

std::vector<std::uint8_t> to_rgba(const TexturePicture& picture,
                                  const std::optional<Palette>& palette,
                                  const std::vector<std::uint8_t>* strip) {
    const auto width = static_cast<std::size_t>(picture.width);
    const std::size_t pixels = width * static_cast<std::size_t>(picture.height);
    // The buffer starts all zero, so uncovered pixels stay transparent black. A 64x128 picture
    // with a strip needs (8,192 + 4·64)·4 = 33,792 bytes.
    std::vector<std::uint8_t> rgba((pixels + (strip ? strip_rows * width : 0)) * 4, 0);
    // Each index's four bytes, worked out once: a picture has far more pixels than 256.
    std::array<std::array<std::uint8_t, 4>, 256> colours{};
    for (std::size_t index = 0; index < colours.size(); ++index) {
        for (std::size_t c = 0; c < 3; ++c)
            colours[index][c] =
                palette ? (*palette)[3 * index + c] : static_cast<std::uint8_t>(index);
        colours[index][3] = 255;
    }
    for (std::size_t p = 0; p < pixels; ++p) {
        if (picture.covered[p])
            std::memcpy(&rgba[4 * p], colours[picture.indices[p]].data(), 4);
    }
    if (strip) {
        // The strip's pixels come after the picture's; taking (p − pixels) % width repeats the
        // same map on each of the strip_rows rows. With width 64, p = pixels + 70 gives x = 6.
        for (std::size_t p = pixels; p < rgba.size() / 4; ++p) {
            const std::size_t x = (p - pixels) % width;
            // Only red is set, so a nonzero entry gives opaque red and anything else opaque black;
            // columns past the end of the map stay black.
            rgba[4 * p] = x < strip->size() && (*strip)[x] ? 255 : 0;
            rgba[4 * p + 3] = 255;
        }
    }
    return rgba;
}

} // namespace zov::tdt_tool
