// The configuration file as users write it: long lines, a byte order mark, a file that
// is no configuration at all, and flat names that match no flat of the WADs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console_text.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;

// The 8 bytes of a name: its text, NUL-padded.
std::string slot(std::string_view text) {
    std::string out(text.substr(0, 8));
    out.resize(8, '\0');
    return out;
}

std::string i32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
            static_cast<char>((bits >> 16) & 0xFF), static_cast<char>(bits >> 24)};
}

std::string frame(const std::string& iwad, const std::string& tdt) {
    return banner + "==     IWAD: " + iwad + "\n==   Output: " + tdt + "\n";
}

Bytes empty_wad() {
    return WadBuilder().build("IWAD");
}

struct TextCase {
    const char* what;
    std::string configuration;
};

// Each configuration names iwad.wad at a 300-character path and out.tdt, around lines
// that must not change that: a long comment in a section whose tail looks like a key
// or a header, and a byte order mark.
TEST(ConfigurationEndToEnd, LongLinesAndByteOrderMark) {
    TempDir dir;
    const std::string sub = std::string(140, 'd') + "/" + std::string(140, 'e');
    const std::string iwad = sub + "/" + std::string(300 - sub.size() - 5, 'w') + ".wad";
    ASSERT_EQ(iwad.size(), 300u);
    fs::create_directories(dir / sub);
    write_file(dir / iwad, empty_wad());
    const std::string keys = "IWAD_FILE = " + iwad + "\nTDT_FILE = out.tdt\n";
    const std::string comment = ":" + std::string(126, 'c');
    const TextCase cases[] = {
        {"a 300-character path", keys},
        {"a long comment in a section", keys + "[PAIN]\n" + comment + "TDT_FILE = other.tdt\n" +
                                            comment + "[64x64]\n" + comment + "NAME\n"},
        {"a byte order mark", "\xEF\xBB\xBF" + keys},
        {"a byte order mark and CR LF",
         "\xEF\xBB\xBFIWAD_FILE = " + iwad + "\r\nTDT_FILE = out.tdt\r\n"},
    };
    for (const TextCase& c : cases) {
        write_text(dir / "zov.ini", c.configuration);
        fs::remove(dir / "out.tdt");
        const ProgramResult result = run_program_in(dir.path(), {"-p"});
        EXPECT_EQ(result.out,
                  frame(iwad, "out.tdt") + listing_header + no_textures(iwad) + empty_sections)
            << c.what;
        EXPECT_EQ(result.err, no_textures(iwad)) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
        EXPECT_EQ(read_text(dir / "out.tdt"), std::string(20, '\0')) << c.what;
    }
}

const std::string too_large = " is larger than 64 MiB; a configuration file is a short text file\n";

// Input over 64 MiB is refused before the run reads on, without taking memory in
// proportion: endless devices, a large file and a large pipe. At the limit it is read.
TEST(ConfigurationEndToEnd, InputOverSixtyFourMebibytesIsRefused) {
    ZOV_SKIP_FOR_WINDOWS_PROGRAM("devices and sparse files");
    TempDir dir;
    constexpr std::uintmax_t limit = std::uintmax_t{64} << 20;
    write_text(dir / "over.ini", "");
    fs::resize_file(dir / "over.ini", limit + 1);
    // The file at the limit: a first line naming the IWAD, then NULs that end a second.
    write_text(dir / "at.ini", "IWAD_FILE = missing.wad\n");
    fs::resize_file(dir / "at.ini", limit);
#ifdef ZOV_SANITIZED
    const ProgramLimits limits{};
#else
    // Well under the input's size: a program that held the input would run out.
    const ProgramLimits limits{.address_space = 48ull << 20};
#endif
    for (const std::string path : {"/dev/zero", "/dev/urandom", "over.ini"}) {
        const ProgramResult result = run_program_in(dir.path(), {"-i", path}, limits);
        EXPECT_EQ(result.out, banner + "==    Error: The configuration file " + path + too_large);
        EXPECT_EQ(result.err, message_copies(result.out));
        EXPECT_EQ(result.status, 1) << path;
    }
    const ProgramResult at_limit = run_program_in(dir.path(), {"-i", "at.ini"}, limits);
    EXPECT_EQ(at_limit.out,
              banner + "==    Error: No TDT file is specified.  Check your *.ini file\n");
    EXPECT_EQ(at_limit.status, 1);

    // Through a pipe the size is known only by counting.
    write_text(dir / "run.sh", "cd '" + dir.path().string() + "' && head -c " +
                                   std::to_string(limit + 1) + " /dev/zero | '" +
                                   program_path().string() + "' -i /dev/stdin > out.txt\n");
    EXPECT_NE(std::system(("bash '" + (dir / "run.sh").string() + "'").c_str()), 0);
    EXPECT_EQ(read_text(dir / "out.txt"),
              banner + "==    Error: The configuration file /dev/stdin" + too_large);
    EXPECT_EQ(sorted_file_names(dir.path()),
              (std::vector<std::string>{"at.ini", "out.txt", "over.ini", "run.sh"}));
}

