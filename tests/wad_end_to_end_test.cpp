// Runs of the program on built WADs: the flats, 64K lumps and colormaps sections and
// their listing, and WADs whose header or directory is damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console_text.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

const std::string no_painful_or_grid =
    "\nPAINFUL FLATS\n\n(No painful flats!)\n"
    "\nFLATS ON THE 64x64 GRID\n\n(No flats on the 64x64 grid!)\n";

// The 8 bytes of a name: its text, NUL-padded.
std::string name8(std::string_view text) {
    std::string out(text.substr(0, 8));
    out.resize(8, '\0');
    return out;
}

// A listing line for each name.
std::string name_lines(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::string_view name : names)
        out += name8(name) + "\n";
    return out;
}

// A name list section of the TDT file.
void put_names(Bytes& out, const std::vector<std::string_view>& names) {
    put_i32(out, static_cast<std::int32_t>(names.size()));
    for (std::string_view name : names)
        put_name(out, name);
}

// The lumps that give a WAD one texture of one solid patch.
WadBuilder& add_texture(WadBuilder& wad, const std::string& texture) {
    return wad.add("PNAMES", make_pnames({"WALL"}))
        .add("TEXTURE1", make_texture1({{texture, 64, 128, {{0, 0, 0}}}}))
        .add("WALL", make_solid_picture(64, 128));
}

Bytes iwad() {
    WadBuilder wad;
    add_texture(wad, "IWALL")
        .add("F_START")
        .add("FLOOR1", Bytes(4096, 1))
        .add("F1_START")
        .add("AB\0cd"sv, Bytes(4096, 2)) // bytes after the NUL are kept
        .add("F1_END")
        .add("NUKAGE", Bytes(4096, 3))
        .add("F_END")
        .add("C_START")
        .add("FOGMAP", Bytes(8704, 0))
        .add("fogmap2", Bytes(8704, 0))
        .add("C_END")
        .add("TITLE", Bytes(65536, 0))
        .add("NEAR", Bytes(65535, 0));
    return wad.build("IWAD");
}

// A PWAD with flats, a 64K lump and a colormap; its TEXTURE1 lump is texture_lump,
// or it has none when with_texture1 is false.
Bytes pwad(const Bytes& texture_lump, bool with_texture1) {
    WadBuilder wad;
    wad.add("PNAMES", make_pnames({"WALL"}));
    if (with_texture1)
        wad.add("TEXTURE1", texture_lump);
    wad.add("FF_START")
        .add("LAVA", Bytes(4096, 4))
        .add("\0LOST"sv) // a name beginning with NUL ends the flat list
        .add("HIDDEN", Bytes(4096, 5))
        .add("FF_END")
        .add("TITLE", Bytes(65536, 0))
        .add("C_START")
        .add("PCMAP", Bytes(8704, 0))
        .add("C_END");
    return wad.build("PWAD");
}

std::string configuration(bool with_pwad) {
    return "IWAD_FILE=iwad.wad\n"s + (with_pwad ? "PWAD_FILE=pwad.wad\n" : "") +
           "TDT_FILE=out.tdt\n";
}

