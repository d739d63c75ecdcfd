// Writes the example's IWAD and PWAD into the directory given as the only argument.
#include <cstdio>
#include <filesystem>

#include "wad_builder.h"

using namespace zov::test;

namespace {

// Returns 4096 bytes of one value, the byte count of a 64×64 flat, so every flat here has the same
// contents.
Bytes flat() {
    return Bytes(4096, 0x60);
}

// A picture 64 wide and 128 high with a window: rows 32 to 95 of columns 16 to 47 are empty.
Bytes window_picture() {
    // Posts are given as a start row and a length. Each of the 32 window columns gets posts
    // covering rows 0–31 and 96–127, leaving rows 32–95 empty; every other column has one post
    // over all 128 rows.
    std::vector<Column> columns;
    for (int x = 0; x < 64; ++x) {
        if (x >= 16 && x < 48)
            columns.push_back({{0, 32}, {96, 32}});
        else
            columns.push_back({{0, 128}});
    }
    return make_picture(64, 128, columns);
}

// TEXTURE1 placements name patches by their index in this WAD's PNAMES: BIGBRICK is 128 wide and
// puts WALL00_1 (index 0) at x 0 and WALL00_2 (index 1) at x 64. The flats sit between F_START and
// F_END, and FOGMAP between C_START and C_END.
Bytes iwad() {
    return WadBuilder()
        .add("PLAYPAL", Bytes(768 * 14, 0))
        .add("COLORMAP", Bytes(34 * 256, 0))
        .add("PNAMES", make_pnames({"WALL00_1", "WALL00_2", "WINDOW"}))
        .add("TEXTURE1", make_texture1({
                             {"BRICK", 64, 128, {{0, 0, 0}}},
                             {"BIGBRICK", 128, 128, {{0, 0, 0}, {64, 0, 1}}},
                             {"SKY2", 256, 128, {{0, 0, 0}}},
                         }))
        .add("WALL00_1", make_solid_picture(64, 128))
        .add("WALL00_2", make_solid_picture(64, 128))
        .add("WINDOW", window_picture())
        .add("F_START")
        .add("FLOOR0_1", flat())
        .add("NUKAGE1", flat())
        .add("F_END")
        .add("C_START")
        .add("FOGMAP", Bytes(34 * 256, 0))
        .add("C_END")
        .build("IWAD");
}

// This PNAMES lists the same three patches in another order, so index 1 here is WINDOW and index 2
// is WALL00_2. LOST names index 3, one past the three names listed. LAVA1 sits between FF_START
// and FF_END.
Bytes pwad() {
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL00_1", "WINDOW", "WALL00_2"}))
        .add("TEXTURE1", make_texture1({
                             {"BRICK", 64, 128, {{0, 0, 0}}},
                             {"WINDOW", 64, 128, {{0, 0, 1}}},
                             {"DOUBLE", 96, 128, {{0, 0, 0}, {32, 0, 2}}},
                             {"LOST", 64, 64, {{0, 0, 0}, {0, 0, 3}}},
                         }))
        .add("FF_START")
        .add("LAVA1", flat())
        .add("FF_END")
        .add("TITLEPIC", Bytes(65536, 0))
        .build("PWAD");
}

} // namespace

int main(int argc, char** argv) {
    // Anything other than exactly one directory argument prints the usage line and exits with
    // status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    write_file(directory / "iwad.wad", iwad());
    write_file(directory / "pwad.wad", pwad());
    return 0;
}
