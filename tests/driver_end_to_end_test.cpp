// The program's frame as a user meets it: command line, configuration file, console
// lines, exit status and the TDT file, running the real binary in a fresh directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "console_text.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Fatal lines that end a run when the configuration names no IWAD or no TDT file.
const std::string no_iwad = "==    Error: No IWAD is specified.  Check your *.ini file\n";
const std::string no_tdt = "==    Error: No TDT file is specified.  Check your *.ini file\n";

// Two bytes, low byte first: i16(8) is "\x08\x00" and i16(-1) is "\xFF\xFF".
std::string i16(std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// Low half, then high half, so i32(4) is 04 00 00 00 and the whole value is little-endian.
std::string i32(std::int32_t value) {
    return i16(static_cast<std::int16_t>(value & 0xFFFF)) +
           i16(static_cast<std::int16_t>((value >> 16) & 0xFFFF));
}

// The 8 bytes of a name, NUL-padded.
std::string slot(std::string text) {
    // resize both pads and cuts: "SOLID" gains three NULs, and a longer text keeps only its first
    // 8 bytes.
    text.resize(8, '\0');
    return text;
}

using Names = std::vector<std::string>;

// A WAD that the program reads through: no TEXTURE1, no lists.
Bytes empty_wad() {
    // A WAD with no lumps at all.
    return WadBuilder().build("IWAD");
}

// The files of a completed run: empty IWAD, zov.ini naming it and out.tdt.
void write_plain_run(const TempDir& dir) {
    write_file(dir / "iwad.wad", empty_wad());
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = out.tdt\n");
}

// The head of standard output before any pass prints anything.
std::string frame(const std::string& tdt, const std::string& iwad = "iwad.wad") {
    return banner + "==     IWAD: " + iwad + "\n==   Output: " + tdt + "\n";
}

// With no texture section, the 20 bytes match the five empty name lists, each a 4-byte zero count.
TEST(DriverEndToEnd, EmptyWadGivesTwentyZeroBytes) {
    TempDir dir;
    write_plain_run(dir);
    // Without -p nothing is listed. The error and warning lines still appear on standard output
    // and are copied to standard error.
    const ProgramResult quiet = run_program_in(dir.path(), {});
    EXPECT_EQ(quiet.out, frame("out.tdt") + no_textures("iwad.wad"));
    EXPECT_EQ(quiet.err, no_textures("iwad.wad"));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(read_text(dir / "out.tdt"), std::string(20, '\0'));

    // -p only adds the listing; the file written is the same 20 bytes.
    const ProgramResult listed = run_program_in(dir.path(), {"-p"});
    EXPECT_EQ(listed.out,
              frame("out.tdt") + listing_header + no_textures("iwad.wad") + empty_sections);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(read_text(dir / "out.tdt"), std::string(20, '\0'));
    // No temporary or extra file is left beside the output.
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
}

struct MissingFileCase {
    const char* what;
    std::string configuration;
    std::string out; // after the banner
};

// In every case the configuration itself ends the run with status 1, before any output file
// exists.
TEST(DriverEndToEnd, ConfigurationWithoutIwadOrTdtEndsTheRun) {
    const MissingFileCase cases[] = {
        {"nothing named", "", no_iwad},
        {"only a TDT file", "TDT_FILE = out.tdt\n", no_iwad},
        {"only an IWAD", "IWAD_FILE = iwad.wad\n", no_tdt},
        {"empty IWAD value", "IWAD_FILE =\nTDT_FILE = out.tdt\n", no_iwad},
        {"only painful flats", "[PAIN]\nA\nB\nC\n", no_iwad},
        {"lower-case keys", "iwad_file = iwad.wad\ntdt_file = out.tdt\n",
         "==  Warning: zov.ini line 1: this line is not read as a key: a key is written in "
         "capitals at the start of its line (IWAD_FILE)\n"
         "==  Warning: zov.ini line 2: this line is not read as a key: a key is written in "
         "capitals at the start of its line (TDT_FILE)\n" +
             no_iwad},
    };
    for (const MissingFileCase& c : cases) {
        TempDir dir;
        write_file(dir / "iwad.wad", empty_wad());
        write_text(dir / "zov.ini", c.configuration);
        // -p is given so that any listing reached by mistake would show in out.
        const ProgramResult result = run_program_in(dir.path(), {"-p"});
        EXPECT_EQ(result.out, banner + c.out) << c.what;
        // Only the warning and error lines of the expected output are copied to standard error.
        EXPECT_EQ(result.err, message_copies(c.out)) << c.what;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "zov.ini"})) << c.what;
    }
}

