// Where the user looks: warning and error lines copied to standard error, the reason a
// file could not be opened or written, names made safe on a terminal, the warnings for
// TEXTURE2, for a pass that ends early and for near-miss configuration lines, files that
// are no WAD, and --strict.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console_text.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;

const std::string missing_patch =
    "==  Warning: texture \"LOST\" is left out: patch \"NOSUCH\" is missing\n";

// An IWAD of two textures, one of which names a patch that no WAD holds.
Bytes iwad_with_a_missing_patch() {
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL1", "NOSUCH"}))
        .add("TEXTURE1", make_texture1({{"SOLID", 8, 8, {{0, 0, 0}}}, {"LOST", 8, 8, {{0, 0, 1}}}}))
        .add("WALL1", make_solid_picture(8, 8))
        .build("IWAD");
}

Bytes iwad_with_one_texture() {
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL1"}))
        .add("TEXTURE1", make_texture1({{"SOLID", 8, 8, {{0, 0, 0}}}}))
        .add("WALL1", make_solid_picture(8, 8))
        .build("IWAD");
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string frame(const std::string& iwad = "iwad.wad") {
    return banner + "==     IWAD: " + iwad + "\n==   Output: out.tdt\n";
}

// Standard output redirected to a file (zov_pre -p > file): every warning and the fatal
// line also reach standard error, in order, and the file holds what a pipe gets.
TEST(Messages, RedirectedOutputLeavesACopyOnStandardError) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("the runner's file and device streams");
    TempDir dir;
    write_wad_setup(dir.path(), iwad_with_a_missing_patch(), std::nullopt);
    const ProgramResult piped = run_program_in(dir.path(), {"-p"});
    const auto to_file = run_program_with_streams(dir.path(), {"-p"}, {Sink::file, Sink::pipe});
    ASSERT_TRUE(to_file);
    EXPECT_EQ(to_file->out, piped.out);
    EXPECT_EQ(occurrences(to_file->out, missing_patch), 1u);
    EXPECT_EQ(to_file->err, missing_patch);
    EXPECT_EQ(to_file->status, 0);

    write_text(dir / "zov.ini", "IWAD_FILE = gone.wad\nTDT_FILE = out.tdt\n");
    const auto fatal = run_program_with_streams(dir.path(), {"-p"}, {Sink::file, Sink::pipe});
    ASSERT_TRUE(fatal);
    const std::string cant_open = "==    Error: Can't open gone.wad\n";
    EXPECT_EQ(fatal->out, banner + "==     IWAD: gone.wad\n" + cant_open);
    EXPECT_EQ(fatal->err,
              cant_open + reason_line("gone.wad", "No such file or directory", dir.path()));
    EXPECT_EQ(fatal->status, 1);

    // Standard output that takes nothing: the fatal line still reaches standard error.
    const auto full = run_program_with_streams(dir.path(), {}, {Sink::full_device, Sink::pipe});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->err, cant_open +
                             reason_line("gone.wad", "No such file or directory", dir.path()) +
                             "zov_pre: can't write to standard output: No space left on device\n");
    EXPECT_EQ(full->status, 1);
}

// One file behind both streams (2>&1, or a terminal) shows each line once.
TEST(Messages, OneFileForBothStreamsShowsEachLineOnce) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("the runner's shared and terminal streams");
    TempDir dir;
    write_wad_setup(dir.path(), iwad_with_a_missing_patch(), std::nullopt);
    const ProgramResult piped = run_program_in(dir.path(), {"-p"});
    const Streams shared[] = {{Sink::pipe, Sink::standard_output},
                              {Sink::terminal, Sink::terminal}};
    for (const Streams streams : shared) {
        const auto result = run_program_with_streams(dir.path(), {"-p"}, streams);
        if (!result)
            GTEST_SKIP() << "no pseudo-terminal can be had here";
        EXPECT_EQ(result->out, piped.out);
        EXPECT_EQ(result->err, "");
    }
    // A terminal for standard output alone: the copies go to the other file.
    const auto result = run_program_with_streams(dir.path(), {"-p"}, {Sink::terminal, Sink::pipe});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->out, piped.out);
    EXPECT_EQ(result->err, missing_patch);
}

