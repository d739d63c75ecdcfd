// PNG files of RGBA pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace zov {

// Writes an 8-bit PNG of width × height, rgba holding 4 bytes a pixel row by row, to
// path, replacing what stands there: with a palette when the picture has at most 256
// colours and zov_tdt has libdeflate, else RGBA; read back, its pixels are rgba's.
// Returns an empty string, or what went wrong (then no file is left at path).
std::string write_png(const std::filesystem::path& path, int width, int height,
                      std::span<const std::uint8_t> rgba);

} // namespace zov