// zov.ini exists and is complete, so reading it instead of the missing file would produce out.tdt.
TEST(DriverEndToEnd, MissingAlternateConfigurationDoesNotFallBackToZovIni) {
    TempDir dir;
    write_plain_run(dir);
    const ProgramResult result = run_program_in(dir.path(), {"-i", "nothere.ini"});
    EXPECT_EQ(result.out, banner + "==    Error: Can't open nothere.ini\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(dir / "out.tdt"));
}

TEST(DriverEndToEnd, ConfigurationThatIsADirectoryCantBeOpened) {
    TempDir dir;
    write_plain_run(dir);
    fs::create_directory(dir / "conf.d");
    // A directory given with -i is refused with the same line as a missing file.
    const ProgramResult result = run_program_in(dir.path(), {"-i", "conf.d"});
    // A directory opens for reading on some systems; it is no configuration file.
    EXPECT_EQ(result.out, banner + "==    Error: Can't open conf.d\n");
    EXPECT_EQ(result.status, 1);
}

// Three states of the IWAD: no file, no file with an older TDT file present, and a directory.
TEST(DriverEndToEnd, IwadThatCantBeOpenedLeavesTheTdtFileAlone) {
    TempDir dir;
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = out.tdt\n");
    const std::string expected =
        banner + "==     IWAD: iwad.wad\n==    Error: Can't open iwad.wad\n";

    ProgramResult result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.status, 1);
    // No TDT file is created when the IWAD can't be opened.
    EXPECT_EQ(sorted_file_names(dir.path()), Names{"zov.ini"});

    // An existing TDT file keeps its content when the run fails before any pass.
    write_text(dir / "out.tdt", "OLD");
    result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_text(dir / "out.tdt"), "OLD");

    fs::create_directory(dir / "iwad.wad"); // a directory holds no WAD
    result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(read_text(dir / "out.tdt"), "OLD");
}

TEST(DriverEndToEnd, PwadThatCantBeOpened) {
    TempDir dir;
    write_file(dir / "iwad.wad", empty_wad());
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nPWAD_FILE = pwad.wad\nTDT_FILE = out.tdt\n");
    // The PWAD line is printed before its open fails, and no output file follows.
    const ProgramResult result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, banner + "==     IWAD: iwad.wad\n==     PWAD: pwad.wad\n"
                                   "==    Error: Can't open pwad.wad\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "zov.ini"}));
}

TEST(DriverEndToEnd, TdtFileThatCantBeOpened) {
    // A path into a missing directory, and a path that is itself a directory.
    const std::string paths[] = {"nodir/out.tdt", "sub"};
    for (const std::string& path : paths) {
        TempDir dir;
        write_file(dir / "iwad.wad", empty_wad());
        fs::create_directory(dir / "sub");
        write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = " + path + "\n");
        const ProgramResult result = run_program_in(dir.path(), {"-p"});
        EXPECT_EQ(result.out, frame(path) + "==    Error: Can't open " + path + "\n") << path;
        EXPECT_EQ(result.status, 1) << path;
        EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "sub", "zov.ini"})) << path;
        // The failed open leaves nothing inside the directory it named.
        EXPECT_TRUE(fs::is_empty(dir / "sub")) << path;
    }
}

