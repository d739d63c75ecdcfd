// make_picture_bounds_wads DIR: writes crafted IWADs of at most about 1 MB, each in a
// folder of its own with a zov.ini, on which zov_tdt picture --all once took minutes:
//   shared_chain/   a 4096-column patch whose columns all start at one chain of 4,000
//                   posts of 255 rows, in a 4096 × 128 texture
//   staggered_chain/ the same chain, each column starting one post further in
//   piled/          32,767 placements of a 4096 × 128 patch in a 4096 × 4096 texture
// bench/run_picture_bounds.sh times zov_tdt picture on them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wad_builder.h"

namespace {

using zov::test::Bytes;

void write_case(const std::filesystem::path& dir, const Bytes& patch,
                const zov::test::TextureDefinition& texture) {
    std::filesystem::create_directories(dir);
    zov::test::WadBuilder wad;
    wad.add("PNAMES", zov::test::make_pnames({"CRAFTED"}));
    wad.add("TEXTURE1", zov::test::make_texture1({texture}));
    wad.add("CRAFTED", patch);
    zov::test::write_file(dir / "crafted.wad", wad.build("IWAD"));
    std::ofstream(dir / "zov.ini", std::ios::binary | std::ios::trunc)
        << "IWAD_FILE = crafted.wad\nTDT_FILE = crafted.tdt\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_picture_bounds_wads DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // 4,000 posts of 259 bytes: about 1 MB.
    write_case(dir / "shared_chain", zov::test::make_chained_picture(4096, 128, 4000, 255, false),
               {"CHAINED", 4096, 128, {{0, 0, 0}}});
    write_case(dir / "staggered_chain", zov::test::make_chained_picture(4096, 128, 4000, 255, true),
               {"STAGGER", 4096, 128, {{0, 0, 0}}});
    // A solid 4096 × 128 patch is 0.5 MB; 32,767 placements another 330 KB.
    write_case(dir / "piled", zov::test::make_solid_picture(4096, 128),
               {"PILED", 4096, 4096, std::vector<zov::test::Placement>(32767)});
    std::printf("shared_chain, staggered_chain and piled in %s\n", dir.string().c_str());
    return 0;
}
