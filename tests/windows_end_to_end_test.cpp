// What Windows could do differently, run against the Linux build and, through
// tests/run_windows_tests.sh, against the Windows build under wine: configuration
// files with CR LF line ends, raw bytes on standard output and in the TDT file (no
// line-end translation), drive letters and backslashes in paths, and the replacement
// of an existing TDT file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console_text.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string i16(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string i32(int value) {
    return i16(value & 0xFFFF) + i16((value >> 16) & 0xFFFF);
}

std::string slot(std::string text) {
    text.resize(8, '\0');
    return text;
}

// Names holding the bytes that a text-mode stream changes: LF, CR and Ctrl-Z.
const std::string texture_name = "TEX\r\n\x1a";
const std::string flat_name = "FL\n\r\x1a";
const std::string big_name = "BIG\x1a\n";
const std::string colormap_name = "CM\r\n";

// Counts of 10 and 26 are written as the bytes LF and Ctrl-Z too.
std::vector<std::string> numbered(char letter, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(letter + std::to_string(i));
    return names;
}
const std::vector<std::string> painful = numbered('P', 10);
const std::vector<std::string> grid = numbered('G', 26);

Bytes iwad() {
    // Two 6-column patches at x 0 and 4 share columns 4 and 5 of a 10 x 26 texture.
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL"}))
        .add("WALL", make_solid_picture(6, 26))
        .add("TEXTURE1", make_texture1({{texture_name, 10, 26, {{0, 0, 0}, {4, 0, 0}}}}))
        .add("F_START")
        .add(flat_name, Bytes(4096, 1))
        .add("F_END")
        .add(big_name, Bytes(65536, 2))
        .add("C_START")
        .add(colormap_name, Bytes(256, 3))
        .add("C_END")
        .build("IWAD");
}

std::string configuration(const std::string& iwad_path, const std::string& tdt_path,
                          const std::string& line_end) {
    std::string text = ": test" + line_end + "IWAD_FILE = " + iwad_path + line_end +
                       "TDT_FILE = " + tdt_path + line_end + "[PAIN]" + line_end;
    for (const std::string& name : painful)
        text += name + line_end;
    text += "[64x64]" + line_end;
    for (const std::string& name : grid)
        text += name + line_end;
    return text;
}

std::string expected_tdt() {
    std::string tdt = i32(1) + slot(texture_name) + i16(10) + i16(26) + i16(2) + i16(0) +
                      "\0\0\0\0\1\1\0\0\0\0"s + i32(1) + slot(flat_name) + i32(10);
    for (const std::string& name : painful)
        tdt += slot(name);
    tdt += i32(26);
    for (const std::string& name : grid)
        tdt += slot(name);
    return tdt + i32(1) + slot(big_name) + i32(1) + slot(colormap_name);
}

std::string frame(const std::string& iwad_path, const std::string& tdt_path) {
    return "== ZOV_PRE v3.00\n==\n==     IWAD: " + iwad_path + "\n==   Output: " + tdt_path + "\n";
}

// No configured name is a flat of the IWAD: each entry is said, listing or not.
std::string entry_warnings() {
    std::string out;
    for (const std::string& name : painful)
        out += "==  Warning: [PAIN] entry \"" + name + "\" is not a flat of the WADs\n";
    for (const std::string& name : grid)
        out += "==  Warning: [64x64] entry \"" + name + "\" is not a flat of the WADs\n";
    return out;
}

std::string expected_listing() {
    std::string out = "\nNAME       WIDTH  HEIGHT  PATCH_COUNT  TRANSPARENT\n\n" +
                      slot(texture_name) + "\t  10\t  26\t   2\t   0\n0000110000\n" +
                      entry_warnings() + "\nFLATS\n\n" + slot(flat_name) + "\n\nPAINFUL FLATS\n\n";
    for (const std::string& name : painful)
        out += slot(name) + "\n";
    out += "\nFLATS ON THE 64x64 GRID\n\n";
    for (const std::string& name : grid)
        out += slot(name) + "\n";
    return out + "\n64K LUMPS\n\n" + slot(big_name) + "\n\ncolormaps\n\n" + slot(colormap_name) +
           "\n";
}

using Names = std::vector<std::string>;

