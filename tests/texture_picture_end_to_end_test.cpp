// zov_tdt picture run as a user runs it, on WADs built here, its PNG files read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

constexpr std::uint8_t wall_colour = 10;
constexpr std::uint8_t grate_colour = 20;

// Colour i of a palette: distinct for every index, and shifted for the PWAD's.
std::array<std::uint8_t, 3> colour(std::uint8_t index, int shift = 0) {
    return {static_cast<std::uint8_t>(index + shift), static_cast<std::uint8_t>(index * 3),
            static_cast<std::uint8_t>(255 - index)};
}

// PLAYPAL: palette 0 from colour(), then a second palette that must not be used.
Bytes make_playpal(int shift) {
    Bytes out;
    for (int palette = 0; palette < 2; ++palette) {
        for (int i = 0; i < 256; ++i) {
            const auto rgb = colour(static_cast<std::uint8_t>(i), shift + 100 * palette);
            out.insert(out.end(), rgb.begin(), rgb.end());
        }
    }
    return out;
}

// WALL: 4 × 4, opaque. GRATE: 4 × 4, holes at rows 1-2 of column 1 and all of column 3.
Bytes make_grate() {
    const Column full{{0, 4, grate_colour}};
    return make_picture(4, 4, {full, {{0, 1, grate_colour}, {3, 1, grate_colour}}, full, {}});
}

const std::vector<std::string> patch_names{"WALL", "GRATE", "MISSING"};

std::vector<TextureDefinition> textures() {
    return {{"OPAQUE", 4, 4, {{0, 0, 0}}},
            {"SEETHRU", 4, 4, {{0, 0, 1}}},
            {"SHARED", 6, 4, {{0, 0, 0}, {2, 0, 1}}},
            {"DROPPED", 4, 4, {{0, 0, 0}, {1, 0, 2}}},
            {"SL/SH", 4, 4, {{0, 0, 0}}},
            {"SKY2", 4, 4, {{0, 0, 1}}}};
}

Bytes make_iwad(bool with_palette, const std::vector<TextureDefinition>& definitions) {
    WadBuilder wad;
    if (with_palette)
        wad.add("PLAYPAL", make_playpal(0));
    wad.add("PNAMES", make_pnames(patch_names))
        .add("TEXTURE1", make_texture1(definitions))
        .add("WALL", make_solid_picture(4, 4, wall_colour))
        .add("GRATE", make_grate());
    return wad.build("IWAD");
}

// zov_tdt picture run in a fresh folder holding iwad.wad, pwad.wad when given, and a
// zov.ini naming them.
struct PictureRun {
    TempDir dir;
    ProgramResult result;

    PictureRun(const Bytes& iwad, const std::optional<Bytes>& pwad,
               const std::vector<std::string>& arguments) {
        write_wad_setup(dir.path(), iwad, pwad);
        std::vector<std::string> all{"picture"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        result = run_tdt_tool_in(dir.path(), all);
    }
};

using Rgba = std::array<std::uint8_t, 4>;

// The pixels of a PNG file as RGBA, row by row, with its size, whatever its colour type
// (palette or RGBA).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};

std::optional<Image> read_png(const std::filesystem::path& path) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
    if (data == nullptr)
        return std::nullopt;
    Image image{width, height, {}};
    for (int p = 0; p < width * height; ++p)
        image.pixels.push_back({data[4 * p], data[4 * p + 1], data[4 * p + 2], data[4 * p + 3]});
    stbi_image_free(data);
    return image;
}