TEST(DriverEndToEnd, FatalErrorDuringAPassLeavesTheOldTdtFile) {
    TempDir dir;
    // Five bytes is shorter than the 12-byte WAD header, so the pass fails while reading it.
    write_file(dir / "iwad.wad", Bytes{'I', 'W', 'A', 'D', 0}); // header cut short
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = out.tdt\n");
    write_text(dir / "out.tdt", "OLD");
    const ProgramResult result = run_program_in(dir.path(), {"-p"});
    // With -p the listing header comes before the pass, so the error line follows it.
    const std::string start = frame("out.tdt") + listing_header + "==    Error: ";
    EXPECT_EQ(result.out.substr(0, start.size()), start);
    EXPECT_NE(result.out.find("iwad.wad", start.size()), std::string::npos) << result.out;
    // One more newline than the expected start means the error line is the last line of output.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'),
              std::count(start.begin(), start.end(), '\n') + 1); // the error is the last line
    EXPECT_EQ(result.status, 1);
    // The older file survives, so the output only replaces it once a run completes.
    EXPECT_EQ(read_text(dir / "out.tdt"), "OLD");
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
}

TEST(DriverEndToEnd, TdtFileThatNamesAnInputIsRefused) {
    TempDir dir;
    const Bytes iwad = empty_wad();
    write_file(dir / "iwad.wad", iwad);
    // "./iwad.wad" is spelled differently from the IWAD path, yet names the same file, and the run
    // still refuses it.
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = ./iwad.wad\n");
    const ProgramResult result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, frame("./iwad.wad") + "==    Error: The TDT file ./iwad.wad is the IWAD "
                                                "iwad.wad; it would be overwritten\n");
    EXPECT_EQ(result.status, 1);
    // The IWAD's bytes are unchanged after the refusal.
    EXPECT_EQ(read_file(dir / "iwad.wad"), iwad);
}

TEST(DriverEndToEnd, FailedTdtWriteIsCantWrite) {
    // Under wine the limit would fall on wine's own processes too.
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("a file-size limit");
    TempDir dir;
    write_plain_run(dir);
    write_text(dir / "out.tdt", "OLD");
    // The 20 bytes of the file don't fit under a limit of 16.
    const ProgramResult result = run_program_in(dir.path(), {}, ProgramLimits{.file_size = 16});
    const std::string out =
        frame("out.tdt") + no_textures("iwad.wad") + "==    Error: Can't write out.tdt\n";
    EXPECT_EQ(result.out, out);
    // Standard error also gets the system's reason after the copied lines.
    EXPECT_EQ(result.err,
              message_copies(out) + reason_line("out.tdt", "File too large", dir.path()));
    EXPECT_EQ(result.status, 1);
    // The failed write leaves the older file whole and adds no file beside it.
    EXPECT_EQ(read_text(dir / "out.tdt"), "OLD");
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "zov.ini"}));
}

// The line that ends standard error whenever an argument is refused or ignored.
const std::string usage = "usage: zov_pre [-p] [[-i] configuration-file]\n";

// Said for each argument left after the one that names the configuration.
std::string ignored(const std::string& argument) {
    return "zov_pre: argument \"" + argument +
           "\" is ignored: only one configuration file is read\n";
}

