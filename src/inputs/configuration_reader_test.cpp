/*
 * Checks parse_configuration against a table of texts, each with the paths, flat lists and warning
 * lines it must produce. The cases cover key forms, exact section headers, comments, near-miss
 * warnings, UTF-16 and byte order marks, CR LF and lone CR, NUL and Ctrl-Z, and long lines. Each
 * case runs as its own parameterized test, named from its description. Two further tests check
 * that CR LF line ends read the same as LF, and that a parse replaces settings left from before.
 */
#include "inputs/configuration_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace zov {
namespace {

using Names = std::vector<std::string>;

// One table row: a configuration text and everything parsing it must produce, with what naming the
// test.
struct ConfigCase {
    std::string what;
    std::string text;
    std::string iwad;
    std::string pwad;
    std::string tdt;
    Names painful; // each name as text of at most 8 characters, NUL-padded for comparing
    Names grid;
    // The exact text captured from the console, every line ending in a line feed; it is empty when
    // the text must draw no warning.
    std::string console; // warning lines
};

// A name slot's 8 bytes as text.
std::string slot(const LumpName& name) {
    // All 8 bytes are taken, padding included, so a name shorter than 8 compares together with its
    // NULs.
    return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

Names slots(const std::vector<LumpName>& names) {
    Names out;
    for (const LumpName& name : names)
        out.push_back(slot(name));
    return out;
}

// resize pads each expected name with NULs to 8 bytes, or cuts it to 8, so it equals the slot of
// the same name.
Names padded(const Names& names) {
    Names out;
    for (std::string name : names) {
        name.resize(8, '\0');
        out.push_back(name);
    }
    return out;
}

// Builds the expected warning for cfg.ini, the file name every parse in these tests is given,
// quoting the full name and not just its first 8 characters.
std::string long_name_warning(int line, const std::string& name) {
    return "==  Warning: cfg.ini line " + std::to_string(line) + ": the flat name \"" + name +
           "\" is longer than 8 characters; its first 8 are kept\n";
}

std::string no_equals_warning(int line, const std::string& key) {
    return "==  Warning: cfg.ini line " + std::to_string(line) + ": " + key +
           " has no \"=\" and is ignored\n";
}

// The common frame of the near-miss warnings: the "==  Warning: " prefix, the file, the line
// number and a final line feed.
std::string line_warning(int line, const std::string& text) {
    return "==  Warning: cfg.ini line " + std::to_string(line) + ": " + text + "\n";
}

std::string not_a_section(int line) {
    return line_warning(line, "this line is not read as a section: a section line is [PAIN] or "
                              "[64x64], exactly so");
}

std::string not_a_key(int line, const std::string& key) {
    return line_warning(line, "this line is not read as a key: a key is written in capitals at "
                              "the start of its line (" +
                                  key + ")");
}

std::string read_as_a_name(int line) {
    return line_warning(line, "this line is read as a flat name: a comment line begins with \":\"");
}

// Expected once, ahead of any line's warning, when the text begins with FF FE or FE FF.
const std::string utf16_warning = "==  Warning: cfg.ini is UTF-16 text; save it as UTF-8 or ANSI "
                                  "text\n";

// In "a NUL byte ends the text of its line", "A\0B" gives A and "\0C" gives an empty line, which
// is skipped, so only A and D are kept. The explicit length 37 keeps the NULs inside the
// std::string.
std::vector<ConfigCase> config_cases() {
    // With "IWAD_FILE=" (10 characters), a117 makes a line of exactly 127 characters, and a117
    // plus "z" makes one of 128. b127 and c73 together make a single name of 200 characters.
    const std::string a117(117, 'a');
    // x127 puts 127 characters before "[PAIN]" or a key, to check that what follows them on the
    // same line is read as part of that line and not as a header or key.
    const std::string x127(127, 'x');
    const std::string b127(127, 'B');
    const std::string c73(73, 'C');
    const std::string a300(300, 'a');
    // many_text opens a [64x64] section and lists the 200 names G0 to G199, one per line, which
    // must all come back in order.
    Names many;
    std::string many_text = "[64x64]\n";
    for (int i = 0; i < 200; ++i) {
        many.push_back("G" + std::to_string(i));
        many_text += many.back() + "\n";
    }
    return {
        // Key lines.
        {"key without blanks", "IWAD_FILE=doom.wad\n", "doom.wad", "", "", {}, {}, ""},
        {"key with blanks", "IWAD_FILE = doom.wad\n", "doom.wad", "", "", {}, {}, ""},
        {"key with tabs", "IWAD_FILE\t=\tdoom.wad\n", "doom.wad", "", "", {}, {}, ""},
        {"all three keys",
         "IWAD_FILE = i.wad\nPWAD_FILE = p.wad\nTDT_FILE = o.tdt\n",
         "i.wad",
         "p.wad",
         "o.tdt",
         {},
         {},
         ""},
        {"anything between key and =",
         "IWAD_FILENAME = x\nTDT_FILEs=y\n",
         "x",
         "",
         "y",
         {},
         {},
         ""},
        {"vertical tab and form feed after =", "IWAD_FILE=\v\f \tx\n", "x", "", "", {}, {}, ""},
        {"only the first = is skipped", "IWAD_FILE == x\n", "= x", "", "", {}, {}, ""},
        {"trailing blanks kept", "TDT_FILE = out.tdt  \n", "", "", "out.tdt  ", {}, {}, ""},
        {"colon inside a value",
         "IWAD_FILE = C:\\doom:2.wad\n",
         "C:\\doom:2.wad",
         "",
         "",
         {},
         {},
         ""},
        {"empty value", "IWAD_FILE = a\nPWAD_FILE =\nIWAD_FILE =  \n", "", "", "", {}, {}, ""},
        {"later key replaces", "TDT_FILE = a\nTDT_FILE = b\n", "", "", "b", {}, {}, ""},
        {"lower-case key is no key",
         "iwad_file = a\nTdt_FILE = b\n",
         "",
         "",
         "",
         {},
         {},
         not_a_key(1, "IWAD_FILE") + not_a_key(2, "TDT_FILE")},
        {"key after a blank is no key",
         " IWAD_FILE = a\n\t PWAD_FILE\n",
         "",
         "",
         "",
         {},
         {},
         not_a_key(1, "IWAD_FILE") + not_a_key(2, "PWAD_FILE")},
        {"lower-case key in a section is a name",
         "[PAIN]\ntdt_file\n",
         "",
         "",
         "",
         {"tdt_file"},
         {},
         not_a_key(2, "TDT_FILE")},
        {"no warning short of a whole key or past other bytes",
         "iwad_fil = a\nxIWAD_FILE = b\n\xC9WAD_FILE\n\vTDT_FILE\n",
         "",
         "",
         "",
         {},
         {},
         ""},
        {"key inside a section sets its path",
         "[PAIN]\nA\nTDT_FILE = t\nB\n",
         "",
         "",
         "t",
         {"A", "B"},
         {},
         ""},
        {"key line without = changes nothing",
         "IWAD_FILE = a\n[PAIN]\nIWAD_FILE a2\nTDT_FILE\n",
         "a",
         "",
         "",
         {},
         {},
         no_equals_warning(3, "IWAD_FILE") + no_equals_warning(4, "TDT_FILE")},
        // Sections.
        {"both sections", "[PAIN]\nA\nB\n[64x64]\nC\n", "", "", "", {"A", "B"}, {"C"}, ""},
        {"names outside a section ignored", "A\n[B]\n", "", "", "", {}, {}, not_a_section(2)},
        {"headers are exact",
         "[PAIN] \nX\n[64x64]\n[pain]\n [PAIN]\n[PAIN]x\n[64X64]\n",
         "",
         "",
         "",
         {},
         {"[pain]", " [PAIN]", "[PAIN]x", "[64X64]"},
         not_a_section(1) + not_a_section(4) + not_a_section(5) + not_a_section(7)},
        {"bracketed lines between blanks and tabs",
         "[]\n[\n\t[64x64] \n[PAIN\n]\n \t[ x ]\t\n\v[PAIN]\n",
         "",
         "",
         "",
         {},
         {},
         not_a_section(1) + not_a_section(3) + not_a_section(6)},
        {"entering a section again appends",
         "[PAIN]\nA\n[64x64]\nB\n[PAIN]\n[PAIN]\nC\n",
         "",
         "",
         "",
         {"A", "C"},
         {"B"},
         ""},
        {"names kept as written",
         "[PAIN]\nnukage1\nA B\n\tT\nA\rB\nhi\xff\n",
         "",
         "",
         "",
         {"nukage1", "A B", "\tT", "A\rB", "hi\xff"},
         {},
         ""},
        {"a NUL byte ends the text of its line",
         std::string("IWAD_FILE=x.wad\0junk\n[PAIN]\nA\0B\n\0C\nD\n", 37),
         "x.wad",
         "",
         "",
         {"A", "D"},
         {},
         ""},
        {"same name twice", "[PAIN]\nA\nA\n", "", "", "", {"A", "A"}, {}, ""},
        {"8 characters fill the slot", "[PAIN]\nFLOOR0_1\n", "", "", "", {"FLOOR0_1"}, {}, ""},
        {"longer names keep 8 bytes and warn",
         "[PAIN]\nLONGNAME9\n[64x64]\nA\nEVENLONGER\n",
         "",
         "",
         "",
         {"LONGNAME"},
         {"A", "EVENLONG"},
         long_name_warning(2, "LONGNAME9") + long_name_warning(5, "EVENLONGER")},
        {"more than 128 names kept", many_text, "", "", "", {}, many, ""},
        {"blank-only names kept", "[PAIN]\n   \n \t\n", "", "", "", {"   ", " \t"}, {}, ""},
        // Comments and empty lines.
        {"comments only at the first character",
         ":IWAD_FILE = a\n[PAIN]\n:A\n :B\nC:\n",
         "",
         "",
         "",
         {" :B", "C:"},
         {},
         ""},
        {"empty lines skipped", "\n[PAIN]\n\nA\n\r\n\n", "", "", "", {"A"}, {}, ""},
        {"other comment marks are names in a section",
         "; before\n# before\n[PAIN]\n;A\n#B\n ;C\n",
         "",
         "",
         "",
         {";A", "#B", " ;C"},
         {},
         read_as_a_name(4) + read_as_a_name(5)},
        {"the near miss comes before the line's other warning",
         "[PAIN]\n#LONGNAME\n",
         "",
         "",
         "",
         {"#LONGNAM"},
         {},
         read_as_a_name(2) + long_name_warning(2, "#LONGNAME")},
        {"line numbers count every line, CR LF, mark and empty ones",
         "\xEF\xBB\xBF[pain]\r\n\r\n:x\n iwad_file\r\n\x1a[x]\n",
         "",
         "",
         "",
         {},
         {},
         not_a_section(1) + not_a_key(4, "IWAD_FILE")},
        // UTF-16 text: said once, first; its bytes are then read as any others.
        {"UTF-16 little-endian",
         std::string("\xFF\xFEI\0W\0\n\0[\0x\0]\0\n\0", 16),
         "",
         "",
         "",
         {},
         {},
         utf16_warning},
        {"UTF-16 big-endian before a line's warning",
         "\xFE\xFF\n[x]\n",
         "",
         "",
         "",
         {},
         {},
         utf16_warning + not_a_section(2)},
        {"one byte of a mark is no UTF-16",
         "\xFF\n[PAIN]\n\xFE\xFF\n",
         "",
         "",
         "",
         {"\xFE\xFF"},
         {},
         ""},
        // Line ends and the end of the text.
        {"carriage return and line feed",
         "IWAD_FILE = a\r\n[PAIN]\r\nA\r\n",
         "a",
         "",
         "",
         {"A"},
         {},
         ""},
        {"carriage return alone is part of the line",
         "[PAIN]\nA\r\rB\nC\r",
         "",
         "",
         "",
         {"A\r\rB", "C\r"},
         {},
         ""},
        {"last line without a line end",
         "[PAIN]\nA\nTDT_FILE = out.tdt",
         "",
         "",
         "out.tdt",
         {"A"},
         {},
         ""},
        {"last name without a line end", "[64x64]\nB", "", "", "", {}, {"B"}, ""},
        {"Ctrl-Z ends the text", "[PAIN]\nA\n\x1a[64x64]\nB\n", "", "", "", {"A"}, {}, ""},
        {"Ctrl-Z inside a line", "TDT_FILE = x\x1ay\nIWAD_FILE = i\n", "", "", "x", {}, {}, ""},
        // Lines are read whole at any length: no tail becomes a line of its own.
        {"line of 127", "IWAD_FILE=" + a117 + "\n", a117, "", "", {}, {}, ""},
        {"line of 128", "IWAD_FILE=" + a117 + "z\n", a117 + "z", "", "", {}, {}, ""},
        {"path of 300 with CRLF", "IWAD_FILE=" + a300 + "\r\n", a300, "", "", {}, {}, ""},
        {"name of 200 is one name",
         "[PAIN]\n" + b127 + c73 + "\n",
         "",
         "",
         "",
         {"BBBBBBBB"},
         {},
         long_name_warning(2, b127 + c73)},
        {"tail of a long line is no header", x127 + "[PAIN]\nA\n", "", "", "", {}, {}, ""},
        {"tail of a long line is no key", x127 + "TDT_FILE = t\n", "", "", "", {}, {}, ""},
        {"long comment in a section",
         "[PAIN]\n:" + x127 + "[64x64]\n:" + x127 + "TDT_FILE = t\nA\n",
         "",
         "",
         "",
         {"A"},
         {},
         ""},
        {"NUL ends the line's text, a CR after it too",
         std::string("[PAIN]\nA\0B\r\nC\r\0\r\n\0D\n", 20),
         "",
         "",
         "",
         {"A", "C\r"},
         {},
         ""},
        // A UTF-8 byte order mark is skipped only at the very start.
        {"byte order mark", "\xEF\xBB\xBFIWAD_FILE = i\n", "i", "", "", {}, {}, ""},
        {"byte order mark on an empty first line",
         "\xEF\xBB\xBF\r\n[PAIN]\n\xEF\xBB\xBF\n",
         "",
         "",
         "",
         {"\xEF\xBB\xBF"},
         {},
         ""},
        {"byte order mark cut short", "\xEF\xBBIWAD_FILE = i\n", "", "", "", {}, {}, ""},
        {"only a section and three names",
         "[PAIN]\nA\nB\nC\n",
         "",
         "",
         "",
         {"A", "B", "C"},
         {},
         ""},
    };
}

// Names the case in test listings and failures instead of dumping its bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.what;
}

// The case table as a value-parameterized fixture, which adds nothing of its own.
class ConfigurationText : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigurationText, FillsPathsAndLists) {
    const ConfigCase& c = GetParam();
    // Default-constructed settings, so every expected empty path and list must come out of the
    // parse itself.
    RunSettings settings;
    Console console(nullptr);
    // Every case gives the file name cfg.ini, which the warning helpers put into each expected
    // line.
    parse_configuration(c.text, "cfg.ini", settings, console);
    EXPECT_EQ(settings.iwad_path, c.iwad);
    EXPECT_EQ(settings.pwad_path, c.pwad);
    EXPECT_EQ(settings.tdt_path, c.tdt);
    // The parsed lists are compared as 8-byte slots against the expected names padded the same
    // way.
    EXPECT_EQ(slots(settings.painful_flats), padded(c.painful));
    EXPECT_EQ(slots(settings.grid_flats), padded(c.grid));
    // The console text must match exactly, order included, so a missing, extra or reordered
    // warning fails the case.
    EXPECT_EQ(console.captured(), c.console);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationText, testing::ValuesIn(config_cases()),
                         [](const testing::TestParamInfo<ConfigCase>& info) {
                             // Each character other than a letter or digit becomes '_', since test
                             // names take only those and '_': "key without blanks" runs as
                             // key_without_blanks. The descriptions must stay distinct after this
                             // change.
                             std::string name;
                             for (char ch : info.param.what)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(ConfigurationReader, CrlfReadsAsLf) {
    // Covers a path with a trailing blank, a comment, an empty line, a blank-only flat name and a
    // name long enough to warn.
    const std::string lf = "IWAD_FILE = i.wad\nPWAD_FILE = p.wad \n: note\nTDT_FILE = o.tdt\n\n"
                           "[PAIN]\nNUKAGE1\n  \n[64x64]\nFLOOR0_1\nTOOLONGNAME\n";
    std::string crlf;
    // Every LF becomes CR LF, and no CR is added anywhere else.
    for (char ch : lf)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    RunSettings a;
    RunSettings b;
    Console console_a(nullptr);
    Console console_b(nullptr);
    parse_configuration(lf, "cfg.ini", a, console_a);
    parse_configuration(crlf, "cfg.ini", b, console_b);
    EXPECT_EQ(b.iwad_path, a.iwad_path);
    // The CR is stripped, but the blank before it stays part of the path.
    EXPECT_EQ(b.pwad_path, "p.wad ");
    EXPECT_EQ(b.pwad_path, a.pwad_path);
    EXPECT_EQ(b.tdt_path, a.tdt_path);
    EXPECT_EQ(slots(b.painful_flats), slots(a.painful_flats));
    EXPECT_EQ(slots(b.grid_flats), slots(a.grid_flats));
    // Both texts must also warn alike, with the TOOLONGNAME warning on the same line number.
    EXPECT_EQ(console_b.captured(), console_a.captured());
}

// Fills every configured field, then parses a text that sets only one painful name. The paths and
// grid_flats must come back empty, so the parse clears the settings rather than merging into them.
TEST(ConfigurationReader, ReadingReplacesEarlierSettings) {
    RunSettings settings;
    settings.iwad_path = "old.wad";
    settings.pwad_path = "old.wad";
    settings.tdt_path = "old.tdt";
    settings.painful_flats.push_back(make_lump_name("OLD"));
    settings.grid_flats.push_back(make_lump_name("OLD"));
    Console console(nullptr);
    parse_configuration("[PAIN]\nNEW\n", "cfg.ini", settings, console);
    EXPECT_EQ(settings.iwad_path, "");
    EXPECT_EQ(settings.pwad_path, "");
    EXPECT_EQ(settings.tdt_path, "");
    EXPECT_EQ(slots(settings.painful_flats), padded({"NEW"}));
    EXPECT_TRUE(settings.grid_flats.empty());
}

} // namespace
} // namespace zov
