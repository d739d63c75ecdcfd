// What the command line and the configuration file set for a run.
#pragma once

#include <string>
#include <vector>

#include "base/lump_name.h"

namespace zov {

struct RunSettings {
    bool listing = false;                 // -p
    bool alternate_configuration = false; // -i
    std::string configuration_path;
    std::string iwad_path;
    std::string pwad_path;
    std::string tdt_path;
    std::vector<LumpName> painful_flats; // [PAIN]
    std::vector<LumpName> grid_flats;    // [64x64]
};

} // namespace zov
