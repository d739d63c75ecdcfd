/*
 * Tests explain_texture against analyze_texture and against a pixel-by-pixel composition. Patches
 * builds a lump index whose nodes carry each picture's size and opacity mask, and Definition keeps
 * a texture definition's placement bytes alongside it. The random test compares record fields,
 * placement outcomes, shared runs and see-through counts over 40 rounds of four random patches
 * with 40 textures each. The hand-made test reaches the record rules, run splitting and the walk
 * past a missing patch directly.
 */
#include "texture/texture_explanation.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "texture/opacity_mask.h"
#include "wad_builder.h"

namespace zov {
namespace {

using test::Bytes;
using test::Column;
using test::Placement;

// Patches in one lump index, filled as the patch step fills them.
class Patches {
  public:
    // Adds one lump per picture, named as given, width and height from the picture.
    explicit Patches(const std::vector<std::pair<std::string, Bytes>>& lumps) {
        // Every lump gets the same directory offset and size; the lookups below find nodes by name
        // alone.
        index_.reset(lumps.size());
        for (std::size_t i = 0; i < lumps.size(); ++i)
            index_.index_lump(static_cast<std::int32_t>(i),
                              DirectoryEntry{0, 100, make_lump_name(lumps[i].first)});
        // Width and height are the picture header's first two 16-bit values, at bytes 0 and 2.
        for (const auto& [name, picture] : lumps) {
            LumpNode* node = index_.find(make_lump_name(name));
            const ByteReader reader(picture);
            node->patch.width = *reader.i16(0);
            node->patch.height = *reader.i16(2);
            PictureDamage damage;
            // node->patch.mask is a raw pointer, so masks_ owns each mask; a Patches must outlive
            // every use of its indexes().
            masks_.push_back(
                build_opacity_mask(node->patch.width, node->patch.height, reader, damage));
            node->patch.mask = masks_.back().get();
        }
    }
    PatchIndexes indexes() { return {nullptr, &index_, {}}; }

  private:
    LumpIndex index_;
    std::vector<std::shared_ptr<const PatchMask>> masks_;
};

// A definition over placements held in bytes.
struct Definition {
    // Declared before definition so bytes is already filled by the initializer when the
    // constructor body builds definition over it.
    Bytes bytes;
    TextureDefinition definition;
    Definition(const std::string& name, std::int16_t width, std::int16_t height,
               const std::vector<Placement>& placements)
        : bytes(test::make_placements(placements)) {
        definition = {make_lump_name(name), width, height,
                      static_cast<std::int16_t>(placements.size()), ByteReader(bytes)};
    }
};

// Whether a found placement's patch has an opaque pixel at its row r, column c.
bool opaque_at(const LumpNode& patch, int r, int c) {
    // A patch without a mask counts as opaque everywhere.
    if (patch.patch.mask == nullptr)
        return true;
    // Rows at or below the patch height never count, whatever a span holds there.
    if (r >= patch.patch.height)
        return false;
    for (const RowSpan& span : patch.patch.mask->column(c))
        if (span.begin <= r && r < span.end)
            return true;
    return false;
}

// The coverage of the found placements pixel by pixel: see-through count and the first.
void expect_coverage_as_byte_map(const TextureExplanation& e, int width, int height) {
    // One byte per texture pixel: the full map that explain_texture is meant to do without, kept
    // here as the reference.
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(width) * height, 0);
    for (const ExplainedPlacement& placed : e.placements) {
        if (placed.outcome != PlacementOutcome::found)
            continue;
        // Each patch pixel is tried and clipped to the texture, so negative origins and patches
        // overhanging the right or bottom edge are covered.
        for (int r = 0; r < placed.patch->patch.height; ++r)
            for (int c = 0; c < placed.patch->patch.width; ++c) {
                const int x = placed.origin_x + c;
                const int y = placed.origin_y + r;
                if (x >= 0 && x < width && y >= 0 && y < height && opaque_at(*placed.patch, r, c))
                    covered[static_cast<std::size_t>(y) * width + x] = 1;
            }
    }
    std::int64_t see_through = 0;
    std::optional<std::pair<std::int32_t, std::int32_t>> first;
    // Position p maps to (p % width, p / width); with width 4, p = 6 is column 2, row 1. A zero
    // width or height skips the loop, so there is no division by zero.
    for (int p = 0; p < width * height; ++p) {
        if (covered[static_cast<std::size_t>(p)] == 0) {
            ++see_through;
            if (!first)
                first = std::pair(p % width, p / width);
        }
    }
    EXPECT_EQ(e.pixels, std::int64_t{width} * height);
    EXPECT_EQ(e.see_through, see_through);
    EXPECT_EQ(e.first_see_through, first);
}

// The column map that the shared runs describe.
std::vector<std::uint8_t> map_of(const std::vector<SharedColumns>& shared, int width) {
    // Each run must span two or more placements, and the resulting map is 1 exactly on the columns
    // some run covers, which is how it is compared with record.column_map.
    std::vector<std::uint8_t> map(static_cast<std::size_t>(width), 0);
    for (const SharedColumns& run : shared) {
        EXPECT_GE(run.placements, 2);
        for (int x = run.first; x <= run.last; ++x)
            map[static_cast<std::size_t>(x)] = 1;
    }
    return map;
}

// One picture in three is solid, its height capped at 255. Otherwise each column gets 0 to 3 posts
// at random tops 0 to 254, so posts may overlap, leave gaps or run past row 255.
Bytes random_picture(std::mt19937& random, std::int16_t width, std::int16_t height) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    if (pick(0, 2) == 0)
        return test::make_solid_picture(width,
                                        static_cast<std::int16_t>(std::min<int>(height, 255)));
    std::vector<Column> columns(static_cast<std::size_t>(width));
    for (Column& column : columns)
        for (int posts = pick(0, 3); posts > 0; --posts)
            column.push_back({static_cast<std::uint8_t>(pick(0, 254)),
                              static_cast<std::uint8_t>(pick(1, std::max<int>(height, 1)))});
    return test::make_picture(width, height, columns);
}

