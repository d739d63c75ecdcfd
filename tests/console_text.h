// Fixed lines of the program's console output that end-to-end tests expect.
#pragma once

#include <string>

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

} // namespace zov::test
