// zov_tdt explain run as a user runs it, on WADs built here: every kind of placement and
// record, names as the lump index matches them, --json, and the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

// GRATE: 4 × 4 with holes at rows 1-2 of column 1 and all of column 3.
Bytes make_grate() {
    // Each Column lists posts of painted rows; judging by the grate's expected text, a post is a
    // top row and a length. Columns 1 and 3 leave 2 + 4 = 6 of the 16 pixels unpainted, which is
    // the "6 of 16" in the SEETHRU block. Its first see-through pixel is reported at column 3, row
    // 0. That is the first in row order, ahead of column 1, row 1.
    const Column full{{0, 4}};
    return make_picture(4, 4, {full, {{0, 1}, {3, 1}}, full, {}});
}

// A 4 × 4 picture whose last column's post is cut short by the end of the lump.
Bytes make_cut_picture() {
    // Dropping the last 3 bytes cuts into the data of the picture's last column. The run then
    // gives damage_warning for column 3, and explain marks the DAMAGED placement "damaged".
    Bytes picture = make_solid_picture(4, 4);
    picture.resize(picture.size() - 3);
    return picture;
}

// Lumps 0 to 6: PNAMES, TEXTURE1, WALL, GRATE, HALF, CUT, HOLLOW (empty). PNAMES lists
// MISSING too, which no WAD holds.
Bytes make_iwad() {
    // Lump entries count from 0, so WALL is entry 2, GRATE 3, HALF 4, CUT 5 and HOLLOW 6, as the
    // blocks state. Patch index 5 is MISSING, so DROPPED is left out. Index 9 lies past the six
    // PNAMES names, so BADINDEX is left out. RIGHT places MISSING at x 4, equal to the width, so
    // it is skipped rather than missing. HOLLOW gets no data, which makes EMPTY's patch 0x0.
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL", "GRATE", "HALF", "CUT", "HOLLOW", "MISSING"}))
        .add("TEXTURE1", make_texture1({
                             {"OPAQUE", 4, 4, {{0, 0, 0}}},
                             {"SEETHRU", 4, 4, {{0, 0, 1}}},
                             {"SHARED", 6, 4, {{0, 0, 0}, {2, 0, 1}}},
                             {"DROPPED", 4, 4, {{0, 0, 0}, {1, 0, 5}}},
                             {"BADINDEX", 4, 4, {{0, 0, 0}, {0, 0, 9}}},
                             {"SKY2", 4, 4, {{0, 0, 1}}},
                             {"SMALL", 4, 4, {{0, 0, 2}}},
                             {"RIGHT", 4, 4, {{0, 0, 0}, {4, 0, 5}}},
                             {"DAMAGED", 4, 4, {{0, 0, 3}}},
                             {"EMPTY", 4, 4, {{0, 0, 4}}},
                         }))
        .add("WALL", make_solid_picture(4, 4))
        .add("GRATE", make_grate())
        .add("HALF", make_solid_picture(2, 4))
        .add("CUT", make_cut_picture())
        .add("HOLLOW")
        .build("IWAD");
}

// zov_tdt explain run in a fresh folder holding iwad.wad, pwad.wad when given, and a
// zov.ini naming them.
struct ExplainRun {
    // The folder is a member so it outlives the constructor. Tests read files in it or run zov_pre
    // there after the explain run has ended.
    TempDir dir;
    ProgramResult result;