// A path's control bytes show as '?' in the message lines a terminal gets, on either
// stream; a pipe or a file gets every byte as it is.
TEST(Messages, ControlBytesOfNamesShowAsQuestionMarksOnATerminal) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("the runner's terminal streams");
    TempDir dir;
    const std::string raw = "a\x1b[31m\x7f\tb.wad";
    const std::string safe = "a?[31m?\tb.wad";
    write_text(dir / "zov.ini", "IWAD_FILE = " + raw + "\nTDT_FILE = out.tdt\n");
    const std::string reason = " (from the folder " + fs::canonical(dir.path()).string() + ")\n";
    const auto lines = [&](const std::string& path) {
        return banner + "==     IWAD: " + path + "\n==    Error: Can't open " + path + "\n";
    };
    const auto error_lines = [&](const std::string& path) {
        return "==    Error: Can't open " + path + "\nzov_pre: " + path +
               ": No such file or directory" + reason;
    };
    const auto on_terminal =
        run_program_with_streams(dir.path(), {}, {Sink::terminal, Sink::terminal});
    if (!on_terminal)
        GTEST_SKIP() << "no pseudo-terminal can be had here";
    EXPECT_EQ(on_terminal->out,
              lines(safe) + "zov_pre: " + safe + ": No such file or directory" + reason);
    const auto errors_on_terminal =
        run_program_with_streams(dir.path(), {}, {Sink::file, Sink::terminal});
    ASSERT_TRUE(errors_on_terminal);
    EXPECT_EQ(errors_on_terminal->out, lines(raw));
    EXPECT_EQ(errors_on_terminal->err, error_lines(safe));
    const ProgramResult piped = run_program_in(dir.path(), {});
    EXPECT_EQ(piped.out, lines(raw));
    EXPECT_EQ(piped.err, error_lines(raw));

    // A forged line in an argument stays on its own line on a terminal.
    const auto forged = run_program_with_streams(dir.path(), {"zov.ini", "x\n==    Error: fake"},
                                                 {Sink::pipe, Sink::terminal});
    ASSERT_TRUE(forged);
    EXPECT_TRUE(forged->err.starts_with(
        "zov_pre: argument \"x?==    Error: fake\" is ignored: only one configuration file is "
        "read\n"))
        << forged->err;
}

// Every fatal "Can't open" is followed on standard error by the system's reason, and
// by the current folder when the path is relative.
TEST(Messages, CantOpenSaysWhy) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("POSIX error texts and folders");
    TempDir dir;
    write_file(dir / "iwad.wad", iwad_with_one_texture());
    fs::create_directory(dir / "folder");
    const std::string absolute = (fs::canonical(dir.path()) / "gone.wad").string();
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string configuration;
        std::string path; // as the fatal line names it
        std::string reason;
    };
    const Case cases[] = {
        {"missing configuration", {"-i", "gone.ini"}, "", "gone.ini", "No such file or directory"},
        {"configuration in a missing folder",
         {"nodir/zov.ini"},
         "",
         "nodir/zov.ini",
         "No such file or directory"},
        {"configuration that is a folder", {"folder"}, "", "folder", "Is a directory"},
        {"missing IWAD", {}, "IWAD_FILE = gone.wad\n", "gone.wad", "No such file or directory"},
        {"IWAD that is a folder", {}, "IWAD_FILE = folder\n", "folder", "Is a directory"},
        {"IWAD with a trailing blank",
         {},
         "IWAD_FILE = iwad.wad \n",
         "iwad.wad ",
         "No such file or directory"},
        {"missing PWAD",
         {},
         "IWAD_FILE = iwad.wad\nPWAD_FILE = pwad.wad\n",
         "pwad.wad",
         "No such file or directory"},
        {"TDT file that is a folder",
         {},
         "IWAD_FILE = iwad.wad\nTDT_FILE = folder\n",
         "folder",
         "Is a directory"},
        {"TDT file in a missing folder",
         {},
         "IWAD_FILE = iwad.wad\nTDT_FILE = nodir/out.tdt\n",
         "nodir/out.tdt",
         "No such file or directory"},
        {"absolute path",
         {},
         "IWAD_FILE = " + absolute + "\n",
         absolute,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string configuration = c.configuration;
        if (configuration.find("TDT_FILE") == std::string::npos)
            configuration += "TDT_FILE = out.tdt\n";
        write_text(dir / "zov.ini", configuration);
        const ProgramResult result = run_program_in(dir.path(), c.arguments);
        const std::string fatal = "==    Error: Can't open " + c.path + "\n";
        EXPECT_TRUE(result.out.ends_with(fatal)) << c.what << ": " << result.out;
        const std::string reason = c.path.starts_with("/")
                                       ? "zov_pre: " + c.path + ": " + c.reason + "\n"
                                       : reason_line(c.path, c.reason, dir.path());
        EXPECT_EQ(result.err, fatal + reason) << c.what;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_FALSE(fs::exists(dir / "out.tdt")) << c.what;
    }
}

