#include "texture/texture_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "texture/opacity_mask.h"
#include "wad_builder.h"

namespace zov {
namespace {

using test::Bytes;
using test::Column;
using test::make_picture;
using test::make_solid_picture;
using test::Placement;

enum class Wad { iwad, pwad };

// One patch lump of a WAD as the patch step leaves it: filled (width, height and the
// mask decoded from its picture) or not reached (all fields zero).
struct PatchLump {
    Wad kind = Wad::iwad;
    LumpName name{};
    bool filled = false;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::shared_ptr<const PatchMask> mask; // null: no see-through pixel
};

// The lumps of an IWAD and a PWAD, indexed into lump indexes the way the WAD passes
// index them, with a plain lookup of its own for the reference.
class PatchWads {
  public:
    PatchWads& add(Wad kind, std::string_view name, std::int16_t width, std::int16_t height,
                   const Bytes& picture) {
        PictureDamage damage;
        std::shared_ptr<const PatchMask> mask =
            build_opacity_mask(width, height, ByteReader(picture), damage);
        lumps_.push_back({kind, make_lump_name(name), true, width, height, std::move(mask)});
        return *this;
    }
    PatchWads& add_solid(Wad kind, std::string_view name, std::int16_t width, std::int16_t height) {
        return add(kind, name, width, height, make_solid_picture(width, height));
    }
    // A lump the patch step never reached: a zero-size lump, or one no PNAMES lists.
    PatchWads& add_unfilled(Wad kind, std::string_view name) {
        lumps_.push_back({kind, make_lump_name(name), false, 0, 0, nullptr});
        return *this;
    }

    // The two lump indexes, made anew, holding these lumps in the order added; the
    // PWAD's is looked in only when pwad_in_use.
    PatchIndexes indexes(bool pwad_in_use) {
        for (Wad kind : {Wad::iwad, Wad::pwad}) {
            LumpIndex& index = kind == Wad::iwad ? iwad_ : pwad_;
            index.reset(lumps_.size());
            std::int32_t i = 0;
            for (const PatchLump& lump : lumps_)
                if (lump.kind == kind)
                    index.index_lump(i++, DirectoryEntry{0, lump.filled ? 100 : 0, lump.name});
            i = 0;
            for (const PatchLump& lump : lumps_) {
                if (lump.kind != kind)
                    continue;
                LumpNode* node = index.find(lump.name);
                // Later lumps of a matching name are never found, and never filled.
                if (node->directory_index == i++ && lump.filled) {
                    node->patch.width = lump.width;
                    node->patch.height = lump.height;
                    if (lump.mask)
                        node->patch.mask = lump.mask.get();
                }
            }
        }
        return {pwad_in_use ? &pwad_ : nullptr, &iwad_, {}};
    }

    // The first lump whose name matches, in the PWAD first when one is in use.
    const PatchLump* lookup(const LumpName& name, bool pwad_in_use) const;