// Every argument form runs the job as getopt scans it, the first argument after the
// options naming the configuration file when -i did not; what is left is said on
// standard error, and the usage line ends whatever the scanner said. The warning and
// error lines of the run follow there, copied.
TEST(DriverEndToEnd, ArgumentFormsForListingAndAlternateConfiguration) {
    TempDir dir;
    write_plain_run(dir);
    write_text(dir / "alt.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = alt.tdt\n");
    write_text(dir / "-p", "IWAD_FILE = iwad.wad\nTDT_FILE = dash.tdt\n");
    const std::string alt_listing =
        frame("alt.tdt") + listing_header + no_textures("iwad.wad") + empty_sections;
    const std::string zov_quiet = frame("out.tdt") + no_textures("iwad.wad");
    const std::string alt_quiet = frame("alt.tdt") + no_textures("iwad.wad");
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    };
    // "-i -p" takes -p as -i's value, so the file named -p is read and dash.tdt is written. After
    // "--" the same file is read. Scanning stops at the first non-option, so in "alt.ini -p" the
    // -p is ignored and nothing is listed. An unknown option, or -i without a value, is reported
    // while the run goes on, with zov.ini in the latter case. In every case the status is 0.
    const Case cases[] = {
        {{"-p", "-i", "alt.ini"}, alt_listing, ""},
        {{"-i", "alt.ini", "-p"}, alt_listing, ""},
        {{"-pi", "alt.ini"}, alt_listing, ""},
        {{"-ialt.ini", "-p"}, alt_listing, ""},
        {{"-i", "-p"}, frame("dash.tdt") + no_textures("iwad.wad"), ""},
        {{"alt.ini"}, alt_quiet, ""},
        {{"-p", "alt.ini"}, alt_listing, ""},
        {{"--", "-p"}, frame("dash.tdt") + no_textures("iwad.wad"), ""},
        {{"alt.ini", "-p"}, alt_quiet, ignored("-p") + usage},
        {{"-i", "alt.ini", "zov.ini"}, alt_quiet, ignored("zov.ini") + usage},
        {{"alt.ini", "zov.ini", "-i", "x"},
         alt_quiet,
         ignored("zov.ini") + ignored("-i") + ignored("x") + usage},
        {{"-x", "alt.ini"}, alt_quiet, "zov_pre: illegal option -- x\n" + usage},
        {{"-i"}, zov_quiet, "zov_pre: option requires an argument -- i\n" + usage},
        {{"-ialt.ini", "-", "x y"}, alt_quiet, ignored("-") + ignored("x y") + usage},
    };
    // shown quotes each argument, so a failing case prints its exact command line.
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += " '" + argument + "'";
        const ProgramResult result = run_program_in(dir.path(), c.arguments);
        EXPECT_EQ(result.out, c.out) << shown;
        // The scanner's lines come first on standard error, then the run's copied lines.
        EXPECT_EQ(result.err, c.err + message_copies(c.out)) << shown;
        EXPECT_EQ(result.status, 0) << shown;
    }
    // dash.tdt and alt.tdt prove which configuration each form read.
    EXPECT_EQ(sorted_file_names(dir.path()),
              (Names{"-p", "alt.ini", "alt.tdt", "dash.tdt", "iwad.wad", "out.tdt", "zov.ini"}));
}