// TEXTURE2 is never read; when the texture WAD's defines textures the run says so once,
// at the end of the texture step.
TEST(Messages, Texture2ThatDefinesTexturesIsSaid) {
    const auto texture2 = [](std::int32_t count) {
        Bytes lump;
        put_i32(lump, count);
        return lump;
    };
    const auto wad = [&](const char* tag, std::optional<Bytes> lump, bool texture1 = true) {
        WadBuilder builder;
        builder.add("PNAMES", make_pnames({"WALL1"}));
        if (texture1)
            builder.add("TEXTURE1", make_texture1({{"SOLID", 8, 8, {{0, 0, 0}}}}));
        if (lump) // the earliest entry counts, its name in any letter case
            builder.add("texture2", *lump).add("TEXTURE2", texture2(9));
        builder.add("WALL1", make_solid_picture(8, 8));
        return builder.build(tag);
    };
    const auto line = [](const std::string& wad, const std::string& defines) {
        return "==  Warning: TEXTURE2 of " + wad + " is not read (it defines " + defines + ")\n";
    };
    struct Case {
        const char* what;
        Bytes iwad;
        std::optional<Bytes> pwad;
        std::string lines; // after the file lines
    };
    const Case cases[] = {
        {"many", wad("IWAD", texture2(162)), std::nullopt, line("iwad.wad", "162 textures")},
        {"one", wad("IWAD", texture2(1)), std::nullopt, line("iwad.wad", "1 texture")},
        {"none", wad("IWAD", texture2(0)), std::nullopt, ""},
        {"a negative count", wad("IWAD", texture2(-5)), std::nullopt, ""},
        {"shorter than its count", wad("IWAD", Bytes{7, 0, 0}), std::nullopt, ""},
        {"in the IWAD under a PWAD", wad("IWAD", texture2(4)), wad("PWAD", std::nullopt), ""},
        {"in the PWAD", wad("IWAD", std::nullopt), wad("PWAD", texture2(3)),
         line("pwad.wad", "3 textures")},
        {"after an early end", wad("IWAD", texture2(2), false), std::nullopt,
         no_textures("iwad.wad") + line("iwad.wad", "2 textures")},
    };
    for (const Case& c : cases) {
        const WadRun run = run_on_wads(c.iwad, c.pwad, {});
        const std::string files = banner + "==     IWAD: iwad.wad\n" +
                                  (c.pwad ? "==     PWAD: pwad.wad\n" : "") +
                                  "==   Output: out.tdt\n";
        EXPECT_EQ(run.result.out, files + c.lines) << c.what;
        EXPECT_EQ(run.result.err, c.lines) << c.what;
        EXPECT_EQ(run.result.status, 0) << c.what;
        EXPECT_TRUE(run.tdt) << c.what;
    }
}

// A pass that ends for want of TEXTURE1 says what the TDT file then lacks.
TEST(Messages, EarlyEndSaysWhatIsLost) {
    const Bytes without =
        WadBuilder().add("F_START").add("FLAT1", Bytes(4096, 0)).add("F_END").build("IWAD");
    const Bytes empty_texture1 = WadBuilder().add("TEXTURE1").build("PWAD");
    const std::string lists = "none of the flats, 64K lumps and colormaps of ";
    struct Case {
        const char* what;
        Bytes iwad;
        std::optional<Bytes> pwad;
        std::string lines;
    };
    const Case cases[] = {
        {"IWAD alone", without, std::nullopt, no_textures("iwad.wad")},
        {"IWAD under a PWAD", without, iwad_with_one_texture(),
         "==  Error: There are no textures in iwad.wad!\n==  Warning: so the TDT file has " +
             lists + "iwad.wad\n"},
        {"PWAD of maps alone", iwad_with_one_texture(), empty_texture1,
         "==  Error: There are no textures in pwad.wad!\n==  Warning: so the TDT file has no "
         "texture section and " +
             lists + "pwad.wad; for a PWAD of maps alone, leave PWAD_FILE out\n"},
    };
    for (const Case& c : cases) {
        const WadRun run = run_on_wads(c.iwad, c.pwad, {});
        EXPECT_TRUE(run.result.out.ends_with(c.lines)) << c.what << ": " << run.result.out;
        EXPECT_EQ(run.result.err, c.lines) << c.what;
        EXPECT_EQ(run.result.status, 0) << c.what;
    }
}

