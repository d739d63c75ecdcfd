// make_megawad DIR: writes a synthetic megawad for the benchmarks into DIR:
// megawad.wad (IWAD, 40,000 lumps: 10,000 patches, 12,000 textures, 4,000 flats),
// megapwad.wad (PWAD: replaced and new patches, its own TEXTURE1) and a zov.ini
// naming both. The same seed always gives the same bytes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "wad_builder.h"

namespace {

using zov::bench::add_run;
using zov::bench::solid_column;
using zov::test::Bytes;
using zov::test::Column;
using zov::test::Placement;
using zov::test::TextureDefinition;
using zov::test::WadBuilder;

constexpr std::uint32_t seed = 0x2F0A7E11;
constexpr int lump_total = 40000;
constexpr int patch_total = 10000;
constexpr int texture_total = 12000;
constexpr int flat_total = 4000;
constexpr int map_total = 32;
constexpr int big_lump_total = 6;  // lumps of 65,536 bytes
constexpr int replaced_every = 10; // the PWAD replaces every 10th IWAD patch
constexpr int pwad_new_patches = 500;
constexpr int pwad_new_textures = 500;
constexpr int pwad_flats = 100;

// A deterministic random source: mt19937 output is the same everywhere, and the
// ranges are taken by plain modulo so no library distribution plays a part.
class Random {
  public:
    explicit Random(std::uint32_t s) : engine_(s) {}
    // Precondition: high is at least low, so the divisor high - low + 1 is at least 1. The
    // remainder of one 32-bit draw gives the value, as between(2, 8) taking draw % 7 and adding 2.
    int between(int low, int high) { // inclusive
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }
    // One draw of 0 to 99, true when it falls below percent: chance(25) holds for draws 0 to 24.
    bool chance(int percent) { return between(0, 99) < percent; }
    // values must not be empty, since the range would be 0 to -1. A value listed twice is picked
    // twice as often, as 128 three times among nine widths.
    template <typename T> const T& pick(const std::vector<T>& values) {
        return values[static_cast<std::size_t>(between(0, static_cast<int>(values.size()) - 1))];
    }

  private:
    std::mt19937 engine_;
};

// A prefix letter and the number zero-padded to digits places: numbered('P', 42) gives P0000042,
// eight characters with the default of 7, a full lump name.
std::string numbered(char prefix, int number, int digits = 7) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%0*d", prefix, digits, number);
    return text;
}

struct PatchShape {
    int width;
    int height;
};

// Two draws, width then height. The repeats in the lists make 128 the likeliest of each.
PatchShape random_shape(Random& random) {
    static const std::vector<int> widths{64, 64, 96, 128, 128, 128, 160, 192, 256};
    static const std::vector<int> heights{64, 72, 96, 104, 120, 128, 128, 128, 160, 192, 200, 256};
    return {random.pick(widths), random.pick(heights)};
}

// A column with random gaps: opaque runs and see-through runs in turn.
Column gappy_column(Random& random, int height) {
    Column column;
    // Half the columns start opaque at row 0, the rest at a row of 1 to 12.
    int row = random.chance(50) ? 0 : random.between(1, 12);
    while (row < height) {
        // Runs are 8 to 48 rows, cut at the picture's height, and the gap after each is 2 to 16
        // rows. The loop ends once a run or gap reaches height.
        const int end = std::min(height, row + random.between(8, 48));
        add_run(column, row, end);
        row = end + random.between(2, 16);
    }
    return column;
}

