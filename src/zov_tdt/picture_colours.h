// The colours of zov_tdt's pictures: the palette of the WADs, and a composed texture
// turned into RGBA pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/console.h"
#include "inputs/wad_set.h"
#include "texture/texture_picture.h"

namespace zov::tdt_tool {

// The rows below a picture that --columns adds.
inline constexpr std::int32_t strip_rows = 4;
inline constexpr std::size_t palette_bytes = 768;

using Palette = std::array<std::uint8_t, palette_bytes>;

// Palette 0 of PLAYPAL, the PWAD's first, then the IWAD's; nothing when neither holds
// a whole one (a warning says why a short one is not used).
std::optional<Palette> read_palette(WadSet& wads, OpenWads& sources, Console& console);

// RGBA of the picture, with the shared-column strip below it when strip is given; a
// picture without a palette shows its palette indices as grey levels.
std::vector<std::uint8_t> to_rgba(const TexturePicture& picture,
                                  const std::optional<Palette>& palette,
                                  const std::vector<std::uint8_t>* strip);

} // namespace zov::tdt_tool
