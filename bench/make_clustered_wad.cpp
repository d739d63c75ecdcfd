// make_clustered_wad DIR: writes clustered.wad into DIR, an IWAD whose directory holds
// 129,032 names that differ only in their last two bytes (2 MB of directory), beside a
// PNAMES, one patch and a TEXTURE1 of one texture, and a zov.ini naming it. It measures
// how the lump index copes with names that share their first six bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "wad_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_clustered_wad DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    zov::test::WadBuilder wad;
    wad.add("PNAMES", zov::test::make_pnames({"WALL"}));
    wad.add("TEXTURE1", zov::test::make_texture1({{"WALL", 64, 64, {{0, 0, 0}}}}));
    wad.add("WALL", zov::test::make_solid_picture(64, 64));
    for (const std::string& name : zov::test::clustered_lump_names())
        wad.add(name);
    zov::test::write_file(dir / "clustered.wad", wad.build("IWAD"));

    std::ofstream(dir / "zov.ini", std::ios::binary | std::ios::trunc)
        << ": zov_pre configuration for the clustered-directory benchmark run.\n"
           "IWAD_FILE = clustered.wad\n"
           "TDT_FILE = clustered.tdt\n";
    std::printf("clustered.wad and zov.ini in %s\n", dir.string().c_str());
    return 0;
}