std::set<std::string> files_in(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(WadLists, IwadAndPwadListsByteForByte) {
    TempDir dir;
    write_file(dir / "iwad.wad", iwad());
    write_file(dir / "pwad.wad", pwad(make_texture1({{"PWALL", 64, 128, {{0, 0, 0}}}}), true));
    write_text(dir / "zov.ini", configuration(true));
    const ProgramResult result = run_program_in(dir.path(), {"-p"});

    const std::string expected_out =
        banner + "==     IWAD: iwad.wad\n==     PWAD: pwad.wad\n==   Output: out.tdt\n" +
        listing_header + name8("PWALL") + "\t  64\t 128\t   1\t   0\n" + "\nFLATS\n\n" +
        name_lines({"FLOOR1", "AB\0cd"sv, "NUKAGE", "LAVA"}) + no_painful_or_grid +
        "\n64K LUMPS\n\n" + name_lines({"TITLE", "TITLE"}) + "\ncolormaps\n\n" +
        name_lines({"FOGMAP", "fogmap2", "PCMAP"});
    EXPECT_EQ(result.out, expected_out);
    EXPECT_EQ(result.status, 0);

    Bytes tdt;
    put_i32(tdt, 1);
    put_name(tdt, "PWALL");
    for (int value : {64, 128, 1, 0})
        put_i16(tdt, value);
    put_names(tdt, {"FLOOR1", "AB\0cd"sv, "NUKAGE", "LAVA"});
    put_names(tdt, {});
    put_names(tdt, {});
    put_names(tdt, {"TITLE", "TITLE"});
    put_names(tdt, {"FOGMAP", "fogmap2", "PCMAP"});
    EXPECT_EQ(read_file(dir / "out.tdt"), tdt);
}

// A PWAD without a TEXTURE1 lump, or with an empty one, ends its pass before its lists
// are gathered: only the IWAD's names remain, and there is no texture section.
TEST(WadLists, PwadWithoutTexture1LosesItsLists) {
    for (bool with_texture1 : {false, true}) {
        TempDir dir;
        write_file(dir / "iwad.wad", iwad());
        write_file(dir / "pwad.wad", pwad(Bytes{}, with_texture1));
        write_text(dir / "zov.ini", configuration(true));
        const ProgramResult result = run_program_in(dir.path(), {"-p"});

        const std::string expected_out =
            banner + "==     IWAD: iwad.wad\n==     PWAD: pwad.wad\n==   Output: out.tdt\n" +
            listing_header + "==  Error: There are no textures in pwad.wad!\n" +
            "==  Warning: so the TDT file has no texture section and none of the flats, 64K lumps "
            "and colormaps of pwad.wad; for a PWAD of maps alone, leave PWAD_FILE out\n" +
            "\nFLATS\n\n" + name_lines({"FLOOR1", "AB\0cd"sv, "NUKAGE"}) + no_painful_or_grid +
            "\n64K LUMPS\n\n" + name_lines({"TITLE"}) + "\ncolormaps\n\n" +
            name_lines({"FOGMAP", "fogmap2"});
        EXPECT_EQ(result.out, expected_out) << "with empty TEXTURE1: " << with_texture1;
        EXPECT_EQ(result.status, 0);

        Bytes tdt;
        put_names(tdt, {"FLOOR1", "AB\0cd"sv, "NUKAGE"});
        put_names(tdt, {});
        put_names(tdt, {});
        put_names(tdt, {"TITLE"});
        put_names(tdt, {"FOGMAP", "fogmap2"});
        EXPECT_EQ(read_file(dir / "out.tdt"), tdt) << "with empty TEXTURE1: " << with_texture1;
    }
}

// Lumps past directory index 32,767 are read through their real index.
TEST(WadLists, DirectoryOfMoreThan32768Entries) {
    WadBuilder wad;
    for (int i = 0; i < 33000; ++i)
        wad.add(i % 2 == 0 ? "FILLER" : "filler");
    add_texture(wad, "FAR").add("F_START").add("FARFLAT", Bytes(4096, 1)).add("F_END");
    TempDir dir;
    write_file(dir / "iwad.wad", wad.build("IWAD"));
    write_text(dir / "zov.ini", configuration(false));
    const ProgramResult result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, banner + "==     IWAD: iwad.wad\n==   Output: out.tdt\n");
    EXPECT_EQ(result.status, 0);

    Bytes tdt;
    put_i32(tdt, 1);
    put_name(tdt, "FAR");
    for (int value : {64, 128, 1, 0})
        put_i16(tdt, value);
    put_names(tdt, {"FARFLAT"});
    for (int section = 0; section < 4; ++section)
        put_names(tdt, {});
    EXPECT_EQ(read_file(dir / "out.tdt"), tdt);
}

Bytes header_only(std::int32_t count, std::int32_t offset) {
    Bytes out{'I', 'W', 'A', 'D'};
    put_i32(out, count);
    put_i32(out, offset);
    return out;
}

// A damaged header or directory ends the run with one fatal line that names the WAD;
// the TDT file is neither created nor touched.
TEST(WadLists, DamagedHeaderEndsTheRun) {
    struct Case {
        const char* what;
        Bytes iwad;
        Bytes pwad; // empty: no PWAD
        const char* named;
    };
    Bytes cut = iwad();
    cut.resize(cut.size() - 1);
    const Case cases[] = {
        {"IWAD shorter than a header", Bytes{'I', 'W', 'A', 'D', 1}, {}, "iwad.wad"},
        {"IWAD with a negative count", header_only(-3, 12), {}, "iwad.wad"},
        {"IWAD directory past the end", header_only(0x7FFFFFFF, 12), {}, "iwad.wad"},
        {"IWAD directory cut short", cut, {}, "iwad.wad"},
        {"PWAD directory offset past the end", iwad(), header_only(1, 4096), "pwad.wad"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const bool with_pwad = !c.pwad.empty();
        write_file(dir / "iwad.wad", c.iwad);
        if (with_pwad)
            write_file(dir / "pwad.wad", c.pwad);
        write_text(dir / "zov.ini", configuration(with_pwad));
        write_text(dir / "out.tdt", "an earlier TDT file");
        const std::set<std::string> before = files_in(dir.path());
        const ProgramResult result = run_program_in(dir.path(), {"-p"});

        const std::string head = banner + "==     IWAD: iwad.wad\n" +
                                 (with_pwad ? "==     PWAD: pwad.wad\n" : "") +
                                 "==   Output: out.tdt\n" + listing_header;
        ASSERT_EQ(result.out.substr(0, head.size()), head) << c.what;
        // Then exactly one line: the fatal one.
        const std::string last = result.out.substr(head.size());
        EXPECT_EQ(last.rfind("==    Error: ", 0), 0u) << c.what << ": " << last;
        EXPECT_NE(last.find(c.named), std::string::npos) << c.what << ": " << last;
        EXPECT_EQ(last.find('\n'), last.size() - 1) << c.what << ": " << last;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.err, message_copies(last)) << c.what;
        EXPECT_EQ(files_in(dir.path()), before) << c.what;
        EXPECT_EQ(read_text(dir / "out.tdt"), "an earlier TDT file") << c.what;
    }
}

} // namespace
} // namespace zov::test
