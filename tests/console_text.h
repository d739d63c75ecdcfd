// Fixed lines of the program's console output that end-to-end tests expect.
#pragma once

#include <string>
#include <string_view>

namespace zov::test {

inline const std::string banner = "== ZOV_PRE v3.00\n==\n";
inline const std::string listing_header =
    "\nNAME       WIDTH  HEIGHT  PATCH_COUNT  TRANSPARENT\n\n";
// The name list sections of a listing whose every list is empty.
inline const std::string empty_sections =
    "\nFLATS\n\n(No flats!)\n"
    "\nPAINFUL FLATS\n\n(No painful flats!)\n"
    "\nFLATS ON THE 64x64 GRID\n\n(No flats on the 64x64 grid!)\n"
    "\n64K LUMPS\n\n(No 64K LUMPS!)\n"
    "\ncolormaps\n\n(No colormaps!)\n";

// What a pass over an IWAD without TEXTURE1, in a run without a PWAD, prints.
inline std::string no_textures(const std::string& wad) {
    return "==  Error: There are no textures in " + wad +
           "!\n==  Warning: so the TDT file has no texture section and none of the flats, 64K "
           "lumps and colormaps of " +
           wad + "\n";
}

// The lines of out that the program copies to standard error when that is another
// file: its warning, error and fatal error lines, in order.
inline std::string message_copies(std::string_view out) {
    std::string copies;
    while (!out.empty()) {
        const std::size_t end = out.find('\n');
        const std::string_view line = out.substr(0, end == out.npos ? out.size() : end + 1);
        if (line.starts_with("==  Warning: ") || line.starts_with("==  Error: ") ||
            line.starts_with("==    Error: "))
            copies += line;
        out.remove_prefix(line.size());
    }
    return copies;
}


} // namespace zov::test