// A picture with see-through pixels, of one of three kinds: a grate of gappy
// columns, a wall with a window cut out, or a decal whose edge columns are empty.
Bytes see_through_picture(Random& random, PatchShape shape) {
    std::vector<Column> columns(static_cast<std::size_t>(shape.width));
    // Kind 0 is the grate, 1 the window and 2 the decal.
    const int kind = random.between(0, 2);
    // The window spans the middle half of the columns and the middle third of the rows: for 128 ×
    // 96, columns 32 to 95 lose rows 32 to 63.
    const int window_left = shape.width / 4, window_right = shape.width * 3 / 4;
    const int window_top = shape.height / 3, window_bottom = shape.height * 2 / 3;
    // Drawn for every kind though only the decal uses it, so removing it for the other kinds would
    // shift every later draw. It runs from 2 to width / 8, so 2 to 8 at the narrowest width of 64.
    const int margin = random.between(2, shape.width / 8);
    for (int c = 0; c < shape.width; ++c) {
        Column& column = columns[static_cast<std::size_t>(c)];
        if (kind == 0) {
            // About one grate column in 20 stays empty, with no posts.
            if (!random.chance(5))
                column = gappy_column(random, shape.height);
        } else if (kind == 1) {
            if (c >= window_left && c < window_right) {
                add_run(column, 0, window_top);
                add_run(column, window_bottom, shape.height);
            } else {
                column = solid_column(shape.height);
            }
        } else if (c >= margin && c < shape.width - margin) {
            // Decal columns are opaque from a row of 0 to 8 down to height less 0 to 8. Columns
            // within margin of either edge stay empty.
            add_run(column, random.between(0, 8), shape.height - random.between(0, 8));
        }
    }
    return zov::test::make_picture(static_cast<std::int16_t>(shape.width),
                                   static_cast<std::int16_t>(shape.height), columns);
}

// Solid pictures take no draws, so only see-through patches move the random sequence on.
Bytes patch_picture(Random& random, PatchShape shape, bool see_through) {
    if (!see_through)
        return zov::bench::solid_picture(shape.width, shape.height);
    return see_through_picture(random, shape);
}

// One draw of 0 to 99 gives 1 patch 40% of the time, 2 patches 25%, 3 patches 13% and 4 patches
// 10%. The other 12% take a second draw for 5 to 8 patches.
int random_patch_count(Random& random) {
    const int roll = random.between(0, 99);
    if (roll < 40)
        return 1;
    if (roll < 65)
        return 2;
    if (roll < 78)
        return 3;
    if (roll < 88)
        return 4;
    return random.between(5, 8);
}

// A texture definition over the patches [0, shapes.size()) of the patch-name table.
TextureDefinition random_texture(Random& random, const std::string& name,
                                 const std::vector<PatchShape>& shapes, int first_patch) {
    static const std::vector<int> widths{64, 64, 128, 128, 128, 192, 256, 256};
    static const std::vector<int> heights{64, 72, 96, 128, 128, 128, 128, 160, 256};
    static const std::vector<int> big_sizes{512, 768, 1024};
    const int patch_total_here = static_cast<int>(shapes.size());
    // Patch numbers run from first_patch to the end of shapes. shapes is indexed like the
    // patch-name table, so one number is both the shape's index and the placement's patch.
    auto random_patch = [&] { return random.between(first_patch, patch_total_here - 1); };

    TextureDefinition texture{name, 0, 0, {}};
    // One texture in 100 is big: 4 to 8 patches, each side 512, 768 or 1024.
    const bool big = random.chance(1);
    const int count = big ? random.between(4, 8) : random_patch_count(random);
    if (count == 1 && !big) {
        // One patch at the origin, the texture of its size or a little shorter.
        const int patch = random_patch();
        const PatchShape shape = shapes[static_cast<std::size_t>(patch)];
        texture.width = static_cast<std::int16_t>(shape.width);
        texture.height = static_cast<std::int16_t>(
            random.chance(80) ? shape.height : std::min(shape.height, random.pick(heights)));
        texture.placements.push_back({0, 0, static_cast<std::int16_t>(patch)});
        return texture;
    }
    texture.width = static_cast<std::int16_t>(big ? random.pick(big_sizes) : random.pick(widths));
    texture.height = static_cast<std::int16_t>(big ? random.pick(big_sizes) : random.pick(heights));

    // Patches laid in rows from the top left, some overlapping the one before; the
    // last one may be a decal anywhere on the wall.
    int x = 0, y = 0, row_height = 0;
    for (int i = 0; i < count; ++i) {
        const int patch = random_patch();
        const PatchShape shape = shapes[static_cast<std::size_t>(patch)];
        int px = x, py = y;
        // Of two or more patches, the last is a decal one time in four. Its x runs from -8 to
        // width - 8 and its y from 0 to height - 8, so it may hang off the left edge.
        if (i == count - 1 && count > 1 && random.chance(25)) {
            px = random.between(-8, texture.width - 8);
            py = random.between(0, texture.height - 8);
        } else if (i > 0 && random.chance(30)) {
            // After the first, 30% of the other patches move left by 1 to half their width and
            // overlap the one before. At the start of a row this makes x negative.
            px -= random.between(1, shape.width / 2);
        }
        texture.placements.push_back({static_cast<std::int16_t>(px), static_cast<std::int16_t>(py),
                                      static_cast<std::int16_t>(patch)});
        x = px + shape.width;
        row_height = std::max(row_height, shape.height);
        // Crossing the right edge starts a new row under the tallest patch of this row. In a
        // 128-wide texture, patches of 64 go at x 0 and 64, and the next at x 0 with y at that
        // row's height. Past the bottom, rows start again at the top.
        if (x >= texture.width) {
            x = 0;
            y += row_height;
            row_height = 0;
            if (y >= texture.height)
                y = 0;
        }
    }
    return texture;
}