// --help (-h, -?) and --version answer and end: no banner, no file read or written.
TEST(DriverEndToEnd, HelpAndVersionReadAndWriteNothing) {
    TempDir dir;
    write_plain_run(dir);
    // The configuration names a missing IWAD, so any run that read it would print a banner and
    // fail.
    write_text(dir / "zov.ini", "IWAD_FILE = missing.wad\nTDT_FILE = out.tdt\n");
    const std::string version = "zov_pre 3.00 (package 3.0.0)\n";
    // Whichever of --help and --version comes first answers, even after other options, unknown
    // options or file names. In "-i -h", -h is not taken as -i's value.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--version"}, version},
        {{"-p", "-i", "alt.ini", "--version"}, version},
        {{"file", "--version", "--help"}, version},
        {{"-x", "--version"}, version},
        {{"--help"}, "help"},
        {{"-p", "--help", "--version"}, "help"},
        {{"-h"}, "help"},
        {{"-p", "-?"}, "help"},
        {{"-i", "-h"}, "help"},
        {{"--strict", "-?"}, "help"},
    };
    for (const auto& [arguments, wanted] : cases) {
        const ProgramResult result = run_program_in(dir.path(), arguments);
        if (wanted == "help") {
            EXPECT_TRUE(result.out.starts_with(usage + "       zov_pre --help | --version\n"))
                << result.out;
            for (const char* part : {"-p ", "[-i] FILE", "--strict", "-h, --help", "IWAD_FILE",
                                     "PWAD_FILE", "TDT_FILE", "[PAIN]", "[64x64]", "man zov_pre",
                                     "zov_tdt", "man zov_tdt", "standard error"})
                EXPECT_NE(result.out.find(part), std::string::npos) << part;
            // The help text fits in 24 lines.
            EXPECT_LE(std::count(result.out.begin(), result.out.end(), '\n'), 24);
        } else {
            EXPECT_EQ(result.out, wanted) << arguments.back();
        }
        EXPECT_EQ(result.err, "") << arguments.back();
        EXPECT_EQ(result.status, 0) << arguments.back();
    }
    // No TDT file appeared, so no case read the configuration.
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "zov.ini"}));

    // After -- they are arguments like any other: the first names the configuration.
    const ProgramResult result = run_program_in(dir.path(), {"--", "--help", "-h"});
    EXPECT_EQ(result.out, banner + "==    Error: Can't open --help\n");
    EXPECT_EQ(result.err, ignored("-h") + usage + "==    Error: Can't open --help\n" +
                              reason_line("--help", "No such file or directory", dir.path()));
    EXPECT_EQ(result.status, 1);
}

TEST(DriverEndToEnd, LongConfigurationPathIsUsedWhole) {
    TempDir dir;
    write_file(dir / "iwad.wad", empty_wad());
    const std::string sub = std::string(100, 'd') + "/" + std::string(100, 'e');
    fs::create_directories(dir / sub);
    const std::string path = sub + "/alt.ini";
    // The path is longer than 127 characters, so it can't be held in a 127-character buffer.
    ASSERT_GT(path.size(), 127u);
    write_text(dir / path, "IWAD_FILE = iwad.wad\nTDT_FILE = long.tdt\n");
    const ProgramResult result = run_program_in(dir.path(), {"-i", path});
    EXPECT_EQ(result.out, frame("long.tdt") + no_textures("iwad.wad"));
    EXPECT_EQ(result.status, 0);
    // The run read the long path's configuration, so it wrote long.tdt.
    EXPECT_TRUE(fs::exists(dir / "long.tdt"));
}

TEST(DriverEndToEnd, PathsArePrintedAndUsedAsConfigured) {
    TempDir dir;
    write_file(dir / "iwad.wad", empty_wad());
    // Trailing blanks belong to the path; an empty PWAD value means no PWAD.
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\r\nPWAD_FILE =\r\nTDT_FILE = out.tdt  ");
    const ProgramResult result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, frame("out.tdt  ") + no_textures("iwad.wad"));
    EXPECT_EQ(result.status, 0);
    // Windows drops trailing blanks from file names.
    const std::string file = program_is_windows() ? "out.tdt" : "out.tdt  ";
    EXPECT_EQ(read_text(dir / file), std::string(20, '\0'));
}