    ExplainRun(const Bytes& iwad, const std::optional<Bytes>& pwad,
               const std::vector<std::string>& arguments) {
        // Puts iwad.wad, pwad.wad when given, and the zov.ini naming them into the fresh folder
        // before the tool runs.
        write_wad_setup(dir.path(), iwad, pwad);
        // "explain" always comes first, so the caller passes only the subcommand's own arguments.
        std::vector<std::string> all{"explain"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        result = run_tdt_tool_in(dir.path(), all);
    }
};

// With make_iwad this warning leads standard output on every text run, whichever textures are
// asked for. It appears even when DAMAGED, the only user of CUT, is not among them.
const std::string damage_warning =
    "==  Warning: patch CUT of iwad.wad is damaged: column 3 runs past "
    "the end of the picture; it is used as far as it goes\n";

// Every block of the WAD's TEXTURE1, in its order.
const std::string all_blocks =
    "OPAQUE  4x4  TEXTURE1 of iwad.wad, definition 1 of 10\n"
    "  patch 1 of 1  WALL  at (0, 0)  4x4  IWAD iwad.wad, entry 2  opaque\n"
    "  record: patch_count 1, transparent 0, no column map\n"
    "  shared columns: none\n"
    "  rule: the patches cover 16 of 16 pixels; one opaque patch at (0, 0) is recorded as opaque\n"
    "\n"
    "SEETHRU  4x4  TEXTURE1 of iwad.wad, definition 2 of 10\n"
    "  patch 1 of 1  GRATE  at (0, 0)  4x4  IWAD iwad.wad, entry 3  see-through\n"
    "  record: patch_count 1, transparent 1, no column map\n"
    "  shared columns: none\n"
    "  see-through: 6 of 16 pixels; the first at column 3, row 0\n"
    "\n"
    "SHARED  6x4  TEXTURE1 of iwad.wad, definition 3 of 10\n"
    "  patch 1 of 2  WALL   at (0, 0)  4x4  IWAD iwad.wad, entry 2  opaque\n"
    "  patch 2 of 2  GRATE  at (2, 0)  4x4  IWAD iwad.wad, entry 3  see-through\n"
    "  record: patch_count 2, transparent 1, column map: 2 of 6 columns marked\n"
    "  shared columns: 2\u20133 (2 placements)\n"
    "  see-through: 4 of 24 pixels; the first at column 5, row 0\n"
    "\n"
    "DROPPED  4x4  TEXTURE1 of iwad.wad, definition 4 of 10\n"
    "  patch 1 of 2  WALL     at (0, 0)  4x4  IWAD iwad.wad, entry 2  opaque\n"
    "  patch 2 of 2  MISSING  at (1, 0)  missing\n"
    "  record: left out: patch \"MISSING\" is missing\n"
    "\n"
    "BADINDEX  4x4  TEXTURE1 of iwad.wad, definition 5 of 10\n"
    "  patch 1 of 2  WALL  at (0, 0)  4x4  IWAD iwad.wad, entry 2  opaque\n"
    "  patch 2 of 2  -     at (0, 0)  number 9 is not in PNAMES\n"
    "  record: left out: its patch number 9 is not in PNAMES, which lists 6 patches\n"
    "\n"
    "SKY2  4x4  TEXTURE1 of iwad.wad, definition 6 of 10\n"
    "  patch 1 of 1  GRATE  at (0, 0)  4x4  IWAD iwad.wad, entry 3  see-through\n"
    "  record: patch_count 1, transparent 0, no column map\n"
    "  rule: the patches cover 10 of 16 pixels; a name that begins with SKY2 is recorded as one "
    "opaque patch\n"
    "\n"
    "SMALL  4x4  TEXTURE1 of iwad.wad, definition 7 of 10\n"
    "  patch 1 of 1  HALF  at (0, 0)  2x4  IWAD iwad.wad, entry 4  opaque\n"
    "  record: patch_count 1, transparent 0, no column map\n"
    "  shared columns: none\n"
    "  rule: the patches cover 8 of 16 pixels; one opaque patch at (0, 0) is recorded as opaque\n"
    "\n"
    "RIGHT  4x4  TEXTURE1 of iwad.wad, definition 8 of 10\n"
    "  patch 1 of 2  WALL     at (0, 0)  4x4  IWAD iwad.wad, entry 2  opaque\n"
    "  patch 2 of 2  MISSING  at (4, 0)  right of the texture: skipped\n"
    "  record: patch_count 1, transparent 0, no column map\n"
    "  shared columns: none\n"
    "  see-through: none of 16 pixels\n"
    "\n"
    "DAMAGED  4x4  TEXTURE1 of iwad.wad, definition 9 of 10\n"
    "  patch 1 of 1  CUT  at (0, 0)  4x4  IWAD iwad.wad, entry 5  damaged: column 3 runs past the "
    "end of the picture\n"
    "  record: patch_count 1, transparent 0, no column map\n"
    "  shared columns: none\n"
    "  rule: the patches cover 16 of 16 pixels; one opaque patch at (0, 0) is recorded as opaque\n"
    "\n"
    "EMPTY  4x4  TEXTURE1 of iwad.wad, definition 10 of 10\n"
    "  patch 1 of 1  HOLLOW  at (0, 0)  0x0  IWAD iwad.wad, entry 6  empty\n"
    "  record: patch_count 1, transparent 0, no column map\n"
    "  shared columns: none\n"
    "  rule: the patches cover 0 of 16 pixels; one opaque patch at (0, 0) is recorded as opaque\n";

// Every definition is explained in TEXTURE1 order, with blocks split by blank lines. The status
// stays 0 and nothing goes to standard error, even though DROPPED and BADINDEX are left out.
TEST(TextureExplainEndToEnd, EveryKindOfRecord) {
    ExplainRun run(make_iwad(), std::nullopt, {"--all"});
    EXPECT_EQ(run.result.out, damage_warning + all_blocks);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.err, "");
}

