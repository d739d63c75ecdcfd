#include "zov_tdt/png_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace zov {
namespace {

struct Picture {
    int width;
    int height;
    std::vector<std::uint8_t> rgba;
};

// A picture of width × height whose pixel p is colour(p).
template <typename Colour> Picture make_picture(int width, int height, Colour colour) {
    Picture picture{width, height, {}};
    for (int p = 0; p < width * height; ++p) {
        const std::uint32_t rgba = colour(p);
        for (int shift = 24; shift >= 0; shift -= 8)
            picture.rgba.push_back(static_cast<std::uint8_t>(rgba >> shift));
    }
    return picture;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class PngFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zov_png_file_test_" +
                   std::to_string(::testing::UnitTest::GetInstance()->current_test_info()->line()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes the picture, reads it back and checks every pixel; returns the file's bytes.
    std::vector<std::uint8_t> round_trip(const Picture& picture) {
        const std::filesystem::path path = folder_ / "picture.png";
        EXPECT_EQ(write_png(path, picture.width, picture.height, picture.rgba), "");
        std::vector<std::uint8_t> bytes = read_bytes(path);
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                &width, &height, &channels, 4);
        EXPECT_NE(pixels, nullptr) << stbi_failure_reason();
        if (pixels != nullptr) {
            EXPECT_EQ(width, picture.width);
            EXPECT_EQ(height, picture.height);
            EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + picture.rgba.size()),
                      picture.rgba);
            stbi_image_free(pixels);
        }
        return bytes;
    }

    std::filesystem::path folder_;
};

constexpr std::size_t colour_type_at = 8 + 8 + 9; // signature, IHDR length and type, 9 bytes

// Whether the PNG holds a chunk of the type.
bool has_chunk(const std::vector<std::uint8_t>& png, const std::string& type) {
    return std::search(png.begin(), png.end(), type.begin(), type.end()) != png.end();
}

// Colour type 3 stands only where libdeflate encodes: stb_image_write writes RGBA always.
#ifdef ZOV_HAVE_LIBDEFLATE
constexpr std::uint8_t few_colours_type = 3;
#else
constexpr std::uint8_t few_colours_type = 6;
#endif

TEST_F(PngFileTest, PictureOfFewOpaqueColoursKeepsEveryPixel) {
    // 256 colours exactly, each in a run of 3 and again later, no pixel see-through.
    const Picture picture = make_picture(40, 40, [](int p) {
        return (static_cast<std::uint32_t>(p / 3 % 256) * 0x010305u) << 8 | 0xFF;
    });
    const std::vector<std::uint8_t> png = round_trip(picture);
    ASSERT_GT(png.size(), colour_type_at);
    EXPECT_EQ(png[colour_type_at], few_colours_type);
    EXPECT_FALSE(has_chunk(png, "tRNS"));
}

TEST_F(PngFileTest, SeeThroughPixelsTakeOnePaletteEntry) {
    // 255 opaque colours and the fully see-through pixel, first met after opaque ones.
    const Picture picture = make_picture(33, 17, [](int p) -> std::uint32_t {
        return p % 7 == 3 ? 0 : (static_cast<std::uint32_t>(p % 255) * 0x00070B0Du) << 8 | 0xFF;
    });
    const std::vector<std::uint8_t> png = round_trip(picture);
    ASSERT_GT(png.size(), colour_type_at);
    EXPECT_EQ(png[colour_type_at], few_colours_type);
    if (few_colours_type == 3) {
        // One alpha: the see-through entry stands first in the palette.
        const std::vector<std::uint8_t> trns = {0, 0, 0, 1, 't', 'R', 'N', 'S', 0};
        EXPECT_NE(std::search(png.begin(), png.end(), trns.begin(), trns.end()), png.end());
    }
}

TEST_F(PngFileTest, PictureOfMoreThan256ColoursIsWrittenAsRgba) {
    // 257 colours: one more than a palette holds, the see-through one among them.
    const Picture picture = make_picture(257, 3, [](int p) -> std::uint32_t {
        return p % 257 == 0 ? 0 : static_cast<std::uint32_t>(p % 257) << 16 | 0x80FF;
    });
    const std::vector<std::uint8_t> png = round_trip(picture);
    ASSERT_GT(png.size(), colour_type_at);
    EXPECT_EQ(png[colour_type_at], 6);
    EXPECT_FALSE(has_chunk(png, "PLTE"));
}

TEST_F(PngFileTest, PartlySeeThroughColoursKeepTheirAlpha) {
    // Alphas other than 0 and 255 go in tRNS too, each with its colour.
    const Picture picture = make_picture(8, 8, [](int p) -> std::uint32_t {
        return static_cast<std::uint32_t>(p % 4) * 0x40000000u |
               static_cast<std::uint32_t>(p % 5) * 60;
    });
    round_trip(picture);
}

TEST_F(PngFileTest, FolderThatIsMissingIsReported) {
    const Picture picture = make_picture(2, 2, [](int) { return 0xFFu; });
    EXPECT_EQ(write_png(folder_ / "missing" / "picture.png", 2, 2, picture.rgba),
              "it can't be created");
}

} // namespace
} // namespace zov