  private:
    LumpIndex iwad_;
    LumpIndex pwad_;
    std::vector<PatchLump> lumps_;
};

// What find() gives for each name, as a texture pass looks the table up ahead.
std::vector<LumpNode*> look_up_ahead(const PatchIndexes& patches,
                                     const std::vector<LumpName>& names) {
    std::vector<LumpNode*> listed;
    for (const LumpName& name : names)
        listed.push_back(patches.find(name));
    return listed;
}

// Two names match when every byte matches with bit 0x20 ignored.
bool names_match(const LumpName& a, const LumpName& b) {
    for (std::size_t i = 0; i < 8; ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

const PatchLump* PatchWads::lookup(const LumpName& name, bool pwad_in_use) const {
    for (Wad kind : {Wad::pwad, Wad::iwad}) {
        if (kind == Wad::pwad && !pwad_in_use)
            continue;
        for (const PatchLump& lump : lumps_)
            if (lump.kind == kind && names_match(lump.name, name))
                return &lump;
    }
    return nullptr;
}

std::vector<LumpName> names_of(const std::vector<std::string>& names) {
    std::vector<LumpName> out;
    for (const std::string& name : names)
        out.push_back(make_lump_name(name));
    return out;
}

TextureAnalysis analyze(const PatchIndexes& patches, std::int32_t width, std::int32_t height,
                        const std::vector<Placement>& placements,
                        const std::vector<LumpName>& names,
                        std::optional<int> patch_count = std::nullopt) {
    const Bytes bytes = test::make_placements(placements);
    const auto count =
        static_cast<std::int16_t>(patch_count.value_or(static_cast<int>(placements.size())));
    return analyze_texture(patches, width, height, count, ByteReader(bytes), names);
}

// The analysis as byte maps: a count per column and a coverage byte per pixel, each
// placement counted over the columns it spans and OR-ing its mask (or 1 for a patch
// without see-through pixels) into the pixels it reaches. Width and width × height
// are not negative here.
TextureAnalysis reference_analysis(const PatchWads& wads, bool pwad_in_use, std::int32_t width,
                                   std::int32_t height, std::int16_t patch_count,
                                   const std::vector<Placement>& placements,
                                   const std::vector<LumpName>& names) {
    std::vector<int> counts(static_cast<std::size_t>(width), 0);
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * height, 0);
    LumpName cached_name{};
    const PatchLump* cached = nullptr;
    for (int p = 0; p < patch_count; ++p) {
        const int ox = placements[p].x;
        const int oy = placements[p].y;
        if (ox >= width)
            continue;
        const TextureAnalysis dropped{0, 0, {}, placements[p].patch};
        if (placements[p].patch < 0 || placements[p].patch >= static_cast<int>(names.size()))
            return dropped; // no name: a patch not found
        const LumpName& name = names[static_cast<std::size_t>(placements[p].patch)];
        if (!names_match(name, cached_name)) {
            cached_name = name;
            cached = wads.lookup(name, pwad_in_use);
        }
        if (cached == nullptr)
            return dropped;
        const bool see_through = cached->filled && cached->mask != nullptr;
        if (ox == 0 && oy == 0 && patch_count == 1 && !see_through)
            return TextureAnalysis{1, 0, {}};
        const int pw = cached->filled ? cached->width : 0;
        const int ph = cached->filled ? cached->height : 0;
        for (int k = 0; k < pw; ++k) {
            const int x = ox + k;
            if (x < 0)
                continue;
            if (x >= width)
                break;
            ++counts[static_cast<std::size_t>(x)];
        }
        for (int r = 0; r < ph; ++r) {
            const int y = oy + r;
            if (y < 0)
                continue;
            if (y >= height)
                break;
            for (int c = 0; c < pw; ++c) {
                const int x = ox + c;
                if (x < 0)
                    continue;
                if (x >= width)
                    break;
                std::uint8_t opaque = 1;
                if (see_through) { // the mask byte at row r, column c
                    opaque = 0;
                    for (const RowSpan& span : cached->mask->column(c))
                        if (span.begin <= r && r < span.end)
                            opaque = 1;
                }
                coverage[static_cast<std::size_t>(y) * width + x] |= opaque;
            }
        }
    }
    TextureAnalysis result{patch_count, 0, {}};
    bool shared = false;
    std::vector<std::uint8_t> map(static_cast<std::size_t>(width), 0);
    for (int x = 0; x < width; ++x) {
        map[static_cast<std::size_t>(x)] = counts[static_cast<std::size_t>(x)] >= 2 ? 1 : 0;
        shared = shared || counts[static_cast<std::size_t>(x)] >= 2;
    }
    if (shared)
        result.column_map = map;
    else
        result.patch_count = 1;
    for (std::uint8_t byte : coverage)
        if (byte == 0) {
            result.transparent = 1;
            break;
        }
    return result;
}

void expect_same(const TextureAnalysis& got, const TextureAnalysis& want) {
    EXPECT_EQ(got.patch_count, want.patch_count);
    EXPECT_EQ(got.transparent, want.transparent);
    EXPECT_EQ(got.column_map, want.column_map);
    if (want.patch_count == 0) {
        EXPECT_EQ(got.missing_patch_index, want.missing_patch_index);
    }
}

// A column map of width bytes with ones in [begin, end).
std::vector<std::uint8_t> map_with_ones(int width, int begin, int end) {
    std::vector<std::uint8_t> map(static_cast<std::size_t>(width), 0);
    for (int x = begin; x < end; ++x)
        map[static_cast<std::size_t>(x)] = 1;
    return map;
}

// 64 × 128 with a window: rows 32 to 95 of columns 16 to 47 are see-through.
Bytes window_picture() {
    std::vector<Column> columns;
    for (int x = 0; x < 64; ++x)
        columns.push_back(x >= 16 && x < 48 ? Column{{0, 32}, {96, 32}} : Column{{0, 128}});
    return make_picture(64, 128, columns);
}

class TextureAnalysisTest : public ::testing::Test {
  protected:
    TextureAnalysisTest() {
        wads.add_solid(Wad::iwad, "WALL64", 64, 128)
            .add_solid(Wad::iwad, "SMALL", 16, 16)
            .add(Wad::iwad, "WINDOW", 64, 128, window_picture())
            .add_unfilled(Wad::iwad, "EMPTY")
            .add_unfilled(Wad::iwad, std::string(8, '\0'));
    }
    // Patch indexes into names.
    enum : std::int16_t { wall, small, window, empty, missing, wall_lower, nul_name, space_name };
    const std::vector<LumpName> names = names_of({"WALL64", "SMALL", "WINDOW", "EMPTY", "NOSUCH",
                                                  "wall64", std::string(8, '\0'), "        "});
    PatchWads wads;
};

struct CompositionCase {
    const char* what;
    std::int32_t width;
    std::int32_t height;
    std::vector<Placement> placements;
    int patch_count; // -1: the number of placements
    TextureAnalysis want;
};

TEST_F(TextureAnalysisTest, ComposesTexturesFromPlacements) {
    using P = Placement;
    std::vector<P> crowd(200, P{5, 0, small});
    const std::vector<CompositionCase> cases = {
        {"one opaque patch at the origin", 64, 128, {{0, 0, wall}}, -1, {1, 0, {}}},
        {"one opaque patch at the origin, smaller than the texture",
         64,
         128,
         {{0, 0, small}},
         -1,
         {1, 0, {}}},
        {"the small patch one column right: no shortcut", 16, 16, {{1, 0, small}}, -1, {1, 1, {}}},
        {"the small patch one row down: no shortcut", 16, 16, {{0, 1, small}}, -1, {1, 1, {}}},
        {"at the origin but the definition counts 2",
         64,
         128,
         {{0, 0, small}, {64, 0, small}},
         -1,
         {1, 1, {}}},
        {"a see-through patch alone", 64, 128, {{0, 0, window}}, -1, {1, 1, {}}},
        // The window's picture tells only for a texture of its own size.
        {"a see-through patch alone, its window below the texture",
         64,
         32,
         {{0, 0, window}},
         -1,
         {1, 0, {}}},
        {"a see-through patch alone, its window right of the texture",
         16,
         128,
         {{0, 0, window}},
         -1,
         {1, 0, {}}},
        {"side by side", 128, 128, {{0, 0, wall}, {64, 0, wall}}, -1, {1, 0, {}}},
        {"overlapping, right part uncovered",
         128,
         128,
         {{0, 0, wall}, {32, 0, wall}},
         -1,
         {2, 1, map_with_ones(128, 32, 64)}},
        {"an opaque patch fills the window",
         64,
         128,
         {{0, 0, window}, {0, 0, wall}},
         -1,
         {2, 0, map_with_ones(64, 0, 64)}},
        {"a small patch fills only part of the window",
         64,
         128,
         {{0, 0, window}, {16, 32, small}},
         -1,
         {2, 1, map_with_ones(64, 16, 32)}},
        {"one right of the texture is skipped, even with a bad index",
         128,
         128,
         {{0, 0, wall}, {128, 0, 999}, {32, 0, wall}},
         -1,
         {3, 1, map_with_ones(128, 32, 64)}},
        {"one right of the texture with a missing patch",
         64,
         128,
         {{0, 0, wall}, {64, 0, missing}},
         -1,
         {1, 0, {}}},
        {"one below the texture still counts its columns",
         64,
         128,
         {{0, 0, wall}, {0, 128, wall}},
         -1,
         {2, 0, map_with_ones(64, 0, 64)}},
        {"one above the texture still counts its columns",
         64,
         128,
         {{0, -128, wall}, {0, 0, wall}},
         -1,
         {2, 0, map_with_ones(64, 0, 64)}},
        {"one left of the texture counts nothing",
         64,
         128,
         {{-64, 0, wall}, {0, 0, wall}},
         -1,
         {1, 0, {}}},
        {"one left of the texture is still looked up",
         64,
         128,
         {{-64, 0, missing}, {0, 0, wall}},
         -1,
         {0, 0, {}, missing}},
        {"partly left and above", 16, 16, {{-8, -8, small}, {8, 8, small}}, -1, {1, 1, {}}},
        {"the third patch is missing",
         128,
         128,
         {{0, 0, wall}, {32, 0, wall}, {64, 0, missing}},
         -1,
         {0, 0, {}, missing}},
        {"patch index past the table", 64, 128, {{0, 0, 8}}, -1, {0, 0, {}, 8}},
        {"negative patch index", 64, 128, {{0, 0, -1}}, -1, {0, 0, {}, -1}},
        {"patch count 0", 64, 128, {{0, 0, wall}}, 0, {1, 1, {}}},
        {"negative patch count", 64, 128, {{0, 0, wall}}, -3, {1, 1, {}}},
        {"patch count 0, height 0", 64, 0, {}, 0, {1, 0, {}}},
        {"every placement right of the texture",
         64,
         128,
         {{64, 0, missing}, {100, 0, wall}},
         -1,
         {1, 1, {}}},
        {"width 0: a placement at x 0 is skipped", 0, 128, {{0, 0, missing}}, -1, {1, 0, {}}},
        {"width 0: a negative x is looked up and found", 0, 128, {{-5, 0, wall}}, -1, {1, 0, {}}},
        {"width 0: a negative x is looked up and missing",
         0,
         128,
         {{-5, 0, missing}},
         -1,
         {0, 0, {}, missing}},
        {"200 placements on one column", 32, 16, crowd, -1, {200, 1, map_with_ones(32, 5, 21)}},
        {"an unfilled patch alone at the origin takes the shortcut",
         64,
         128,
         {{0, 0, empty}},
         -1,
         {1, 0, {}}},
        {"an unfilled patch counts and covers nothing",
         16,
         16,
         {{0, 0, empty}, {0, 0, small}},
         -1,
         {1, 0, {}}},
        {"names match without regard to case", 64, 128, {{0, 0, wall_lower}}, -1, {1, 0, {}}},
        {"consecutive names that match are one patch",
         64,
         128,
         {{0, 0, wall}, {0, 0, wall_lower}},
         -1,
         {2, 0, map_with_ones(64, 0, 64)}},
        // The cache starts as eight zero bytes that no patch was found for.
        {"a first name of NUL bytes matches the empty cache",
         64,
         128,
         {{0, 0, nul_name}},
         -1,
         {0, 0, {}, nul_name}},
        {"a first name of spaces matches the empty cache",
         64,
         128,
         {{0, 0, space_name}},
         -1,
         {0, 0, {}, space_name}},
        {"a NUL name after another name is looked up",
         16,
         16,
         {{0, 0, small}, {0, 0, nul_name}},
         -1,
         {1, 0, {}}},
        {"a skipped placement leaves the cache empty",
         16,
         16,
         {{16, 0, small}, {0, 0, nul_name}},
         -1,
         {0, 0, {}, nul_name}},
    };
    const PatchIndexes patches = wads.indexes(false);
    const std::vector<LumpNode*> listed = look_up_ahead(patches, names);
    PatchIndexes patches_looked_up_ahead = patches;
    patches_looked_up_ahead.listed = listed;
    for (const CompositionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int count =
            c.patch_count == -1 ? static_cast<int>(c.placements.size()) : c.patch_count;
        expect_same(analyze(patches, c.width, c.height, c.placements, names, count), c.want);
        expect_same(analyze(patches_looked_up_ahead, c.width, c.height, c.placements, names, count),
                    c.want);
        expect_same(reference_analysis(wads, false, c.width, c.height, count, c.placements, names),
                    c.want);
    }
}

TEST_F(TextureAnalysisTest, SizesThatCannotBeAllocatedEndTheRun) {
    const PatchIndexes patches = wads.indexes(false);
    struct SizeCase {
        std::int32_t width;
        std::int32_t height;
        const char* line; // nullptr: no error
    };
    const SizeCase cases[] = {
        {-1, 128, "==    Error: Can't malloc -1 bytes"},
        {-64, -2, "==    Error: Can't malloc -64 bytes"}, // the column map comes first
        {-32768, 0, "==    Error: Can't malloc -32768 bytes"},
        {5, -3, "==    Error: Can't malloc -15 bytes"},
        {32767, -32768, "==    Error: Can't malloc -1073709056 bytes"},
        {0, -3, nullptr},
        {0, -32768, nullptr},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The placements do not matter: even a missing patch does not spare the error.
        const std::vector<Placement> placements = {{-10, 0, missing}};
        if (c.line == nullptr) {
            expect_same(analyze(patches, c.width, c.height, placements, names, 0), {1, 0, {}});
            continue;
        }
        try {
            analyze(patches, c.width, c.height, placements, names);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& error) {
            EXPECT_STREQ(error.what(), c.line);
        }
    }
}

TEST(TextureAnalysisLookup, PatchesAreFoundInThePwadFirst) {
    PatchWads wads;
    wads.add_solid(Wad::iwad, "WALL", 64, 128)
        .add_solid(Wad::pwad, "WALL", 16, 128)
        .add_solid(Wad::iwad, "IWADONLY", 64, 128)
        .add_solid(Wad::pwad, "PWADONLY", 64, 128);
    const std::vector<LumpName> names = names_of({"WALL", "IWADONLY", "PWADONLY"});
    const std::vector<Placement> twice = {{0, 0, 0}, {0, 0, 0}};

    const PatchIndexes with_pwad = wads.indexes(true);
    expect_same(analyze(with_pwad, 64, 128, twice, names), {2, 1, map_with_ones(64, 0, 16)});
    expect_same(analyze(with_pwad, 64, 128, {{0, 1, 1}}, names), {1, 1, {}});
    expect_same(analyze(with_pwad, 64, 128, {{0, 1, 2}}, names), {1, 1, {}});

    // Without a PWAD in use its index is not searched, even when it holds lumps.
    const PatchIndexes without_pwad = wads.indexes(false);
    expect_same(analyze(without_pwad, 64, 128, twice, names), {2, 0, map_with_ones(64, 0, 64)});
    expect_same(analyze(without_pwad, 64, 128, {{0, 1, 2}}, names), {0, 0, {}, 2});
}

TEST(TextureAnalysisLookup, TheEarliestMatchingLumpIsUsed) {
    PatchWads wads;
    wads.add_solid(Wad::iwad, "WALL", 16, 16).add_solid(Wad::iwad, "wall", 64, 64);
    const std::vector<LumpName> names = names_of({"WALL"});
    expect_same(analyze(wads.indexes(false), 64, 64, {{0, 0, 0}, {0, 0, 0}}, names),
                {2, 1, map_with_ones(64, 0, 16)});
}

// Random pictures: some wholly opaque; the others in runs of alike columns, each run
// full, full but for a hole, or random posts (gaps, wraps, rows past height); now and
// then a column table that stops short of the width.
Bytes random_picture(std::mt19937& random, std::int16_t width, std::int16_t height) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int full = std::clamp<int>(height, 0, 255);
    auto length = [](int n) { return static_cast<std::uint8_t>(n); };
    std::vector<Column> columns;
    const bool solid = pick(0, 3) == 0;
    while (static_cast<int>(columns.size()) < width) {
        Column column;
        const int shape = solid ? 0 : pick(0, 2);
        if (shape == 0) {
            column.push_back({0, length(full)});
        } else if (shape == 1) {
            const int hole_begin = pick(0, full);
            const int hole_end = pick(hole_begin, full);
            column.push_back({0, length(hole_begin)});
            if (hole_end < 255)
                column.push_back({length(hole_end), length(full - hole_end)});
        } else {
            const int posts = pick(0, 3);
            for (int p = 0; p < posts; ++p)
                column.push_back(
                    {length(pick(0, std::max(full, 1))), length(pick(0, std::max(height / 2, 3)))});
        }
        for (int run = pick(1, 6); run > 0 && static_cast<int>(columns.size()) < width; --run)
            columns.push_back(column);
    }
    return make_picture(width, height, columns);
}

// A picture whose column table stops after held of its width columns, where the
// picture ends. Each column held points at a post that stands in the header's offset
// fields (top 0, length rows), so those columns keep rows 0 to rows - 1 and the
// columns past the table have none.
Bytes short_table_picture(std::int16_t width, std::int16_t height, int held, int rows) {
    Bytes picture;
    test::put_i16(picture, width);
    test::put_i16(picture, height);
    picture.push_back(0);
    picture.push_back(static_cast<std::uint8_t>(rows));
    test::put_i16(picture, 0);
    for (int c = 0; c < held; ++c)
        test::put_i32(picture, 4);
    return picture;
}

TEST(TextureAnalysisRandom, MatchesTheByteMaps) {
    std::mt19937 random(7031);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Names that match or nearly match each other: case, NUL against space, bytes after a NUL.
    const std::vector<std::string> pool = {"P0",
                                           "p0",
                                           "P0      ",
                                           "P1",
                                           "P2",
                                           "P3",
                                           "P4",
                                           std::string("P1\0X", 4),
                                           std::string(8, '\0'),
                                           "        ",
                                           "GONE"};
    // Mostly names that some lump answers to, now and then an odd one.
    auto pool_name = [&] {
        return pool[static_cast<std::size_t>(pick(0, 9) == 0 ? pick(7, 10) : pick(0, 6))];
    };
    for (int round = 0; round < 100; ++round) {
        PatchWads wads;
        auto add_lump = [&](Wad kind, const std::string& name) {
            if (pick(0, 6) == 0) {
                wads.add_unfilled(kind, name);
                return;
            }
            const auto width =
                static_cast<std::int16_t>(pick(0, 6) == 0 ? pick(-2, 0) : pick(1, 24));
            const int kind_of_height = pick(0, 9);
            const auto height = static_cast<std::int16_t>(kind_of_height == 0   ? pick(250, 300)
                                                          : kind_of_height == 1 ? pick(-2, 0)
                                                                                : pick(1, 24));
            const bool short_table = width > 1 && pick(0, 7) == 0;
            wads.add(kind, name, width, height,
                     short_table
                         ? short_table_picture(width, height, pick(1, width - 1),
                                               pick(1, std::clamp<int>(height, 1, 255)))
                         : random_picture(random, std::max<std::int16_t>(width, 0), height));
        };
        // Most names have a lump in the IWAD; more lumps, in either WAD, may shadow them.
        for (const char* name : {"P0", "P1", "P2", "P3", "P4"})
            if (pick(0, 7) != 0)
                add_lump(Wad::iwad, name);
        const int extra = pick(0, 6);
        for (int i = 0; i < extra; ++i)
            add_lump(pick(0, 1) == 0 ? Wad::iwad : Wad::pwad, pool_name());
        std::vector<LumpName> names;
        const int name_count = pick(1, 8);
        for (int i = 0; i < name_count; ++i)
            names.push_back(make_lump_name(pool_name()));

        const bool pwad_in_use = pick(0, 1) == 1;
        const PatchIndexes plain = wads.indexes(pwad_in_use);
        // Half the rounds find the table's names ahead, as the texture pass does.
        const std::vector<LumpNode*> listed = look_up_ahead(plain, names);
        PatchIndexes patches = plain;
        if (round % 2 == 1)
            patches.listed = listed;
        for (int texture = 0; texture < 50; ++texture) {
            const int width = pick(0, 9) == 0 ? 0 : pick(1, 24);
            const int height = pick(0, 9) == 0 ? 0 : pick(1, 24);
            // Now and then more placements than the sweep merges unsorted in a column.
            const int placement_count = pick(0, 9) == 0 ? pick(8, 12) : pick(0, 7);
            std::vector<Placement> placements(static_cast<std::size_t>(placement_count));
            for (Placement& p : placements) {
                const int index = pick(0, 24) == 0 ? (pick(0, 1) == 0 ? -1 : name_count)
                                                   : pick(0, name_count - 1);
                p = {static_cast<std::int16_t>(pick(-12, width + 2)),
                     static_cast<std::int16_t>(pick(-12, height + 2)),
                     static_cast<std::int16_t>(index)};
            }
            // Often a single placement at the origin, where the shortcut may apply.
            if (pick(0, 4) == 0 && !placements.empty())
                placements[0].x = placements[0].y = 0;
            const int count = pick(0, 9) == 0 ? pick(-2, 0) : static_cast<int>(placements.size());
            SCOPED_TRACE("round " + std::to_string(round) + " texture " + std::to_string(texture));
            expect_same(analyze(patches, width, height, placements, names, count),
                        reference_analysis(wads, pwad_in_use, width, height,
                                           static_cast<std::int16_t>(count), placements, names));
            if (HasFailure())
                return;
        }
    }
}

} // namespace
} // namespace zov