// A size whose maps zov_pre can't allocate ends its run there: explain says so with the
// size zov_pre names (a negative width first, else width × height), and goes on.
TEST(TextureExplainEndToEnd, ASizeZovPreCantAllocateEndsItsRunThere) {
    // size is the byte count zov_pre names. A negative width is named alone (-4). Otherwise it is
    // width × height: 200 × -200 = -40000.
    struct Case {
        std::int16_t width;
        std::int16_t height;
        const char* size;
    };
    for (const Case& c : {Case{-4, 4, "-4"}, Case{200, -200, "-40000"}}) {
        SCOPED_TRACE(c.size);
        // AFTER follows HUGE, but only HUGE is asked for. The expected output therefore shows that
        // explain stops at HUGE's record line without listing its patches.
        const Bytes iwad =
            WadBuilder()
                .add("PNAMES", make_pnames({"WALL"}))
                .add("TEXTURE1", make_texture1({{"HUGE", c.width, c.height, {{0, 0, 0}}},
                                                {"AFTER", 4, 4, {{0, 0, 0}}}}))
                .add("WALL", make_solid_picture(4, 4))
                .build("IWAD");
        ExplainRun run(iwad, std::nullopt, {"HUGE"});
        const std::string malloc_line = std::string("Can't malloc ") + c.size + " bytes";
        // The whole block is the heading plus one record line quoting zov_pre's error. No patch,
        // shared-column or see-through lines are printed.
        EXPECT_EQ(run.result.out, "HUGE  " + std::to_string(c.width) + "x" +
                                      std::to_string(c.height) +
                                      "  TEXTURE1 of iwad.wad, definition 1 of 2\n"
                                      "  record: none: zov_pre ends its run here with \"" +
                                      malloc_line + "\"\n");
        // Reporting the failing size counts as a normal answer, not a failure of explain.
        EXPECT_EQ(run.result.status, 0);
        // zov_pre runs with no arguments in the same folder, showing that its own error line
        // carries the same malloc text that explain quoted.
        const ProgramResult zov_pre = run_program_in(run.dir.path(), {});
        EXPECT_NE(zov_pre.out.find("==    Error: " + malloc_line + "\n"), std::string::npos)
            << zov_pre.out;
    }
}

TEST(TextureExplainEndToEnd, NamesAsTheLumpIndexMatchesThem) {
    // "seethru" and "Small" match despite their case. "SEETHRU12" does not match SEETHRU, and NOPE
    // matches nothing. Results appear in argument order, each unknown name as a warning in its
    // place.
    ExplainRun run(make_iwad(), std::nullopt, {"seethru", "NOPE", "Small", "SEETHRU12"});
    EXPECT_EQ(run.result.out,
              damage_warning +
                  "SEETHRU  4x4  TEXTURE1 of iwad.wad, definition 2 of 10\n"
                  "  patch 1 of 1  GRATE  at (0, 0)  4x4  IWAD iwad.wad, entry 3  see-through\n"
                  "  record: patch_count 1, transparent 1, no column map\n"
                  "  shared columns: none\n"
                  "  see-through: 6 of 16 pixels; the first at column 3, row 0\n"
                  "==  Warning: texture \"NOPE\" is not defined in TEXTURE1 of iwad.wad\n"
                  "\n"
                  "SMALL  4x4  TEXTURE1 of iwad.wad, definition 7 of 10\n"
                  "  patch 1 of 1  HALF  at (0, 0)  2x4  IWAD iwad.wad, entry 4  opaque\n"
                  "  record: patch_count 1, transparent 0, no column map\n"
                  "  shared columns: none\n"
                  "  rule: the patches cover 8 of 16 pixels; one opaque patch at (0, 0) is "
                  "recorded as opaque\n"
                  "==  Warning: texture \"SEETHRU12\" is not defined in TEXTURE1 of iwad.wad\n");
    // Any undefined name makes the status 1, even though two blocks were printed.
    EXPECT_EQ(run.result.status, 1);
}