// The flats section holds the IWAD's flats up to the first whose name begins with a
// NUL, then the PWAD's when a PWAD is named. Entries that match none of them are said after the
// WAD passes, [PAIN] first, and are written all the same.
TEST(ConfigurationEndToEnd, EntriesThatMatchNoFlatAreSaid) {
    const Bytes flat(4096, 1);
    const Bytes iwad = WadBuilder()
                           .add("TEXTURE1", make_texture1({}))
                           .add("F_START")
                           .add("FLOOR1", flat)
                           .add("\0HIDDEN"sv, flat) // ends the IWAD's list for the writer
                           .add("AFTER", flat)
                           .add("F_END")
                           .build("IWAD");
    const Bytes pwad = WadBuilder()
                           .add("TEXTURE1", make_texture1({}))
                           .add("FF_START")
                           .add("        ", flat) // 8 blanks: matches an entry of blanks
                           .add("FF_END")
                           .build("PWAD");
    // [64x64] comes first in the file, yet its entries are said after [PAIN]'s.
    const std::string configuration = "[64x64]\nfloor1\nAFTER\n[PAIN]\nNOSUCH\n   \nA\xE9"
                                      "B\n";
    const std::string painful = i32(3) + slot("NOSUCH") + slot("   ") +
                                slot("A\xE9"
                                     "B");
    const std::string grid = i32(2) + slot("floor1") + slot("AFTER");
    const auto warning = [](std::string_view section, std::string_view name) {
        return "==  Warning: " + std::string(section) + " entry \"" + std::string(name) +
               "\" is not a flat of the WADs\n";
    };
    const std::string iwad_warnings = warning("[PAIN]", "NOSUCH") + warning("[PAIN]", "   ") +
                                      warning("[PAIN]", "A?B") + warning("[64x64]", "AFTER");
    const std::string pwad_warnings =
        warning("[PAIN]", "NOSUCH") + warning("[PAIN]", "A?B") + warning("[64x64]", "AFTER");

    struct Case {
        const char* what;
        bool with_pwad;
        std::vector<std::string> arguments;
        std::string warnings;
    };
    const Case cases[] = {
        {"IWAD alone", false, {}, iwad_warnings},
        {"IWAD alone, listed", false, {"-p"}, iwad_warnings},
        {"with a PWAD", true, {}, pwad_warnings},
        {"with a PWAD, listed", true, {"-p"}, pwad_warnings},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "iwad.wad", iwad);
        write_file(dir / "pwad.wad", pwad);
        write_text(dir / "zov.ini", std::string("IWAD_FILE = iwad.wad\n") +
                                        (c.with_pwad ? "PWAD_FILE = pwad.wad\n" : "") +
                                        "TDT_FILE = out.tdt\n" + configuration);
        const ProgramResult result = run_program_in(dir.path(), c.arguments);
        const std::string files = banner + "==     IWAD: iwad.wad\n" +
                                  (c.with_pwad ? "==     PWAD: pwad.wad\n" : "") +
                                  "==   Output: out.tdt\n";
        if (c.arguments.empty()) {
            EXPECT_EQ(result.out, files + c.warnings) << c.what;
        } else {
            // After the texture section's lines, before the flats section's.
            const std::string flats = c.with_pwad ? slot("FLOOR1") + "\n" + slot("        ") + "\n"
                                                  : slot("FLOOR1") + "\n";
            EXPECT_EQ(result.out.substr(0, files.size() + listing_header.size() +
                                               c.warnings.size() + 8 + flats.size()),
                      files + listing_header + c.warnings + "\nFLATS\n\n" + flats)
                << c.what;
        }
        EXPECT_EQ(result.err, message_copies(result.out)) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
        const std::string tdt = read_text(dir / "out.tdt");
        EXPECT_NE(tdt.find(painful + grid), std::string::npos) << c.what;
    }
}

} // namespace
} // namespace zov::test