TEST(WindowsEndToEnd, LineEndsOfTheConfigurationAndRawBytesOut) {
    struct Case {
        const char* what;
        std::string configuration;
    };
    const Case cases[] = {
        {"LF", configuration("iwad.wad", "out.tdt", "\n")},
        {"CR LF", configuration("iwad.wad", "out.tdt", "\r\n")},
        {"CR LF, then Ctrl-Z and text that is not read",
         configuration("iwad.wad", "out.tdt", "\r\n") + "\x1aTDT_FILE = other.tdt\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "iwad.wad", iwad());
        write_text(dir / "zov.ini", c.configuration);
        const ProgramResult result = run_program_in(dir.path(), {"-p"});
        EXPECT_EQ(result.out, frame("iwad.wad", "out.tdt") + expected_listing()) << c.what;
        EXPECT_EQ(result.err, message_copies(result.out)) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
        EXPECT_EQ(read_text(dir / "out.tdt"), expected_tdt()) << c.what;
        EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}))
            << c.what;
    }
}

TEST(WindowsEndToEnd, DriveLettersAndBackslashesInPaths) {
    if (!program_is_windows())
        GTEST_SKIP() << "Windows paths are for the Windows build";
    TempDir dir;
    fs::create_directories(dir / "wads");
    fs::create_directories(dir / "conf");
    fs::create_directories(dir / "out");
    write_file(dir / "wads" / "iwad.wad", iwad());
    const std::string iwad_path = windows_path(dir / "wads" / "iwad.wad");

    write_text(dir / "conf" / "zov.ini", configuration(iwad_path, "out\\result.tdt", "\r\n"));
    ProgramResult result = run_program_in(dir.path(), {"-p", "-i", "conf\\zov.ini"});
    EXPECT_EQ(result.out, frame(iwad_path, "out\\result.tdt") + expected_listing());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_text(dir / "out" / "result.tdt"), expected_tdt());
    EXPECT_EQ(sorted_file_names(dir / "out"), Names{"result.tdt"});

    // The same file under another spelling: a drive path in upper case, for a relative
    // path with a backslash.
    const std::string tdt_path = windows_path(dir / "WADS" / "IWAD.WAD");
    write_text(dir / "conf" / "zov.ini", configuration("wads\\iwad.wad", tdt_path, "\r\n"));
    result = run_program_in(dir.path(), {"-iconf\\zov.ini"});
    EXPECT_EQ(result.out, frame("wads\\iwad.wad", tdt_path) + "==    Error: The TDT file " +
                              tdt_path + " is the IWAD wads\\iwad.wad; it would be overwritten\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / "wads" / "iwad.wad"), iwad());
}

TEST(WindowsEndToEnd, AnExistingTdtFileIsReplaced) {
    TempDir dir;
    write_file(dir / "iwad.wad", iwad());
    write_text(dir / "zov.ini", configuration("iwad.wad", "out.tdt", "\r\n"));
    const Names files{"iwad.wad", "out.tdt", "zov.ini"};

    write_text(dir / "out.tdt", std::string(100000, 'x')); // longer than the new file
    for (int run = 0; run < 2; ++run) { // the second run replaces what the first wrote
        const ProgramResult result = run_program_in(dir.path(), {});
        EXPECT_EQ(result.out, frame("iwad.wad", "out.tdt") + entry_warnings()) << run;
        EXPECT_EQ(result.status, 0) << run;
        EXPECT_EQ(read_text(dir / "out.tdt"), expected_tdt()) << run;
        EXPECT_EQ(sorted_file_names(dir.path()), files) << run;
    }

    // A read-only file is refused, except to root on a POSIX system, for whom
    // permission bits don't stop writing.
    write_text(dir / "out.tdt", "OLD");
    fs::permissions(dir / "out.tdt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ProgramResult result = run_program_in(dir.path(), {});
    if (!program_is_windows() && geteuid() == 0) {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_text(dir / "out.tdt"), expected_tdt());
    } else {
        EXPECT_EQ(result.out, frame("iwad.wad", "out.tdt") + "==    Error: Can't open out.tdt\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(read_text(dir / "out.tdt"), "OLD");
    }
    EXPECT_EQ(sorted_file_names(dir.path()), files);
}

} // namespace
} // namespace zov::test