// The PWAD has no PNAMES, so the IWAD's table gives index 0 as WALL and index 1 as GRATE. WALL is
// found first in the PWAD, as its entry 1 after TEXTURE1. GRATE exists only in the IWAD, as entry
// 3. TEXTURE1 itself is read from the PWAD.
TEST(TextureExplainEndToEnd, PatchesFromThePwadFirst) {
    // No PNAMES in the PWAD: the IWAD's table names the patches; WALL is the PWAD's own.
    const Bytes pwad =
        WadBuilder()
            .add("TEXTURE1", make_texture1({{"MIXED", 6, 4, {{0, 0, 0}, {2, 0, 1}}}}))
            .add("WALL", make_solid_picture(4, 4))
            .build("PWAD");
    // The IWAD's damage warning still leads the output, though MIXED uses neither CUT nor any IWAD
    // texture.
    ExplainRun run(make_iwad(), pwad, {"mixed"});
    EXPECT_EQ(run.result.out,
              damage_warning +
                  "MIXED  6x4  TEXTURE1 of pwad.wad, definition 1 of 1\n"
                  "  patch 1 of 2  WALL   at (0, 0)  4x4  PWAD pwad.wad, entry 1  opaque\n"
                  "  patch 2 of 2  GRATE  at (2, 0)  4x4  IWAD iwad.wad, entry 3  see-through\n"
                  "  record: patch_count 2, transparent 1, column map: 2 of 6 columns marked\n"
                  "  shared columns: 2\u20133 (2 placements)\n"
                  "  see-through: 4 of 24 pixels; the first at column 5, row 0\n");
    EXPECT_EQ(run.result.status, 0);
}

// Names of 8 bytes, which JSON writes alike whether or not it keeps the NULs after a name.
Bytes make_iwad_of_long_names() {
    // Each name fills all 8 bytes, so no padding NULs follow it in the lump.
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALLWALL", "GRATEGRT"}))
        .add("TEXTURE1", make_texture1({{"SHAREDTX", 6, 4, {{0, 0, 0}, {2, 0, 1}}}}))
        .add("WALLWALL", make_solid_picture(4, 4))
        .add("GRATEGRT", make_grate())
        .build("IWAD");
}

// WALLWALL covers columns 0-3 and GRATEGRT covers columns 2-5. Columns 2 and 3 are shared, giving
// the map 001100. GRATEGRT's empty column 3 lands on texture column 5, which no patch covers, so 4
// of 24 pixels are see-through.
TEST(TextureExplainEndToEnd, JsonIsOneDocumentOnStandardOutput) {
    ExplainRun run(make_iwad_of_long_names(), std::nullopt, {"--json", "sharedtx", "NOPE"});
    EXPECT_EQ(
        run.result.out,
        "{\n"
        "  \"texture1\": {\"wad\": \"IWAD\", \"path\": \"iwad.wad\", \"definitions\": 1},\n"
        "  \"textures\": [\n"
        "    {\"definition\": 1, \"name\": \"SHAREDTX\", \"width\": 6, \"height\": 4, "
        "\"left_out\": null,\n"
        "      \"placements\": [\n"
        "        {\"number\": 1, \"name\": \"WALLWALL\", \"patch_index\": 0, \"x\": 0, \"y\": 0, "
        "\"outcome\": \"found\", \"width\": 4, \"height\": 4, \"wad\": \"IWAD\", \"path\": "
        "\"iwad.wad\", \"entry\": 2, \"state\": \"opaque\", \"damage\": null},\n"
        "        {\"number\": 2, \"name\": \"GRATEGRT\", \"patch_index\": 1, \"x\": 2, \"y\": 0, "
        "\"outcome\": \"found\", \"width\": 4, \"height\": 4, \"wad\": \"IWAD\", \"path\": "
        "\"iwad.wad\", \"entry\": 3, \"state\": \"see-through\", \"damage\": null}\n"
        "      ],\n"
        "      \"record\": {\"patch_count\": 2, \"transparent\": 1, \"column_map\": \"001100\"}, "
        "\"rule\": null, \"shared_columns\": [{\"first\": 2, \"last\": 3, \"placements\": 2}],\n"
        "      \"pixels\": 24, \"see_through\": 4, \"first_see_through\": {\"column\": 5, \"row\": "
        "0}}\n"
        "  ],\n"
        "  \"undefined\": [\"NOPE\"]\n"
        "}\n");
    // With --json the undefined-name warning goes to standard error, so standard output holds only
    // the document. NOPE still appears in its "undefined" array.
    EXPECT_EQ(run.result.err,
              "==  Warning: texture \"NOPE\" is not defined in TEXTURE1 of iwad.wad\n");
    // An undefined name sets status 1 in JSON mode as well.
    EXPECT_EQ(run.result.status, 1);
}

