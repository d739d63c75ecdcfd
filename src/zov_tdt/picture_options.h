// zov_tdt picture's command line, and the file name each picture gets.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/lump_name.h"
#include "zov_tdt/texture_options.h"

namespace zov::tdt_tool {

inline constexpr char picture_usage[] =
    "usage: zov_tdt picture [-i CONFIGURATION] [-o FOLDER] [--columns] (--all | TEXTURE...)\n";

struct PictureOptions : TextureChoice {
    std::filesystem::path folder = ".";
    bool columns = false;
};

// -i, --all and the names as every texture command takes them, -o FOLDER and
// --columns. Returns an empty string, or what is wrong.
std::string parse_picture_options(const std::vector<std::string>& arguments,
                                  PictureOptions& options);

// The file name of a texture: its name less trailing NULs, with every byte that is not
// safe in a file name on every system written as %XX (so % itself too), and the first
// letter of a name that Windows keeps for a device (CON, NUL, COM1...) too, then ".png".
std::string picture_file_name(const LumpName& name);

} // namespace zov::tdt_tool
