// zov_tdt run as a user runs it, on TDT files that zov_pre writes from built WADs and
// on files damaged by hand: exit statuses, the one-line diagnostics, --help, --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/version.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

// An IWAD with two textures, one of them of two patches that share the columns from
// second_x on, and a flat.
Bytes textured_iwad(std::int16_t second_x) {
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL1", "WALL2"}))
        .add("WALL1", make_solid_picture(16, 16))
        .add("WALL2", make_solid_picture(16, 16))
        .add("TEXTURE1", make_texture1({{"PLAIN", 16, 16, {{0, 0, 0}}},
                                        {"DOUBLE", 16, 16, {{0, 0, 0}, {second_x, 0, 1}}}}))
        .add("F_START")
        .add("FLOOR1", Bytes(4096))
        .add("F_END")
        .build();
}

// Runs zov_pre -p in a directory of its own and keeps its TDT file as name in dir.
void write_tdt(const TempDir& dir, const std::string& name, const Bytes& iwad) {
    const WadRun run = run_on_wads(iwad, std::nullopt, {"-p"});
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    ASSERT_TRUE(run.tdt);
    write_file(dir / name, *run.tdt);
}

std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TdtToolEndToEnd, HelpAndVersion) {
    TempDir dir;
    const ProgramResult version = run_tdt_tool_in(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out,
              std::string("zov_tdt ") + program_version + " (package " + package_version + ")\n");
    const ProgramResult help = run_tdt_tool_in(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_LE(line_count(help.out), 24u);
    for (const char* word :
         {"show", "json", "diff", "check", "picture", "--textures", "--no-textures"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    std::size_t start = 0;
    while (start < help.out.size()) {
        const std::size_t end = help.out.find('\n', start);
        EXPECT_LE(end - start, 80u);
        start = end + 1;
    }
}

TEST(TdtToolEndToEnd, WrongUseIsOneLineAndStatus2) {
    TempDir dir;
    write_tdt(dir, "a.tdt", textured_iwad(8));
    const std::vector<std::vector<std::string>> uses = {
        {},
        {"frob", "a.tdt"},
        {"show"},
        {"show", "a.tdt", "a.tdt"},
        {"diff", "a.tdt"},
        {"json", "--bogus", "a.tdt"},
        {"check", "--textures", "--no-textures", "a.tdt"},
        {"show", "--quiet", "a.tdt"},
        {"show", "missing.tdt"},
    };
    for (const auto& use : uses) {
        const ProgramResult result = run_tdt_tool_in(dir.path(), use);
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(line_count(result.err), 1u);
        EXPECT_EQ(result.err.rfind("zov_tdt: ", 0), 0u);
    }
}

TEST(TdtToolEndToEnd, WrittenFilesCheckAndCompare) {
    TempDir dir;
    write_tdt(dir, "a.tdt", textured_iwad(8));
    write_tdt(dir, "b.tdt", textured_iwad(4));
    for (const char* command : {"show", "json", "check"}) {
        const ProgramResult result = run_tdt_tool_in(dir.path(), {command, "a.tdt"});
        EXPECT_EQ(result.status, 0) << command << ": " << result.err;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(run_tdt_tool_in(dir.path(), {"check", "a.tdt"}).out,
              "a.tdt: 2 textures (0 see-through, 1 with shared columns), 1 flats, 0 painful, 0 "
              "on the grid, 0 64K lumps, 0 colormaps\n");
    for (const auto& quiet : {std::vector<std::string>{"check", "--quiet", "a.tdt"},
                              std::vector<std::string>{"check", "a.tdt", "--quiet"}}) {
        const ProgramResult result = run_tdt_tool_in(dir.path(), quiet);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }

    const ProgramResult same = run_tdt_tool_in(dir.path(), {"diff", "a.tdt", "a.tdt"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    const ProgramResult differ = run_tdt_tool_in(dir.path(), {"diff", "a.tdt", "b.tdt"});
    EXPECT_EQ(differ.status, 1);
    EXPECT_EQ(differ.out, "texture changed: DOUBLE: column map 4 of 16 columns changed\n");
    EXPECT_EQ(run_tdt_tool_in(dir.path(), {"diff", "a.tdt", "missing.tdt"}).status, 2);
}

TEST(TdtToolEndToEnd, DamagedFiles) {
    TempDir dir;
    write_tdt(dir, "a.tdt", textured_iwad(8));
    Bytes bytes = read_file(dir / "a.tdt");
    bytes.resize(bytes.size() - 3);
    write_file(dir / "cut.tdt", bytes);

    const ProgramResult show = run_tdt_tool_in(dir.path(), {"show", "cut.tdt"});
    EXPECT_EQ(show.status, 2);
    EXPECT_EQ(show.out, "");
    EXPECT_EQ(show.err.rfind("zov_tdt: cut.tdt: neither reading fits: with a texture section, "
                             "at offset ",
                             0),
              0u)
        << show.err;
    EXPECT_EQ(line_count(show.err), 1u);
    // For check a file that no reading fits breaks a rule: one line, status 1.
    const ProgramResult check = run_tdt_tool_in(dir.path(), {"check", "cut.tdt"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, show.err.substr(std::string("zov_tdt: ").size()));
    EXPECT_EQ(run_tdt_tool_in(dir.path(), {"diff", "a.tdt", "cut.tdt"}).status, 2);

    // A transparent flag of 2: read, and reported by check; show lists it as written.
    bytes = read_file(dir / "a.tdt");
    bytes[4 + 14] = 2;
    write_file(dir / "flag.tdt", bytes);
    // --quiet drops the summary only: a broken rule is still said.
    for (const char* quiet : {"--textures", "--quiet"}) {
        const ProgramResult flag = run_tdt_tool_in(dir.path(), {"check", quiet, "flag.tdt"});
        EXPECT_EQ(flag.status, 1);
        EXPECT_EQ(flag.out, "flag.tdt: texture PLAIN at offset 4: transparent is 2; it must be "
                            "0 or 1\n");
    }
    EXPECT_EQ(run_tdt_tool_in(dir.path(), {"show", "flag.tdt"}).status, 0);
}

TEST(TdtToolEndToEnd, AFileThatReadsBothWays) {
    TempDir dir;
    // texture_count 1; one record of width 4, patch_count 2, map 01 00 00 00; four
    // empty lists and two colormaps. Read without textures: 1 flat, 4 painful flats,
    // three empty lists.
    Bytes bytes;
    for (const std::int32_t word : {1, 0, 0, 4, 2, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0})
        put_i32(bytes, word);
    write_file(dir / "both.tdt", bytes);
    const ProgramResult decided = run_tdt_tool_in(dir.path(), {"json", "both.tdt"});
    EXPECT_EQ(decided.status, 2);
    EXPECT_EQ(decided.err, "zov_tdt: both.tdt: the file reads both with a texture section (1 "
                           "record) and without one; say which with --textures or "
                           "--no-textures\n");
    EXPECT_EQ(run_tdt_tool_in(dir.path(), {"check", "both.tdt"}).status, 2);
    const ProgramResult with = run_tdt_tool_in(dir.path(), {"json", "--textures", "both.tdt"});
    EXPECT_EQ(with.status, 0);
    EXPECT_NE(with.out.find("\"column_map\": \"1000\""), std::string::npos) << with.out;
    const ProgramResult without =
        run_tdt_tool_in(dir.path(), {"json", "both.tdt", "--no-textures"});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_NE(without.out.find("\"textures\": null"), std::string::npos) << without.out;
    // Its flats begin with 0 bytes, which no run writes: show says so and lists nothing.
    const ProgramResult show = run_tdt_tool_in(dir.path(), {"show", "--no-textures", "both.tdt"});
    EXPECT_EQ(show.status, 2);
    EXPECT_EQ(show.out, "");
    EXPECT_EQ(show.err, "zov_tdt: both.tdt: the flat name at offset 4 begins with a 0 byte, "
                        "which ends a flat list: no run writes or lists it; see zov_tdt check\n");
}

} // namespace
} // namespace zov::test