// A small IWAD and PWAD whose whole listing and TDT file are known byte for byte.
void write_full_run(const TempDir& dir) {
    // A full-size flat of 64 × 64 bytes.
    const Bytes flat(4096, 0x60);
    write_file(dir / "iwad.wad",
               WadBuilder()
                   .add("PNAMES", make_pnames({"WALL1"}))
                   // Not written: the texture section comes from the PWAD.
                   .add("TEXTURE1", make_texture1({{"IWADONLY", 8, 8, {{0, 0, 0}}}}))
                   .add("WALL1", make_solid_picture(8, 8))
                   .add("F_START")
                   .add("FLAT1", flat)
                   .add("F_END")
                   .add("C_START")
                   .add("FOGMAP", Bytes(256, 0))
                   .add("C_END")
                   .add("BIG", Bytes(65536, 0))
                   .build("IWAD"));
    // Four columns of the same shape make up HOLE, 4 wide and 8 high; the expected output marks
    // the texture HOLEY as transparent.
    const std::vector<Column> holey_columns(4, Column{{0, 4}});
    write_file(dir / "pwad.wad", WadBuilder()
                                     .add("PNAMES", make_pnames({"WALL1", "HOLE", "NOSUCH"}))
                                     .add("TEXTURE1", make_texture1({
                                                          {"SOLID", 8, 8, {{0, 0, 0}}},
                                                          {"OVERLAP", 8, 8, {{0, 0, 0}, {4, 0, 0}}},
                                                          {"HOLEY", 4, 8, {{0, 0, 1}}},
                                                          {"LOST", 8, 8, {{0, 0, 2}}},
                                                          {"SKY2X", 256, 128, {{0, 0, 2}}},
                                                      }))
                                     .add("HOLE", make_picture(4, 8, holey_columns))
                                     .add("FF_START")
                                     .add("FLAT2", flat)
                                     .add("FF_END")
                                     .build("PWAD"));
    // FLAT2 is in the PWAD's FF_START list and FLAT1 in the IWAD's F_START list; both are named in
    // [64x64].
    write_text(dir / "zov.ini", ": full run\n"
                                "IWAD_FILE = iwad.wad\n"
                                "PWAD_FILE = pwad.wad\n"
                                "TDT_FILE = out.tdt\n"
                                "[PAIN]\n"
                                "FLAT2\n"
                                "[64x64]\n"
                                "FLAT1\n"
                                "FLAT2\n");
}

// Each record is a name, width, height, patch count and transparent flag; a record whose patches
// share columns is followed by one byte per column.
std::string full_run_tdt() {
    return i32(4) + // the records written: LOST, whose patch is in no WAD, is dropped
           slot("SOLID") + i16(8) + i16(8) + i16(1) + i16(0) +   // one patch
           slot("OVERLAP") + i16(8) + i16(8) + i16(2) + i16(0) + // two patches share columns 4 to 7
           "\0\0\0\0\1\1\1\1"s +                                 // column map
           slot("HOLEY") + i16(4) + i16(8) + i16(1) + i16(1) +   // see-through
           slot("SKY2X") + i16(256) + i16(128) + i16(1) + i16(0) + // special name: not analysed
           i32(2) + slot("FLAT1") + slot("FLAT2") +                // flats
           i32(1) + slot("FLAT2") +                                // painful
           i32(2) + slot("FLAT1") + slot("FLAT2") +                // grid
           i32(1) + slot("BIG") +                                  // 64K lumps
           i32(1) + slot("FOGMAP");                                // colormaps
}

// A PWAD line sits between the IWAD and output lines when a PWAD is named.
const std::string full_run_frame = banner + "==     IWAD: iwad.wad\n"
                                            "==     PWAD: pwad.wad\n"
                                            "==   Output: out.tdt\n";

// Said in the place of LOST's record, with or without the listing.
const std::string lost_warning =
    "==  Warning: texture \"LOST\" is left out: patch \"NOSUCH\" is missing\n";