// On random textures the explanation agrees with the analysis's record: the shared runs
// are its column map, a see-through pixel is its transparent flag, the rules are where
// the analysis takes them, and the counts match a pixel-by-pixel composition.
TEST(TextureExplanation, AgreesWithTheAnalysisOnRandomTextures) {
    // A fixed seed makes every round repeatable; the SCOPED_TRACE below names the round and
    // texture that failed.
    std::mt19937 random(2424);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 40; ++round) {
        std::vector<std::pair<std::string, Bytes>> lumps;
        for (const char* name : {"P0", "P1", "P2", "P3"}) {
            const auto width = static_cast<std::int16_t>(pick(1, 20));
            // One patch in six is 250 to 270 rows tall, crossing the 256 rows that post tops can
            // reach.
            const auto height =
                static_cast<std::int16_t>(pick(0, 5) == 0 ? pick(250, 270) : pick(1, 20));
            lumps.emplace_back(name, random_picture(random, width, height));
        }
        Patches patches(lumps);
        const std::vector<LumpName> names{make_lump_name("P0"), make_lump_name("p1"),
                                          make_lump_name("P2"), make_lump_name("P3"),
                                          make_lump_name("GONE")};
        for (int texture = 0; texture < 40; ++texture) {
            // One width in ten and one height in ten is 0, testing textures with no pixels.
            const int width = pick(0, 9) == 0 ? 0 : pick(1, 24);
            const int height = pick(0, 9) == 0 ? 0 : pick(1, 24);
            // Origins run from -8 to two past the size, so some placements start left of, above or
            // right of the texture.
            std::vector<Placement> placements(static_cast<std::size_t>(pick(0, 5)));
            for (Placement& p : placements)
                p = {static_cast<std::int16_t>(pick(-8, width + 2)),
                     static_cast<std::int16_t>(pick(-8, height + 2)),
                     static_cast<std::int16_t>(
                         pick(0, 30) == 0 ? 7 : pick(0, pick(0, 6) == 0 ? 4 : 3))};
            // One texture in four gets its first placement moved to (0, 0), so the
            // one_opaque_origin rule comes up often.
            if (pick(0, 3) == 0 && !placements.empty())
                placements[0].x = placements[0].y = 0;
            const Definition d("WALL", static_cast<std::int16_t>(width),
                               static_cast<std::int16_t>(height), placements);
            SCOPED_TRACE("round " + std::to_string(round) + " texture " + std::to_string(texture));
            const TextureExplanation e = explain_texture(patches.indexes(), d.definition, names);
            const TextureAnalysis record =
                analyze_texture(patches.indexes(), width, height, d.definition.patch_count,
                                *d.definition.placements, names);
            EXPECT_EQ(e.record.patch_count, record.patch_count);
            EXPECT_EQ(e.record.transparent, record.transparent);
            EXPECT_EQ(e.record.column_map, record.column_map);
            ASSERT_EQ(e.placements.size(), placements.size());
            // A placement is right_of_texture exactly when its x is at or past the width, whatever
            // its patch index.
            for (std::size_t p = 0; p < placements.size(); ++p)
                EXPECT_EQ(e.placements[p].outcome == PlacementOutcome::right_of_texture,
                          placements[p].x >= width);
            expect_coverage_as_byte_map(e, width, height);
            // With no record, the first placement whose patch wasn't found must carry the record's
            // missing_patch_index.
            if (record.patch_count == 0) {
                const ExplainedPlacement& missing = e.placements[static_cast<std::size_t>(
                    std::find_if(e.placements.begin(), e.placements.end(),
                                 [](const ExplainedPlacement& p) {
                                     return p.outcome == PlacementOutcome::missing ||
                                            p.outcome == PlacementOutcome::not_in_patch_names;
                                 }) -
                    e.placements.begin())];
                EXPECT_EQ(missing.patch_index, record.missing_patch_index);
                continue;
            }
            // The column map is compared only when there are two or more patches; one patch can
            // share no column, so shared must then be empty.
            if (record.patch_count > 1)
                EXPECT_EQ(map_of(e.shared, width), record.column_map);
            else
                EXPECT_TRUE(e.shared.empty());
            // The rule applies exactly when the single placement lies at (0, 0) and is found, and
            // its patch has no see-through pixel.
            EXPECT_EQ(e.rule == RecordRule::one_opaque_origin,
                      placements.size() == 1 && placements[0].x == 0 && placements[0].y == 0 &&
                          e.placements[0].outcome == PlacementOutcome::found &&
                          !e.placements[0].patch->patch.see_through());
            // Under that rule the record is opaque even when the patch leaves pixels uncovered, so
            // the flag is compared only otherwise.
            if (e.rule != RecordRule::one_opaque_origin) {
                EXPECT_EQ(e.see_through > 0, record.transparent == 1);
            }
            // Stops at the first failing texture so one fault doesn't flood the output with the
            // failures that follow from it.
            if (HasFailure())
                return;
        }
    }
}