// The whole of --all --json is valid JSON, and says of every texture what the text says.
TEST(TextureExplainEndToEnd, JsonOfEveryTextureParses) {
    // The parse is checked by a python3 script through the shell. The test is skipped where no
    // python3 answers.
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("python3 checks the document");
    if (std::system("python3 -c pass > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is needed to parse the JSON";
    // This runs on make_iwad, whose text runs begin with damage_warning. Status 0 and a successful
    // parse show that, in JSON mode, the warning stays off standard output.
    ExplainRun run(make_iwad(), std::nullopt, {"--all", "--json"});
    ASSERT_EQ(run.result.status, 0);
    // The script prints one tuple per texture. That tuple holds the record's three fields, or None
    // where the texture was left out, then the reason, the rule, the see-through count, and each
    // placement's outcome and state.
    write_text(run.dir / "explained.json", run.result.out);
    // Each texture's name, record or reason, rule and see-through count, one a line.
    const std::string script =
        "import json, sys\n"
        "d = json.load(open(sys.argv[1]))\n"
        "for t in d['textures']:\n"
        "    r = t['record']\n"
        "    print(t['name'].rstrip('\\0'), r and (r['patch_count'], r['transparent'], "
        "r['column_map']), t['left_out'], t['rule'], t['see_through'], "
        "[p['outcome'] + ' ' + str(p.get('state')) for p in t['placements']])\n";
    write_text(run.dir / "check.py", script);
    const std::string command =
        "cd '" + run.dir.path().string() + "' && python3 check.py explained.json > parsed.txt 2>&1";
    // Standard error is redirected into parsed.txt as well, so a Python traceback shows in the
    // failure message.
    ASSERT_EQ(std::system(command.c_str()), 0) << read_text(run.dir / "parsed.txt");
    // Python prints JSON null as None. EMPTY has 16 see-through pixels, since its patch covers
    // none, yet it is recorded transparent 0 by the one-opaque-patch rule. SKY2 has 6 and is also
    // recorded opaque, under the special-name rule. Left-out textures have no record, and their
    // unplaced patches have no state.
    EXPECT_EQ(read_text(run.dir / "parsed.txt"),
              "OPAQUE (1, 0, None) None one opaque patch at (0, 0) 0 ['found opaque']\n"
              "SEETHRU (1, 1, None) None None 6 ['found see-through']\n"
              "SHARED (2, 1, '001100') None None 4 ['found opaque', 'found see-through']\n"
              "DROPPED None patch \"MISSING\" is missing None 0 ['found opaque', 'missing None']\n"
              "BADINDEX None its patch number 9 is not in PNAMES, which lists 6 patches None 0 "
              "['found opaque', 'not in PNAMES None']\n"
              "SKY2 (1, 0, None) None special name 6 ['found see-through']\n"
              "SMALL (1, 0, None) None one opaque patch at (0, 0) 8 ['found opaque']\n"
              "RIGHT (1, 0, None) None None 0 ['found opaque', 'right of the texture None']\n"
              "DAMAGED (1, 0, None) None one opaque patch at (0, 0) 0 ['found damaged']\n"
              "EMPTY (1, 0, None) None one opaque patch at (0, 0) 16 ['found empty']\n");
}

TEST(TextureExplainEndToEnd, CommandLineTrouble) {
    const Bytes iwad = make_iwad();
    // Each list is misused: no argument at all, --all together with a name, the misspelt --jsn,
    // and -i with nothing after it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--all", "OPAQUE"}, {"--jsn", "OPAQUE"}, {"OPAQUE", "-i"}}) {
        ExplainRun run(iwad, std::nullopt, arguments);
        // Usage errors return 2, print nothing on standard output, and put the usage text on
        // standard error.
        EXPECT_EQ(run.result.status, 2);
        EXPECT_EQ(run.result.out, "");
        EXPECT_NE(run.result.err.find("usage: zov_tdt explain"), std::string::npos);
    }
    // The configuration is read as zov_pre reads it: -i names another file.
    ExplainRun run(iwad, std::nullopt, {"-i", "other.ini", "OPAQUE"});
    // other.ini does not exist in the folder. The error is printed in zov_pre's style on standard
    // output, with status 1.
    EXPECT_EQ(run.result.out, "==    Error: Can't open other.ini\n");
    EXPECT_EQ(run.result.status, 1);
    // --help given before any subcommand names both subcommands.
    const ProgramResult help = run_tdt_tool_in(run.dir.path(), {"--help"});
    EXPECT_NE(help.out.find("zov_tdt picture|explain"), std::string::npos);
}

} // namespace
} // namespace zov::test