// The listing shows one line per written record, in file order, the column map under OVERLAP and
// LOST's warning where its record would be.
TEST(DriverEndToEnd, FullListingRun) {
    TempDir dir;
    write_full_run(dir);
    const ProgramResult result = run_program_in(dir.path(), {"-p"});
    EXPECT_EQ(result.out, full_run_frame + listing_header + slot("SOLID") +
                              "\t   8\t   8\t   1\t   0\n" + slot("OVERLAP") +
                              "\t   8\t   8\t   2\t   0\n" + "00001111\n" + slot("HOLEY") +
                              "\t   4\t   8\t   1\t   1\n" + lost_warning + slot("SKY2X") +
                              "\t 256\t 128\t   1\t   0\n" + "\nFLATS\n\n" + slot("FLAT1") + "\n" +
                              slot("FLAT2") + "\n" + "\nPAINFUL FLATS\n\n" + slot("FLAT2") + "\n" +
                              "\nFLATS ON THE 64x64 GRID\n\n" + slot("FLAT1") + "\n" +
                              slot("FLAT2") + "\n" + "\n64K LUMPS\n\n" + slot("BIG") + "\n" +
                              "\ncolormaps\n\n" + slot("FOGMAP") + "\n");
    // Of the whole listing only the warning is copied to standard error.
    EXPECT_EQ(result.err, lost_warning);
    EXPECT_EQ(result.status, 0);
    // The file is compared byte for byte with full_run_tdt.
    EXPECT_EQ(read_text(dir / "out.tdt"), full_run_tdt());
}

TEST(DriverEndToEnd, WithoutListingTheFileIsTheSame) {
    TempDir dir;
    write_full_run(dir);
    // A longer older file must not leave its tail behind the new, shorter content.
    write_text(dir / "out.tdt", std::string(1000, 'x')); // an older, longer file is replaced
    const ProgramResult result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, full_run_frame + lost_warning);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_text(dir / "out.tdt"), full_run_tdt());
    // The replacement leaves no temporary file in the directory.
    EXPECT_EQ(sorted_file_names(dir.path()), (Names{"iwad.wad", "out.tdt", "pwad.wad", "zov.ini"}));
}

} // namespace
} // namespace zov::test