Bytes filler(int size) {
    return Bytes(static_cast<std::size_t>(size), 0);
}

void add_maps(WadBuilder& wad, Random& random) {
    static const char* const map_lumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                            "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                            "REJECT", "BLOCKMAP"};
    // Each map adds 11 lumps: a MAPnn marker with no bytes and 10 lumps of 200 to 20,000 zero
    // bytes. They go straight to wad, not through main's counting add, so main adds map_total * 11
    // itself.
    for (int map = 1; map <= map_total; ++map) {
        char name[16];
        std::snprintf(name, sizeof name, "MAP%02d", map);
        wad.add(name);
        for (const char* lump : map_lumps)
            wad.add(lump, filler(random.between(200, 20000)));
    }
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> names(char prefix, int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(numbered(prefix, i));
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_megawad DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    Random random(seed);

    // Patch shapes: the IWAD's P names, then the PWAD's new Q names.
    std::vector<PatchShape> shapes;
    // All 10,500 shapes are drawn before any texture, so the shapes of the P and Q patches come
    // from the first draws of the seed.
    for (int i = 0; i < patch_total + pwad_new_patches; ++i)
        shapes.push_back(random_shape(random));
    std::vector<std::string> patch_names = names('P', patch_total);

    std::vector<TextureDefinition> textures;
    // IWAD textures see only the first 10,000 shapes, so they place only P patches.
    const std::vector<PatchShape> iwad_shapes(shapes.begin(), shapes.begin() + patch_total);
    for (int t = 0; t < texture_total; ++t)
        textures.push_back(random_texture(random, numbered('T', t), iwad_shapes, 0));

    // The IWAD.
    WadBuilder iwad;
    int lumps = 0;
    // Counts each lump the IWAD gets. Leaving out data gives a marker of no bytes.
    auto add = [&](WadBuilder& wad, const std::string& name, Bytes data = {}) {
        wad.add(name, std::move(data));
        ++lumps;
    };
    add(iwad, "PLAYPAL", filler(10752));
    add(iwad, "C_START");
    add(iwad, "COLORMAP", filler(8704));
    for (int i = 1; i <= 3; ++i)
        add(iwad, "CMAP" + std::to_string(i), filler(8704));
    add(iwad, "C_END");
    add(iwad, "ENDOOM", filler(4000));
    for (int i = 0; i < big_lump_total; ++i)
        add(iwad, "HIRES0" + std::to_string(i), filler(65536));
    add_maps(iwad, random);
    lumps += map_total * 11;
    add(iwad, "TEXTURE1", zov::test::make_texture1(textures));
    add(iwad, "PNAMES", zov::test::make_pnames(patch_names));
    add(iwad, "P_START");
    add(iwad, "P1_START");
    for (int i = 0; i < patch_total; ++i)
        add(iwad, patch_names[static_cast<std::size_t>(i)],
            patch_picture(random, shapes[static_cast<std::size_t>(i)], i % 2 == 1));
    add(iwad, "P1_END");
    add(iwad, "P_END");
    add(iwad, "F_START");
    add(iwad, "F1_START");
    for (int i = 0; i < flat_total; ++i)
        add(iwad, numbered('F', i), filler(4096));
    add(iwad, "F1_END");
    add(iwad, "F_END");
    // Sounds and sprites fill the directory up to lump_total entries.
    const int sounds = 4000;
    for (int i = 0; i < sounds; ++i)
        add(iwad, "DS" + std::to_string(100000 + i), filler(random.between(500, 4000)));
    add(iwad, "S_START");
    // Before the sprites, lumps is 18,377. That is 8 palette, colormap and ENDOOM lumps, 6 big
    // lumps, 352 map lumps, 4 lumps before the patches, 10,000 patches, 4 markers, 4,000 flats, 2
    // markers, 4,000 sounds and S_START. So 21,622 sprites plus S_END bring it to 40,000, and the
    // minus one leaves room for S_END.
    const int sprites = lump_total - lumps - 1;
    for (int i = 0; i < sprites; ++i)
        add(iwad, numbered('S', i), filler(random.between(200, 1500)));
    add(iwad, "S_END");
    zov::test::write_file(dir / "megawad.wad", iwad.build("IWAD"));

    // The PWAD: every 10th IWAD patch replaced (see-through or not, at random), new
    // patches and textures, its own flats, a 64K lump and a colormap.
    std::vector<std::string> pwad_patch_names = patch_names;
    // The PWAD's name table is the IWAD's followed by the Q names, so the patch numbers in the
    // copied IWAD textures still point at the same names.
    for (int i = 0; i < pwad_new_patches; ++i)
        pwad_patch_names.push_back(numbered('Q', i));
    std::vector<TextureDefinition> pwad_textures = textures;
    for (int t = 0; t < pwad_new_textures; ++t)
        pwad_textures.push_back(
            random_texture(random, numbered('U', t), shapes, random.chance(50) ? patch_total : 0));

    WadBuilder pwad;
    pwad.add("PNAMES", zov::test::make_pnames(pwad_patch_names));
    pwad.add("TEXTURE1", zov::test::make_texture1(pwad_textures));
    // add returns the builder, so calls chain.
    pwad.add("C_START").add("CMAPPW", filler(8704)).add("C_END");
    pwad.add("HIRESPW", filler(65536));
    pwad.add("PP_START");
    // For i = 0, 10, ..., 9,990, the PWAD adds 1,000 replacements, each the same shape as the IWAD
    // patch it replaces.
    for (int i = 0; i < patch_total; i += replaced_every)
        pwad.add(patch_names[static_cast<std::size_t>(i)],
                 patch_picture(random, shapes[static_cast<std::size_t>(i)], random.chance(50)));
    for (int i = 0; i < pwad_new_patches; ++i)
        pwad.add(
            numbered('Q', i),
            patch_picture(random, shapes[static_cast<std::size_t>(patch_total + i)], i % 2 == 1));
    pwad.add("PP_END");
    pwad.add("FF_START");
    for (int i = 0; i < pwad_flats; ++i)
        pwad.add(numbered('G', i), filler(4096));
    pwad.add("FF_END");
    zov::test::write_file(dir / "megapwad.wad", pwad.build("PWAD"));

    // F0000001 and F0000002 are IWAD flats and G0000003 is a PWAD flat, since flat numbers start
    // at 0.
    write_text(dir / "zov.ini", ": zov_pre configuration for the megawad benchmark run.\n"
                                "IWAD_FILE = megawad.wad\n"
                                "PWAD_FILE = megapwad.wad\n"
                                "TDT_FILE = megawad.tdt\n"
                                "\n[PAIN]\nF0000001\nF0000002\nG0000003\n"
                                "\n[64x64]\nF0000010\nF0000011\n");
    std::printf("megawad.wad: %d lumps; megapwad.wad; zov.ini in %s\n", lumps,
                dir.string().c_str());
    return 0;
}