// The expected pixels from rows of letters: W wall (index wall_colour + wall_shift), G
// grate, in the palette shifted by shift or grey without one; . no patch; R and K the
// red and black of the strip.
Image expected_image(const std::vector<std::string>& rows, std::optional<int> shift,
                     int wall_shift = 0) {
    Image image{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    auto paint = [&](int index) -> Rgba {
        const auto level = static_cast<std::uint8_t>(index);
        if (!shift)
            return {level, level, level, 255};
        const auto rgb = colour(level, *shift);
        return {rgb[0], rgb[1], rgb[2], 255};
    };
    for (const std::string& row : rows) {
        for (char c : row) {
            switch (c) {
            case 'W':
                image.pixels.push_back(paint(wall_colour + wall_shift));
                break;
            case 'G':
                image.pixels.push_back(paint(grate_colour));
                break;
            case 'R':
                image.pixels.push_back({255, 0, 0, 255});
                break;
            case 'K':
                image.pixels.push_back({0, 0, 0, 255});
                break;
            default:
                image.pixels.push_back({0, 0, 0, 0});
                break;
            }
        }
    }
    return image;
}

void expect_picture(const std::filesystem::path& path, const Image& expected) {
    const std::optional<Image> image = read_png(path);
    ASSERT_TRUE(image) << path << " can't be read as a PNG";
    ASSERT_EQ(image->width, expected.width) << path;
    ASSERT_EQ(image->height, expected.height) << path;
    for (std::size_t p = 0; p < expected.pixels.size(); ++p) {
        EXPECT_EQ(image->pixels[p], expected.pixels[p])
            << path << " pixel " << p % static_cast<std::size_t>(expected.width) << ","
            << p / static_cast<std::size_t>(expected.width);
    }
}

const std::vector<std::string> opaque_rows{"WWWW", "WWWW", "WWWW", "WWWW"};
const std::vector<std::string> seethru_rows{"GGG.", "G.G.", "G.G.", "GGG."};
const std::vector<std::string> shared_rows{"WWGGG.", "WWGWG.", "WWGWG.", "WWGGG."};

std::vector<std::string> with_strip(std::vector<std::string> rows, const std::string& strip) {
    rows.insert(rows.end(), 4, strip);
    return rows;
}

TEST(TexturePictureEndToEnd, AllTexturesWithTheirSharedColumns) {
    PictureRun run(make_iwad(true, textures()), std::nullopt, {"--all", "--columns", "-o", "pics"});
    EXPECT_EQ(run.result.out,
              "OPAQUE.png  4x4  transparent 0  shared columns 0\n"
              "SEETHRU.png  4x4  transparent 1  shared columns 0\n"
              "SHARED.png  6x4  transparent 1  shared columns 2\n"
              "==  Warning: texture \"DROPPED\" is left out: patch \"MISSING\" is missing\n"
              "SL%2FSH.png  4x4  transparent 0  shared columns 0\n"
              "SKY2.png  4x4  transparent 1  shared columns 0  special\n");
    EXPECT_EQ(run.result.status, 1); // DROPPED got no picture
    EXPECT_EQ(run.result.err, "");
    const std::filesystem::path pics = run.dir / "pics";
    expect_picture(pics / "OPAQUE.png", expected_image(with_strip(opaque_rows, "KKKK"), 0));
    expect_picture(pics / "SEETHRU.png", expected_image(with_strip(seethru_rows, "KKKK"), 0));
    expect_picture(pics / "SHARED.png", expected_image(with_strip(shared_rows, "KKRRKK"), 0));
    expect_picture(pics / "SL%2FSH.png", expected_image(with_strip(opaque_rows, "KKKK"), 0));
    expect_picture(pics / "SKY2.png", expected_image(with_strip(seethru_rows, "KKKK"), 0));
    EXPECT_EQ(sorted_file_names(pics),
              (std::vector<std::string>{"OPAQUE.png", "SEETHRU.png", "SHARED.png", "SKY2.png",
                                        "SL%2FSH.png"}));
}

// Windows takes these names as devices, with any extension: they are escaped everywhere.
TEST(TexturePictureEndToEnd, DeviceNamesOfWindowsAreEscaped) {
    const std::vector<std::pair<std::string, std::string>> names{
        {"CON", "%43ON.png"}, {"nul", "%6Eul.png"},   {"Aux.1", "%41ux.1.png"},
        {"PRN", "%50RN.png"}, {"COM1", "%43OM1.png"}, {"lpt9", "%6Cpt9.png"},
        {"COM0", "COM0.png"}, {"CONS", "CONS.png"},   {"LPT10", "LPT10.png"},
        {"XCON", "XCON.png"}};
    std::vector<TextureDefinition> definitions;
    std::string out;
    std::vector<std::string> files;
    for (const auto& [name, file] : names) {
        definitions.push_back({name, 4, 4, {{0, 0, 0}}});
        out += file + "  4x4  transparent 0  shared columns 0\n";
        files.push_back(file);
    }
    PictureRun run(make_iwad(true, definitions), std::nullopt, {"--all", "-o", "pics"});
    EXPECT_EQ(run.result.out, out);
    EXPECT_EQ(run.result.status, 0);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(sorted_file_names(run.dir / "pics"), files);
}

// A texture whose placements would draw it over and over is skipped with a warning; the
// others are drawn.
TEST(TexturePictureEndToEnd, TexturesPastTheDrawingBoundAreSkipped) {
    const Bytes iwad =
        WadBuilder()
            .add("PLAYPAL", make_playpal(0))
            .add("PNAMES", make_pnames({"BIG"}))
            .add("TEXTURE1", make_texture1({{"PILED", 64, 64, std::vector<Placement>(40)},
                                            {"LAYERED", 64, 64, std::vector<Placement>(4)}}))
            .add("BIG", make_solid_picture(64, 64, wall_colour))
            .build("IWAD");
    PictureRun run(iwad, std::nullopt, {"--all"});
    EXPECT_EQ(run.result.out, "==  Warning: texture \"PILED\": its 40 placements overlap too "
                              "much to be drawn (more than 8 times its pixels); no picture is "
                              "made of it\n"
                              "LAYERED.png  64x64  transparent 0  shared columns 64\n");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(sorted_file_names(run.dir.path()),
              (std::vector<std::string>{"LAYERED.png", "iwad.wad", "zov.ini"}));
}

TEST(TexturePictureEndToEnd, NamedTexturesAsTheLumpIndexComparesNames) {
    {
        PictureRun run(make_iwad(true, textures()), std::nullopt, {"shared", "Opaque"});
        EXPECT_EQ(run.result.out, "SHARED.png  6x4  transparent 1  shared columns 2\n"
                                  "OPAQUE.png  4x4  transparent 0  shared columns 0\n");
        EXPECT_EQ(run.result.status, 0);
        expect_picture(run.dir / "SHARED.png", expected_image(shared_rows, 0));
    }
    {
        PictureRun run(make_iwad(true, textures()), std::nullopt,
                       {"SEETHRU", "NOPE", "DROPPED", "SEETHRU12"});
        EXPECT_EQ(run.result.out,
                  "SEETHRU.png  4x4  transparent 1  shared columns 0\n"
                  "==  Warning: texture \"NOPE\" is not defined in TEXTURE1 of iwad.wad; no "
                  "picture is made of it\n"
                  "==  Warning: texture \"DROPPED\" is left out: patch \"MISSING\" is missing\n"
                  "==  Warning: texture \"SEETHRU12\" is not defined in TEXTURE1 of iwad.wad; "
                  "no picture is made of it\n");
        EXPECT_EQ(run.result.status, 1);
    }
}

TEST(TexturePictureEndToEnd, PalettesAndPatchesComeFromThePwadFirst) {
    // Without PLAYPAL the index is the grey level.
    {
        PictureRun run(make_iwad(false, textures()), std::nullopt, {"SHARED"});
        EXPECT_EQ(run.result.status, 0);
        expect_picture(run.dir / "SHARED.png", expected_image(shared_rows, std::nullopt));
    }
    // A PWAD with its own palette and WALL, and no PNAMES: the IWAD's table names the
    // patches, GRATE comes from the IWAD, and every colour from the PWAD's palette.
    {
        const Bytes pwad = WadBuilder()
                               .add("PLAYPAL", make_playpal(7))
                               .add("TEXTURE1", make_texture1(textures()))
                               .add("WALL", make_solid_picture(4, 4, wall_colour + 5))
                               .build("PWAD");
        PictureRun run(make_iwad(true, textures()), pwad, {"SHARED"});
        EXPECT_EQ(run.result.out, "SHARED.png  6x4  transparent 1  shared columns 2\n");
        EXPECT_EQ(run.result.status, 0);
        // The PWAD's WALL has colour 15 and the palette is shifted by 7.
        expect_picture(run.dir / "SHARED.png", expected_image(shared_rows, 7, 5));
    }
}

TEST(TexturePictureEndToEnd, TexturesNoPictureCanBeMadeOf) {
    const Bytes iwad = make_iwad(true, {{"HUGE", 32767, 32767, {{0, 0, 0}}},
                                        {"EMPTY", 0, 64, {{0, 0, 0}}},
                                        {"OPAQUE", 4, 4, {{0, 0, 0}}},
                                        {"opaque", 4, 4, {{0, 0, 1}}}});
    PictureRun run(iwad, std::nullopt, {"--all"});
    // A second definition of a name would overwrite the first one's picture: the first
    // is the one a name finds.
    EXPECT_EQ(run.result.out,
              "==  Warning: texture \"HUGE\" is 32767x32767: a picture has at most 16777216 "
              "pixels; no picture is made of it\n"
              "==  Warning: texture \"EMPTY\" is 0x64: it has no pixels; no picture is made of "
              "it\n"
              "OPAQUE.png  4x4  transparent 0  shared columns 0\n"
              "==  Warning: texture 3 (opaque) is named as an earlier one, whose picture "
              "stands\n");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(sorted_file_names(run.dir.path()),
              (std::vector<std::string>{"OPAQUE.png", "iwad.wad", "zov.ini"}));
}

TEST(TexturePictureEndToEnd, CommandLineAndConfigurationTrouble) {
    const Bytes iwad = make_iwad(true, textures());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--all", "OPAQUE"}, {"-x", "OPAQUE"}, {"OPAQUE", "-o"}}) {
        PictureRun run(iwad, std::nullopt, arguments);
        EXPECT_EQ(run.result.status, 2);
        EXPECT_EQ(run.result.out, "");
        EXPECT_NE(run.result.err.find("usage: zov_tdt picture"), std::string::npos);
    }
    // The configuration is read as zov_pre reads it: -i names another file.
    PictureRun run(iwad, std::nullopt, {"-i", "other.ini", "OPAQUE"});
    EXPECT_EQ(run.result.out, "==    Error: Can't open other.ini\n");
    EXPECT_EQ(run.result.status, 1);
}

} // namespace
} // namespace zov::test