// Hand-made cases the random ones reach only by chance.
TEST(TextureExplanation, RulesSharedRunsAndTheWalkPastAMissingPatch) {
    // WALL is 4×4 solid, HALF is 2×4 solid, and GRATE is 4×4 with column 1 empty. Name 3, GONE,
    // has no lump.
    Patches patches({{"WALL", test::make_solid_picture(4, 4)},
                     {"HALF", test::make_solid_picture(2, 4)},
                     {"GRATE", test::make_picture(4, 4, {{{0, 4}}, {}, {{0, 4}}, {{0, 4}}})}});
    const std::vector<LumpName> names{make_lump_name("WALL"), make_lump_name("HALF"),
                                      make_lump_name("GRATE"), make_lump_name("GONE")};
    {
        // One opaque patch at (0, 0) smaller than the texture: the rule decides.
        const Definition d("SMALL", 4, 4, {{0, 0, 1}});
        // HALF at (0, 0) covers columns 0 and 1, so 2 columns × 4 rows = 8 pixels show through,
        // the first at (2, 0).
        const TextureExplanation e = explain_texture(patches.indexes(), d.definition, names);
        EXPECT_EQ(e.rule, RecordRule::one_opaque_origin);
        EXPECT_EQ(e.record.transparent, 0);
        EXPECT_EQ(e.see_through, 8);
        EXPECT_EQ(e.first_see_through, std::pair(2, 0));
    }
    {
        // Runs split where their counts change; a placement right of the texture skipped.
        const Definition d("RUNS", 8, 4, {{0, 0, 0}, {2, 0, 1}, {2, 0, 0}, {4, 0, 0}, {8, 0, 3}});
        // Columns 2–3 lie under WALL at 0, HALF and WALL at 2 (three placements), and columns 4–5
        // under WALL at 2 and WALL at 4 (two). Columns 0–1 and 6–7 have one each. GONE at x = 8 is
        // skipped before lookup, so it is not missing.
        const TextureExplanation e = explain_texture(patches.indexes(), d.definition, names);
        EXPECT_EQ(e.shared, (std::vector<SharedColumns>{{2, 3, 3}, {4, 5, 2}}));
        EXPECT_EQ(e.placements[4].outcome, PlacementOutcome::right_of_texture);
        EXPECT_EQ(e.record.patch_count, 5);
        EXPECT_EQ(e.see_through, 0);
        EXPECT_FALSE(e.first_see_through);
    }
    {
        // After the missing patch the walk goes on: the third placement is found.
        const Definition d("LOST", 4, 4, {{0, 0, 0}, {0, 0, 3}, {0, 0, 2}, {0, 0, 9}});
        // Placement 1 (GONE) is the first not found, so its index 3 is the record's, while
        // placement 2 is still found and placement 3 (index 9) is past the table.
        const TextureExplanation e = explain_texture(patches.indexes(), d.definition, names);
        EXPECT_EQ(e.record.patch_count, 0);
        EXPECT_EQ(e.record.missing_patch_index, 3);
        EXPECT_EQ(e.placements[1].outcome, PlacementOutcome::missing);
        EXPECT_EQ(e.placements[2].outcome, PlacementOutcome::found);
        EXPECT_EQ(e.placements[3].outcome, PlacementOutcome::not_in_patch_names);
    }
    {
        // A special name is recorded as one opaque patch whatever its patches cover.
        const Definition d("SKY2TALL", 4, 4, {{0, 0, 2}, {0, 0, 3}});
        // GONE is missing here, yet the special name still gives one opaque patch. GRATE's empty
        // column 1 leaves 4 pixels showing through.
        const TextureExplanation e = explain_texture(patches.indexes(), d.definition, names);
        EXPECT_EQ(e.rule, RecordRule::special_name);
        EXPECT_EQ(e.record.patch_count, 1);
        EXPECT_EQ(e.record.transparent, 0);
        EXPECT_EQ(e.see_through, 4);
    }
}

} // namespace
} // namespace zov