namespace zov::test {
namespace {

// A long listing: 20000 flats.
void write_long_listing_run(const TempDir& dir) {
    WadBuilder wad;
    // The list starts with an empty TEXTURE1 so that the texture section is written with a zero
    // count.
    wad.add("TEXTURE1", make_texture1({})).add("F_START");
    for (int i = 0; i < 20000; ++i)
        wad.add("FLAT" + std::to_string(i), Bytes(16, 0));
    write_file(dir / "iwad.wad", wad.add("F_END").build());
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = out.tdt\n");
}

// A texture count, a flat count with 8 bytes per name and four empty list counts: 4 + 4 + 160000 +
// 16 = 160024 bytes.
constexpr std::size_t long_listing_tdt_size = 4 + 4 + 8 * 20000 + 4 * 4u;

// Runs command in dir through bash; returns its exit status.
int run_shell_in(const TempDir& dir, const std::string& command) {
    // The script moves into the test's directory first, so relative names in command resolve
    // there.
    write_text(dir / "run.sh", "cd '" + dir.path().string() + "' && " + command + "\n");
    const int status = std::system(("bash '" + (dir / "run.sh").string() + "'").c_str());
    // A shell killed by a signal gives -1 rather than a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A reader that stops after the first byte of a long listing: the run still completes,
// puts the TDT file in place and says nothing.
TEST(DriverEndToEnd, ListingReaderThatStopsEarlyDoesNotStopTheRun) {
    TempDir dir;
    write_long_listing_run(dir);
    // PIPESTATUS[0] is the program's own status, not that of head, which exits after one byte.
    EXPECT_EQ(run_shell_in(dir, "'" + program_path().string() +
                                    "' -p 2> err.txt | head -c 1 > /dev/null\n"
                                    "exit ${PIPESTATUS[0]}"),
              0);
    // The TDT file is complete even though the reader of the listing went away.
    EXPECT_EQ(read_file(dir / "out.tdt").size(), long_listing_tdt_size);
    // A closed pipe on standard output adds no message on standard error.
    EXPECT_EQ(read_text(dir / "err.txt"), "");
}

// Standard output on a full device: the TDT file is written all the same, and the run
// ends with status 1 and the cause on standard error.
TEST(DriverEndToEnd, StandardOutputThatCantBeWrittenIsSaid) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("/dev/full");
    // Skips rather than fails where the system has no /dev/full.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string cause = "zov_pre: can't write to standard output: No space left on device\n";
    // Even the quiet run writes its banner and frame lines, so both runs meet the full device.
    for (const std::string arguments : {"-p", ""}) {
        TempDir dir;
        write_long_listing_run(dir);
        EXPECT_EQ(run_shell_in(dir, "'" + program_path().string() + "' " + arguments +
                                        " > /dev/full 2> err.txt"),
                  1)
            << arguments;
        // The TDT file is still written in full when standard output fails.
        EXPECT_EQ(read_file(dir / "out.tdt").size(), long_listing_tdt_size) << arguments;
        EXPECT_EQ(read_text(dir / "err.txt"), cause) << arguments;
    }
}

// Reads from fd what arrives until text holds wanted or about 10 seconds pass.
std::string read_until(int fd, std::string_view wanted) {
    // At most 100 rounds of a 100 ms poll, ending early once wanted has arrived.
    std::string text;
    for (int wait = 0; wait < 100 && text.find(wanted) == std::string::npos; ++wait) {
        pollfd ready{fd, POLLIN, 0};
        // A timeout or a poll error only uses up a round.
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char bytes[4096];
        const ssize_t got = read(fd, bytes, sizeof bytes);
        // End of file or a read error stops waiting at once.
        if (got <= 0)
            break;
        text.append(bytes, static_cast<std::size_t>(got));
    }
    return text;
}

// On a terminal, a run that waits for its IWAD (here a FIFO that nobody writes yet)
// has already shown which file it waits on.
TEST(DriverEndToEnd, OnATerminalEachLineShowsAtOnce) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("a pseudo-terminal and a FIFO");
    TempDir dir;
    // Opening a FIFO for reading blocks until a writer opens it, so the program stops right after
    // naming its IWAD.
    ASSERT_EQ(mkfifo((dir / "iwad.wad").c_str(), 0600), 0);
    write_text(dir / "zov.ini", "IWAD_FILE = iwad.wad\nTDT_FILE = out.tdt\n");
    // Standard output goes to a pseudo-terminal so that the program sees a terminal, not a pipe.
    const int terminal_side = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_side, 0);
    ASSERT_EQ(grantpt(terminal_side), 0);
    ASSERT_EQ(unlockpt(terminal_side), 0);
    // The program's side is opened through the name of the side the test reads from.
    const int program_side = open(ptsname(terminal_side), O_RDWR | O_NOCTTY);
    ASSERT_GE(program_side, 0);
    const std::string program = program_path().string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only standard output is redirected; standard error stays the test's.
        dup2(program_side, 1);
        if (chdir(dir.path().c_str()) == 0)
            execl(program.c_str(), "zov_pre", static_cast<char*>(nullptr));
        // 127 reports a failed chdir or exec from the child.
        _exit(127);
    }
    // The parent closes its copy, so the child holds the only open descriptor to the program's
    // side.
    close(program_side);
    // Read while the program is still blocked on the FIFO: whatever shows by now was written
    // before the block.
    const std::string shown = read_until(terminal_side, "IWAD: iwad.wad");

    // Let the run go on: the FIFO gives an empty IWAD once its writer has come and gone.
    for (int tries = 0; tries < 100; ++tries) {
        // A non-blocking open for writing fails until the program has the FIFO open for reading,
        // so the loop retries; the immediate close then gives the program an empty IWAD.
        const int writer = open((dir / "iwad.wad").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            close(writer);
            break;
        }
        usleep(100000);
    }
    int status = 0;
    // Waiting for the child ensures no process is left blocked before the check runs.
    waitpid(child, &status, 0);
    close(terminal_side);
    // The check comes after the cleanup, so a failure still lets the child finish.
    EXPECT_NE(shown.find("==     IWAD: iwad.wad"), std::string::npos) << shown;
}

} // namespace
} // namespace zov::test
