#include "texture/texture_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/warning_sink.h"
#include "texture/patch_table.h"
#include "texture/texture_analysis.h"
#include "wad/directory.h"
#include "wad_builder.h"

namespace zov {
namespace {

using test::Bytes;
using test::Column;
using test::make_picture;
using test::make_solid_picture;
using test::Placement;
using test::Post;
using test::WadBuilder;

// Warnings of the patch step, kept rather than printed.
class KeptWarnings final : public WarningSink {
  public:
    void warning(std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

// An IWAD of patches, written out, indexed and its patches decoded as a run does.
class PictureWad {
  public:
    explicit PictureWad(const std::vector<std::pair<std::string, Bytes>>& patches) {
        static int made = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("zov_picture_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
        WadBuilder builder;
        std::vector<std::string> names;
        for (const auto& [name, picture] : patches) {
            names.push_back(name);
            builder.add(name, picture);
        }
        // A name no lump has, for placements of a missing patch.
        names.push_back("NOWHERE");
        builder.add("PNAMES", test::make_pnames(names));
        test::write_file(path_, builder.build());
        file_ = std::make_unique<WadFile>(path_.string());
        directory_ = load_directory(*file_, index_);
        const PatchWad own{file_.get(), &directory_.entries, &index_};
        patch_names_ = build_patch_masks(own, nullptr, {}, masks_, warnings_).names;
    }
    ~PictureWad() {
        file_.reset();
        std::filesystem::remove(path_);
    }

    ComposedTexture compose(std::int32_t width, std::int32_t height,
                            const std::vector<Placement>& placements) {
        const Bytes bytes = test::make_placements(placements);
        PatchDrawings drawings(
            [this](const LumpNode& patch) {
                const DirectoryEntry& entry = entry_of(patch);
                return PatchPlace{file_.get(), entry.offset, entry.size};
            },
            [this](const LumpNode& patch) {
                const DirectoryEntry& entry = entry_of(patch);
                return file_->read_at(entry.offset, entry.size);
            });
        return compose_texture(patches(), width, height,
                               static_cast<std::int16_t>(placements.size()), ByteReader(bytes),
                               patch_names_, drawings);
    }
    const DirectoryEntry& entry_of(const LumpNode& patch) const {
        return directory_.entries[static_cast<std::size_t>(patch.directory_index)];
    }
    TextureAnalysis analyze(std::int32_t width, std::int32_t height,
                            const std::vector<Placement>& placements) {
        const Bytes bytes = test::make_placements(placements);
        return analyze_texture(patches(), width, height,
                               static_cast<std::int16_t>(placements.size()), ByteReader(bytes),
                               patch_names_);
    }
    std::int16_t missing_index() const {
        return static_cast<std::int16_t>(patch_names_.size() - 1);
    }

  private:
    PatchIndexes patches() { return {nullptr, &index_, {}}; }

    std::filesystem::path path_;
    KeptWarnings warnings_;
    LumpIndex index_;
    MaskArena masks_;
    std::unique_ptr<WadFile> file_;
    Directory directory_;
    std::vector<LumpName> patch_names_;
};

// The picture as rows of characters: '.' for an uncovered pixel, else the index's digit.
std::vector<std::string> rows_of(const TexturePicture& picture) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const auto p = static_cast<std::size_t>(y * picture.width + x);
            row += picture.covered[p] ? static_cast<char>('0' + picture.indices[p] % 10) : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> composed_rows(PictureWad& wad, std::int32_t width, std::int32_t height,
                                       const std::vector<Placement>& placements) {
    const ComposedTexture composed = wad.compose(width, height, placements);
    EXPECT_TRUE(composed.picture) << composed.refusal;
    return composed.picture ? rows_of(*composed.picture) : std::vector<std::string>{};
}

TEST(TexturePicture, LaterPatchesAreDrawnOverEarlierOnesInDefinitionOrder) {
    PictureWad wad({{"BIG", make_solid_picture(4, 3, 1)},
                    {"SMALL", make_solid_picture(2, 2, 2)},
                    {"HOLEY", make_picture(2, 3, {{{0, 1, 3}, {2, 1, 3}}, {}})}});
    EXPECT_EQ(composed_rows(wad, 6, 4, {{0, 0, 0}, {1, 2, 1}}),
              (std::vector<std::string>{"1111..", "1111..", "1221..", ".22..."}));
    // The other order: the big patch covers the small one.
    EXPECT_EQ(composed_rows(wad, 6, 4, {{1, 2, 1}, {0, 0, 0}}),
              (std::vector<std::string>{"1111..", "1111..", "1111..", ".22..."}));
    // A see-through patch lets the earlier one show through its holes; a negative
    // origin cuts it.
    EXPECT_EQ(composed_rows(wad, 4, 3, {{0, 0, 0}, {0, -1, 2}}),
              (std::vector<std::string>{"1111", "3111", "1111"}));
}

TEST(TexturePicture, RowsAreCountedAsTheAnalysisCountsThem) {
    // Posts with the longest post's worth of bytes after them are copied whole, those
    // near the lump's end a byte at a time: the same rows either way.
    for (const std::size_t padding : {0, 300}) {
        SCOPED_TRACE(padding);
        const auto padded = [&](Bytes picture) {
            picture.resize(picture.size() + padding, 0);
            return picture;
        };
        PictureWad wad({// Rows run on from 255 to 0, and only rows below 256 are drawn.
                        {"TALL", padded(make_picture(1, 300, {{{250, 10, 4}}}))},
                        // Rows at or past the patch's height are not drawn.
                        {"SHORT", padded(make_picture(1, 3, {{{1, 5, 5}}}))}});
        const std::vector<std::string> tall = composed_rows(wad, 1, 300, {{0, 0, 0}});
        ASSERT_EQ(tall.size(), 300u);
        for (std::size_t y = 0; y < tall.size(); ++y)
            EXPECT_EQ(tall[y], y < 4 || (y >= 250 && y < 256) ? "4" : ".") << "row " << y;
        EXPECT_EQ(composed_rows(wad, 1, 5, {{0, 1, 1}}),
                  (std::vector<std::string>{".", ".", "5", "5", "."}));
    }
}

TEST(TexturePicture, DamagedPicturesAreDrawnAsFarAsTheyGo) {
    // Column 0's only post claims 6 pixels, of which the lump holds 2: the post's rows
    // are covered (the analysis counts them so), the missing pixels as index 0. Column
    // 1 starts past the lump's end, and column 2's offset is the post's first bytes.
    Bytes picture;
    test::put_i16(picture, 3);
    test::put_i16(picture, 6);
    test::put_i32(picture, 0);
    test::put_i32(picture, 16);
    test::put_i32(picture, 1000);
    picture.insert(picture.end(), {0, 6, 0, 7, 7});
    PictureWad wad({{"CUT", picture}});
    EXPECT_EQ(composed_rows(wad, 3, 6, {{0, 0, 0}}),
              (std::vector<std::string>{"7..", "7..", "0..", "0..", "0..", "0.."}));
    EXPECT_EQ(wad.analyze(3, 6, {{0, 0, 0}}).transparent, 1);
}

TEST(TexturePicture, MissingPatchesAndUndrawableTextures) {
    PictureWad wad({{"WALL", make_solid_picture(2, 2, 1)}});
    const std::int16_t nowhere = wad.missing_index();
    // The third placement's patch is missing: no picture, and its index is told.
    ComposedTexture composed = wad.compose(4, 2, {{0, 0, 0}, {2, 0, 0}, {1, 0, nowhere}});
    EXPECT_FALSE(composed.picture);
    EXPECT_EQ(composed.missing_patch_index, nowhere);
    // A placement right of the texture is not looked up, as in the analysis.
    EXPECT_TRUE(wad.compose(4, 2, {{0, 0, 0}, {4, 0, nowhere}}).picture);
    for (const auto& [width, height] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {32767, 32767}}) {
        composed = wad.compose(width, height, {{0, 0, 0}});
        EXPECT_FALSE(composed.picture) << width << "x" << height;
        EXPECT_NE(composed.refusal.find("no picture can be made"), std::string::npos);
    }
}

// Drawing is bounded by a few times the lump's bytes for decoding and the texture's
// pixels for drawing; a texture past either is refused, naming why.
TEST(TexturePicture, WorkPastTheBoundsIsRefused) {
    PictureWad wad({{"SHARED", test::make_chained_picture(2000, 8, 2000, 0, false)},
                    {"STAGGER", test::make_chained_picture(2000, 8, 2000, 0, true)},
                    {"WALL", make_solid_picture(64, 64, 1)}});
    // One chain shared by every column is walked once.
    EXPECT_TRUE(wad.compose(2000, 8, {{0, 0, 0}}).picture);
    // Columns that each walk most of one chain: width × posts.
    ComposedTexture composed = wad.compose(2000, 8, {{0, 0, 1}});
    EXPECT_FALSE(composed.picture);
    EXPECT_NE(composed.refusal.find("STAGGER"), std::string::npos) << composed.refusal;
    // 64 × 64 pixels take 5 placements of the whole, not 40.
    EXPECT_TRUE(wad.compose(64, 64, std::vector<Placement>(5, {0, 0, 2})).picture);
    composed = wad.compose(64, 64, std::vector<Placement>(40, {0, 0, 2}));
    EXPECT_FALSE(composed.picture);
    EXPECT_NE(composed.refusal.find("overlap too much"), std::string::npos) << composed.refusal;
}

// Random small textures: a pixel is left uncovered exactly when the analysis finds the
// texture transparent, but for one opaque patch at the origin, which the analysis takes
// as the whole texture whatever its size.
TEST(TexturePicture, UncoveredPixelsAgreeWithTheAnalysis) {
    std::mt19937 random(15);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // P0 to P2 opaque, 6 × 8; P3 to P7 with holes.
    std::vector<std::pair<std::string, Bytes>> patches;
    for (int p = 0; p < 8; ++p) {
        const int width = p < 3 ? 6 : 1 + below(6);
        const int height = p < 3 ? 8 : 1 + below(8);
        std::vector<Column> columns(static_cast<std::size_t>(width));
        for (Column& column : columns) {
            if (p < 3) {
                column.push_back(
                    Post{0, static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(p)});
                continue;
            }
            for (int row = below(2); row < height; row += 1 + below(4)) {
                const int length = 1 + below(height - row);
                column.push_back(Post{static_cast<std::uint8_t>(row),
                                      static_cast<std::uint8_t>(length),
                                      static_cast<std::uint8_t>(p)});
                row += length;
            }
        }
        patches.emplace_back("P" + std::to_string(p),
                             make_picture(static_cast<std::int16_t>(width),
                                          static_cast<std::int16_t>(height), columns));
    }
    PictureWad wad(patches);
    int transparent = 0;
    int opaque = 0;
    for (int t = 0; t < 600; ++t) {
        // Every other texture lies within an opaque patch placed first, so that it may
        // be covered whole; the other placements fall anywhere.
        std::vector<Placement> placements;
        int width = 1 + below(10);
        int height = 1 + below(10);
        if (t % 2 == 0) {
            const Placement base{static_cast<std::int16_t>(-below(3)),
                                 static_cast<std::int16_t>(-below(3)),
                                 static_cast<std::int16_t>(below(3))};
            placements.push_back(base);
            width = 1 + below(6 + base.x);
            height = 1 + below(8 + base.y);
        }
        for (int extra = below(3) + (t % 2 == 0 ? 0 : 1); extra > 0; --extra)
            placements.push_back({static_cast<std::int16_t>(below(12) - 3),
                                  static_cast<std::int16_t>(below(12) - 3),
                                  static_cast<std::int16_t>(below(8))});
        const TextureAnalysis analysis = wad.analyze(width, height, placements);
        const ComposedTexture composed = wad.compose(width, height, placements);
        ASSERT_TRUE(composed.picture);
        const auto& covered = composed.picture->covered;
        const bool uncovered = std::find(covered.begin(), covered.end(), 0) != covered.end();
        const bool shortcut = placements.size() == 1 && placements[0].x == 0 &&
                              placements[0].y == 0 && placements[0].patch < 3;
        if (shortcut)
            continue;
        EXPECT_EQ(uncovered, analysis.transparent == 1) << "texture " << t;
        ++(uncovered ? transparent : opaque);
    }
    // Both outcomes are well represented, or the comparison shows little.
    EXPECT_GT(transparent, 100);
    EXPECT_GT(opaque, 100);
}

} // namespace
} // namespace zov
