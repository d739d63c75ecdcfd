/*
 * Tests the JSON listing, the differences between two files, the broken-rule lines and summary of
 * check, argument parsing and display names. Each test builds TdtContents by hand: texture makes a
 * record, with_textures wraps records in a texture section with a declared count, and names
 * reaches one list section's names, so no file is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zov_tdt/check_command.h"
#include "zov_tdt/diff_command.h"
#include "zov_tdt/json_command.h"
#include "zov_tdt/json_text.h"
#include "zov_tdt/tdt_input.h"

namespace zov::tdt_tool {
namespace {

using Lines = std::vector<std::string>;
using tdt_layout::ListSection;

LumpName name(const std::string& text) {
    return make_lump_name(text);
}

TextureRecord texture(const std::string& text, std::int16_t width, std::int16_t patches,
                      std::int16_t transparent, std::vector<std::uint8_t> map = {}) {
    // Height is always 64, and the trailing 0 leaves the record at offset 0, as the check test's
    // lines show.
    return {{name(text), width, 64, patches, transparent}, std::move(map), 0};
}

TdtContents with_textures(std::vector<TextureRecord> records, std::int32_t count = -1) {
    TdtContents contents;
    const auto written = static_cast<std::int32_t>(records.size());
    // A count of -1 takes the number of records; any other count is declared as given, so a test
    // can make texture_count differ from the records, as 7 against 3 below.
    contents.textures = TextureSection{count < 0 ? written : count, std::move(records)};
    return contents;
}

std::vector<LumpName>& names(TdtContents& contents, ListSection section) {
    return contents.lists[static_cast<std::size_t>(section)].names;
}

TEST(TdtJson, NamesUpToTheirFirstNulWithEveryByteKept) {
    TdtContents contents = with_textures(
        {texture("BRICK", 2, 1, 0),
         texture("DOUBLE", 4, 2, 1, {0, 1, 1, 0}),
         {{LumpName{'"', '\\', 0x7f, 0xe9, 0, 'x', 0, 0}, 3, 1, 2, 0}, {0, 2, 255}, 0}},
        7);
    names(contents, ListSection::flats) = {name("FLOOR0_1"), name("A"), LumpName{'B', 0, 'C'}};
    names(contents, ListSection::colormaps) = {LumpName{'\n', '\t', 0x1f, 0x80, 0, 0, 0, 0}};
    EXPECT_EQ(tdt_json(contents),
              "{\n"
              "  \"textures\": {\n"
              "    \"texture_count\": 7,\n"
              "    \"records\": [\n"
              "      {\"name\": \"BRICK\", \"width\": 2, \"height\": 64, "
              "\"patch_count\": 1, \"transparent\": 0, \"column_map\": null},\n"
              "      {\"name\": \"DOUBLE\", \"width\": 4, \"height\": 64, "
              "\"patch_count\": 2, \"transparent\": 1, \"column_map\": \"0110\"},\n"
              "      {\"name\": \"\\\"\\\\\\u007f\\u00e9\", "
              "\"name_bytes\": \"\\\"\\\\\\u007f\\u00e9\\u0000x\\u0000\\u0000\", \"width\": 3, "
              "\"height\": 1, \"patch_count\": 2, \"transparent\": 0, \"column_map\": "
              "[0,2,255]}\n"
              "    ]\n"
              "  },\n"
              "  \"flats\": [\"FLOOR0_1\", \"A\", {\"name\": \"B\", \"name_bytes\": "
              "\"B\\u0000C\\u0000\\u0000\\u0000\\u0000\\u0000\"}],\n"
              "  \"painful_flats\": [],\n"
              "  \"grid_flats\": [],\n"
              "  \"lumps_64k\": [],\n"
              "  \"colormaps\": [\"\\u000a\\u0009\\u001f\\u0080\"]\n"
              "}\n");
    // Contents without a texture section list textures as null.
    EXPECT_EQ(tdt_json(TdtContents{}).substr(0, 20), "{\n  \"textures\": null");
}

TEST(TdtJson, NameMembers) {
    struct Case {
        LumpName name;
        std::string members;
        std::string list_element;
    };
    const Case cases[] = {
        {name("STARTAN3"), R"("name": "STARTAN3")", R"("STARTAN3")"},
        {name("MIDBRN1"), R"("name": "MIDBRN1")", R"("MIDBRN1")"},
        {LumpName{}, R"("name": "")", R"("")"},
        {LumpName{0, 0, 0, 0, 0, 0, 0, 'Z'},
         R"("name": "", "name_bytes": "\u0000\u0000\u0000\u0000\u0000\u0000\u0000Z")",
         R"({"name": "", "name_bytes": "\u0000\u0000\u0000\u0000\u0000\u0000\u0000Z"})"},
        {LumpName{'A', ' ', 0xff, 0, 0, 0, 0, 0}, R"("name": "A \u00ff")", R"("A \u00ff")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_name_members(c.name), c.members);
        EXPECT_EQ(json_list_name(c.name), c.list_element);
    }
}

// Textures are paired by name and their lines come in name order (GONE, GROWN, NEW, SHARED), SAME
// giving none; lists count copies, so F1 F2 F2 against F2 F3 F1 loses one F2 and gains F3.
TEST(TdtDiff, TexturesByNameAndListsByName) {
    TdtContents a =
        with_textures({texture("SAME", 8, 1, 0), texture("GONE", 8, 1, 0),
                       texture("GROWN", 8, 1, 0), texture("SHARED", 4, 2, 0, {0, 1, 1, 0})},
                      10);
    TdtContents b =
        with_textures({texture("SAME", 8, 1, 0), texture("GROWN", 16, 3, 1, {1, 1}),
                       texture("SHARED", 4, 2, 0, {1, 1, 1, 1}), texture("NEW\xff", 32, 1, 1)},
                      12);
    names(a, ListSection::flats) = {name("F1"), name("F2"), name("F2")};
    names(b, ListSection::flats) = {name("F2"), name("F3"), name("F1")};
    names(b, ListSection::lumps_64k) = {name("TITLEPIC")};
    // GROWN's empty map against {1,1} counts 2 of 2 changed columns; SHARED's {0,1,1,0} against
    // {1,1,1,1} differs at columns 0 and 3, so 2 of 4.
    EXPECT_EQ(tdt_differences(a, b),
              (Lines{"texture_count: 10 -> 12",
                     "texture removed: GONE (8x64, patch_count 1, transparent 0)",
                     "texture changed: GROWN: size 8x64 -> 16x64, patch_count 1 -> 3, "
                     "transparent 0 -> 1, column map 2 of 2 columns changed",
                     "texture added: NEW\\xFF (32x64, patch_count 1, transparent 1)",
                     "texture changed: SHARED: column map 2 of 4 columns changed",
                     "flats removed: F2", "flats added: F3", "lumps_64k added: TITLEPIC"}));
    EXPECT_EQ(tdt_differences(a, a), Lines{});
}

// The same names in another order give one line per section rather than removals and additions.
TEST(TdtDiff, OrderAndTheTextureSectionItself) {
    TdtContents a = with_textures({texture("A", 8, 1, 0), texture("B", 8, 1, 0)});
    TdtContents b = with_textures({texture("B", 8, 1, 0), texture("A", 8, 1, 0)});
    names(a, ListSection::colormaps) = {name("X"), name("Y")};
    names(b, ListSection::colormaps) = {name("Y"), name("X")};
    EXPECT_EQ(tdt_differences(a, b), (Lines{"textures: same names in another order",
                                            "colormaps: same names in another order"}));
    TdtContents none;
    // An empty section against none gives only the section line; a record in B's section adds its
    // own line.
    EXPECT_EQ(tdt_differences(with_textures({}), none), Lines{"texture section: in A only"});
    EXPECT_EQ(tdt_differences(none, with_textures({texture("A", 8, 1, 0)})),
              (Lines{"texture section: in B only",
                     "texture added: A (8x64, patch_count 1, transparent 0)"}));
}

// Each broken rule is one line naming the record or list entry and the offset where it stands;
// GOOD, with patch_count 2, transparent 1 and a map of 0 and 1, gives none.
TEST(TdtCheck, OneLinePerBrokenRule) {
    TdtContents contents =
        with_textures({texture("GOOD", 4, 2, 1, {0, 1, 1, 0}), texture("NOPATCH", 4, 0, 0),
                       texture("HALF", 4, 1, 2), texture("ODDMAP", 3, 2, 0, {1, 7, 9})});
    contents.textures->records[1].offset = 24;
    names(contents, ListSection::flats) = {name("F1"), LumpName{0, 'X'}};
    // The flat's offset in its line is taken from this list offset of 100.
    contents.lists[0].offset = 100;
    EXPECT_EQ(broken_rules(contents),
              (Lines{"texture NOPATCH at offset 24: patch_count is 0; it must be at least 1",
                     "texture HALF at offset 0: transparent is 2; it must be 0 or 1",
                     "texture ODDMAP at offset 0: column map byte 1 is 7; a column map holds "
                     "only 0 and 1",
                     "flat 1 at offset 112: begins with a 0 byte, which ends a flat list"}));
    EXPECT_EQ(broken_rules(with_textures({texture("GOOD", 4, 2, 1, {0, 1, 1, 0})})), Lines{});
}

// Counts come from the records, not the declared 9: transparent 1 makes GLASS and DOUBLE
// see-through, and only DOUBLE's map holds a 1. Painful counts both copies of F1.
TEST(TdtCheck, SummaryCountsRecordsAndNames) {
    // A map of patch_count 2 without a 1 counts as no shared column.
    TdtContents contents =
        with_textures({texture("GLASS", 4, 1, 1), texture("DOUBLE", 4, 2, 1, {0, 1, 1, 0}),
                       texture("NOSHARE", 2, 2, 0, {0, 0}), texture("PLAIN", 4, 1, 0)},
                      9);
    names(contents, ListSection::flats) = {name("F1"), name("F2"), name("F3")};
    names(contents, ListSection::painful_flats) = {name("F1"), name("F1")};
    names(contents, ListSection::colormaps) = {name("FOGMAP")};
    EXPECT_EQ(check_summary("a.tdt", contents),
              "a.tdt: 4 textures (2 see-through, 1 with shared columns), 3 flats, 2 painful, "
              "0 on the grid, 0 64K lumps, 1 colormaps");
    EXPECT_EQ(check_summary("b.tdt", TdtContents{}),
              "b.tdt: 0 textures (0 see-through, 0 with shared columns), 0 flats, 0 painful, "
              "0 on the grid, 0 64K lumps, 0 colormaps");
}

// --quiet is found after the file name as well as before it.
TEST(TdtInput, QuietOnlyWhereTaken) {
    const auto quiet = parse_command_arguments({"a.tdt", "--quiet"}, "check", 1, true);
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->quiet);
    EXPECT_EQ(quiet->files, Lines{"a.tdt"});
    // After -- it is a file name; a command that doesn't take it refuses it.
    const auto named = parse_command_arguments({"--", "--quiet"}, "check", 1, true);
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->quiet);
    EXPECT_EQ(named->files, Lines{"--quiet"});
    // show doesn't take --quiet, so it is an unknown option there and nothing comes back.
    EXPECT_FALSE(parse_command_arguments({"--quiet", "a.tdt"}, "show", 1));
}

// Trailing NULs are dropped, so AB shows without padding; an inner NUL and 0x80 show as \x00 and
// \x80, and a backslash is doubled.
TEST(TdtInput, NamesForPeople) {
    EXPECT_EQ(display_name(name("STARTAN3")), "STARTAN3");
    EXPECT_EQ(display_name(name("AB")), "AB");
    EXPECT_EQ(display_name(LumpName{'A', 0, '\\', 0x80, 0, 0, 0, 0}), "A\\x00\\\\\\x80");
}

} // namespace
} // namespace zov::tdt_tool