// Near-miss configuration lines are said among the configuration's warnings, in line
// order, and read as before; a UTF-16 file is said first.
TEST(Messages, NearMissConfigurationLinesAreSaid) {
    TempDir dir;
    write_file(dir / "iwad.wad", iwad_with_one_texture());
    write_text(dir / "my.ini", "IWAD_FILE = iwad.wad\r\n"
                               "TDT_FILE = out.tdt\r\n"
                               "[pain]\r\n"
                               "  tdt_file = other.tdt\r\n"
                               "[PAIN]\r\n"
                               "; NUKAGE1\r\n"
                               "#FLOOR\r\n");
    const std::string warning = "==  Warning: my.ini line ";
    const std::string expected =
        warning +
        "3: this line is not read as a section: a section line is [PAIN] or [64x64], "
        "exactly so\n" +
        warning +
        "4: this line is not read as a key: a key is written in capitals at the start "
        "of its line (TDT_FILE)\n" +
        warning + "6: this line is read as a flat name: a comment line begins with \":\"\n" +
        warning +
        "6: the flat name \"; NUKAGE1\" is longer than 8 characters; its first 8 are "
        "kept\n" +
        warning + "7: this line is read as a flat name: a comment line begins with \":\"\n";
    const ProgramResult result = run_program_in(dir.path(), {"my.ini"});
    EXPECT_EQ(result.out.substr(0, banner.size() + expected.size()), banner + expected);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fs::exists(dir / "out.tdt"));
    EXPECT_FALSE(fs::exists(dir / "other.tdt"));

    write_text(dir / "utf16.ini", std::string("\xFF\xFEI\0W\0A\0D\0_\0F\0\n\0", 16));
    const ProgramResult utf16 = run_program_in(dir.path(), {"utf16.ini"});
    const std::string lines =
        "==  Warning: utf16.ini is UTF-16 text; save it as UTF-8 or ANSI text\n"
        "==    Error: No IWAD is specified.  Check your *.ini file\n";
    EXPECT_EQ(utf16.out, banner + lines);
    EXPECT_EQ(utf16.err, lines);
    EXPECT_EQ(utf16.status, 1);
}

// A file that is no WAD is named for what it begins with and what it looks like; one
// with another tag whose header and directory fit is read.
TEST(Messages, FilesThatAreNoWadAreNamed) {
    const Bytes odd_tag = WadBuilder().add("TEXTURE1").build("ZWAD");
    struct Case {
        const char* what;
        Bytes iwad;
        std::string line; // empty: read as a WAD
    };
    const std::string head = "==    Error: iwad.wad is not a WAD: it begins with ";
    const Case cases[] = {
        {"ZIP", Bytes{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0x55, 0x66, 1, 2, 3},
         head + "\"PK\\x03\\x04\" and looks like a ZIP or PK3 archive"},
        {"PNG", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'},
         head + "\"\\x89PNG\" and looks like a PNG picture"},
        {"text", Bytes{'[', 'P', 'A', 'I', 'N', ']', '\r', '\n', 'F', 'L', 'A', 'T', '\r', '\n'},
         head + "\"[PAI\" and looks like text"},
        {"short text", Bytes{'h', 'i', '\n'}, head + "\"hi\\x0A\" and looks like text"},
        {"text with a quote", Bytes{'"', 'a', '\\', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'},
         head + "\"\\x22a\\x5Cb\" and looks like text"},
        {"other bytes", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         head + "\"\\x01\\x02\\x03\\x04\", not with IWAD or PWAD"},
        {"another tag that fits", odd_tag, ""},
    };
    for (const Case& c : cases) {
        const WadRun run = run_on_wads(c.iwad, std::nullopt, {});
        if (c.line.empty()) {
            EXPECT_EQ(run.result.status, 0) << c.what << ": " << run.result.out;
            continue;
        }
        EXPECT_EQ(run.result.out, frame() + c.line + "\n") << c.what;
        EXPECT_EQ(run.result.status, 1) << c.what;
        EXPECT_FALSE(run.tdt) << c.what;
    }
}

// --strict: the same run and TDT file, exit status 3 after any warning or error line;
// a fatal error stays 1.
TEST(Messages, StrictFailsARunThatWarned) {
    struct Case {
        const char* what;
        Bytes iwad;
        std::vector<std::string> arguments;
        int status;
    };
    const Bytes no_texture1 = WadBuilder().build("IWAD");
    const Case cases[] = {
        {"clean", iwad_with_one_texture(), {"--strict"}, 0},
        {"a warning", iwad_with_a_missing_patch(), {"--strict"}, 3},
        {"a warning, listed", iwad_with_a_missing_patch(), {"-p", "--strict"}, 3},
        {"an error that the run goes on past", no_texture1, {"zov.ini", "--strict"}, 3},
        {"a warning without --strict", iwad_with_a_missing_patch(), {}, 0},
        {"--strict after --", iwad_with_a_missing_patch(), {"--", "zov.ini", "--strict"}, 0},
        {"a fatal error", Bytes{'P', 'K', 3, 4}, {"--strict"}, 1},
    };
    for (const Case& c : cases) {
        const WadRun plain = run_on_wads(c.iwad, std::nullopt, {});
        const WadRun strict = run_on_wads(c.iwad, std::nullopt, c.arguments);
        EXPECT_EQ(strict.result.status, c.status) << c.what;
        EXPECT_EQ(strict.tdt, plain.tdt) << c.what;
    }
}

} // namespace
} // namespace zov::test
