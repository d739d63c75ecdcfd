/*
 * Table-driven checks of the command-line helpers declared in option_scanner.h. Each OptionCase
 * runs through scan_options after "zov_pre" is put in front as the program's name. The resulting
 * listing flag, alternate flag and path are compared with the case's fields. Diagnostics are
 * compared as a single string: getopt's lines first, then one "is ignored" line for each leftover
 * argument, then the usage line when any line came before it. Separate tests cover how
 * program_name strips directories, that a missing -i path keeps earlier settings, which request
 * find_request picks, and how take_strict_option removes "--strict".
 */
#include "zov_pre/option_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zov {
namespace {

// One scanner case. alternate is the expected alternate_configuration. diagnostics holds getopt's
// lines with their newlines. The test itself builds the ignored-argument lines and the usage line.
struct OptionCase {
    const char* what;
    std::vector<std::string> arguments; // after the program's name
    bool listing;
    bool alternate;
    std::string configuration_path;
    std::string diagnostics;            // getopt's own lines
    std::vector<std::string> ignored{}; // the arguments left unscanned, in order
};

// These end in "\n" because joined adds a newline after each diagnostic line before the
// comparison.
const std::string illegal_x = "zov_pre: illegal option -- x\n";
const std::string missing_i = "zov_pre: option requires an argument -- i\n";
const std::string usage = "usage: zov_pre [-p] [[-i] configuration-file]\n";

// The behaviour of POSIX getopt with "pi:" (checked against glibc with POSIXLY_CORRECT).
const OptionCase option_cases[] = {
    {"no arguments", {}, false, false, "", ""},
    {"listing", {"-p"}, true, false, "", ""},
    {"p then i", {"-p", "-i", "alt.ini"}, true, true, "alt.ini", ""},
    {"i then p", {"-i", "alt.ini", "-p"}, true, true, "alt.ini", ""},
    {"grouped pi", {"-pi", "alt.ini"}, true, true, "alt.ini", ""},
    {"attached path", {"-ialt.ini", "-p"}, true, true, "alt.ini", ""},
    {"attached path looking like options", {"-ipx"}, false, true, "px", ""},
    {"i takes -p as its path", {"-i", "-p"}, false, true, "-p", ""},
    {"i takes -- as its path", {"-i", "--", "-p"}, true, true, "--", ""},
    {"i takes an empty path", {"-i", "", "-p"}, true, true, "", ""},
    {"i twice: the later counts", {"-i", "a.ini", "-i", "b.ini"}, false, true, "b.ini", ""},
    {"-- ends the options", {"--", "-p"}, false, true, "-p", ""},
    {"- alone ends the options and names a file", {"-", "-p"}, false, true, "-", "", {"-p"}},
    {"options after -- are not checked", {"-p", "--", "-x"}, true, true, "-x", ""},
    {"a non-option stops scanning", {"file", "-p"}, false, true, "file", "", {"-p"}},
    {"an empty argument stops scanning", {"", "-p"}, false, true, "", "", {"-p"}},
    {"a bare file is the configuration", {"win.ini"}, false, true, "win.ini", ""},
    {"listing and a bare file", {"-p", "win.ini"}, true, true, "win.ini", ""},
    {"two bare files: the first counts", {"a.ini", "b.ini"}, false, true, "a.ini", "", {"b.ini"}},
    {"-i after a bare file is not scanned",
     {"a.ini", "-i", "b.ini"},
     false,
     true,
     "a.ini",
     "",
     {"-i", "b.ini"}},
    {"a bare file after -- and more", {"--", "a.ini", "--"}, false, true, "a.ini", "", {"--"}},
    {"stops after the path of -i",
     {"-i", "a.ini", "stray", "-p"},
     false,
     true,
     "a.ini",
     "",
     {"stray", "-p"}},
    {"scanner lines come before the ignored ones",
     {"-x", "f", "g"},
     false,
     true,
     "f",
     illegal_x,
     {"g"}},
    {"illegal letter", {"-x"}, false, false, "", illegal_x},
    {"illegal letter in a group goes on", {"-xp"}, true, false, "", illegal_x},
    {"illegal letter before i in a group", {"-xi", "a.ini"}, false, true, "a.ini", illegal_x},
    {"--x is two illegal letters",
     {"--x"},
     false,
     false,
     "",
     "zov_pre: illegal option -- -\nzov_pre: illegal option -- x\n"},
    {"colon is no option letter", {"-:"}, false, false, "", "zov_pre: illegal option -- :\n"},
    {"i missing its path", {"-i"}, false, false, "", missing_i},
    {"grouped pi missing its path", {"-pi"}, true, false, "", missing_i},
    {"a second i missing its path keeps the first",
     {"-i", "a.ini", "-i"},
     false,
     true,
     "a.ini",
     missing_i},
    {"diagnostics in order", {"-x", "-p", "-i"}, true, false, "", illegal_x + missing_i},
};

// The diagnostic lines, each with its newline.
std::string joined(const std::vector<std::string>& lines) {
    // An empty vector joins to "", which matches a case that expects no diagnostics and therefore
    // no usage line.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Names the case in test listings and failures instead of dumping its bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.what;
}

class OptionScanner : public testing::TestWithParam<OptionCase> {};

// Runs with a default RunSettings, so the expected flags and path are what the scan alone sets.
TEST_P(OptionScanner, SetsFlagsPathAndDiagnostics) {
    const OptionCase& c = GetParam();
    // scan_options treats arguments[0] as the program's name, so the case's arguments are appended
    // after it.
    std::vector<std::string> arguments{"zov_pre"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunSettings settings;
    std::vector<std::string> diagnostics;
    scan_options(arguments, settings, diagnostics);
    EXPECT_EQ(settings.listing, c.listing);
    EXPECT_EQ(settings.alternate_configuration, c.alternate);
    EXPECT_EQ(settings.configuration_path, c.configuration_path);
    // Order matters: getopt's lines, then the ignored lines in argument order, then usage. For
    // {"-x", "f", "g"} the expected text is illegal_x, then the line for "g", then usage. "f"
    // becomes the path, so it gets no line.
    std::string expected = c.diagnostics;
    for (const std::string& argument : c.ignored)
        expected += "zov_pre: argument \"" + argument +
                    "\" is ignored: only one configuration file is read\n";
    // The usage line appears only when some line came before it. A case with nothing to report
    // expects empty output.
    if (!expected.empty())
        expected += usage;
    EXPECT_EQ(joined(diagnostics), expected);
}

// Test names may hold only letters, digits and '_', so every other character becomes '_'. For
// example, "p then i" becomes "p_then_i".
INSTANTIATE_TEST_SUITE_P(Cases, OptionScanner, testing::ValuesIn(option_cases),
                         [](const testing::TestParamInfo<OptionCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The same stripped name appears at the start of every diagnostic and inside the usage line.
TEST(OptionScannerName, DiagnosticsUseTheNameLessItsDirectories) {
    const std::pair<std::string, std::string> names[] = {
        {"/usr/local/bin/zov_pre", "zov_pre"},
        {"./zov", "zov"},
        {"zov_pre", "zov_pre"},
        {"odd/dir/", ""},
    };
    for (const auto& [argument_zero, shown] : names) {
        EXPECT_EQ(program_name(argument_zero), shown) << argument_zero;
        RunSettings settings;
        std::vector<std::string> diagnostics;
        // "-x" gives the illegal-option line, and "-i" at the end gives the missing-argument line.
        // No argument is left over, so no ignored line follows before usage.
        scan_options({argument_zero, "-x", "-i"}, settings, diagnostics);
        EXPECT_EQ(joined(diagnostics), shown + ": illegal option -- x\n" + shown +
                                           ": option requires an argument -- i\nusage: " + shown +
                                           " [-p] [[-i] configuration-file]\n")
            << argument_zero;
    }
}

// A settings object already pointing at kept.ini must come out unchanged when -i has no path to
// give.
TEST(OptionScannerName, MissingPathLeavesEarlierSettingsAlone) {
    RunSettings settings;
    settings.alternate_configuration = true;
    settings.configuration_path = "kept.ini";
    std::vector<std::string> diagnostics;
    scan_options({"zov_pre", "-i"}, settings, diagnostics);
    EXPECT_TRUE(settings.alternate_configuration);
    EXPECT_EQ(settings.configuration_path, "kept.ini");
    EXPECT_EQ(joined(diagnostics), missing_i + usage);
}

TEST(OptionScannerRequest, HelpOrVersionBeforeAnyDoubleDash) {
    // Only whole arguments match, and case matters: "--helpx", "-help", "--HELP", "-H" and a
    // grouped "-ph" all leave the request at run. An argument that -i would take as its path still
    // counts, as in "-i", "--help".
    const std::pair<std::vector<std::string>, Request> cases[] = {
        {{"zov_pre"}, Request::run},
        {{"zov_pre", "--help"}, Request::help},
        {{"zov_pre", "-p", "--version"}, Request::version},
        {{"zov_pre", "file", "--help", "--version"}, Request::help},
        {{"zov_pre", "--version", "--help"}, Request::version},
        {{"zov_pre", "-i", "--help"}, Request::help},
        {{"zov_pre", "--", "--help"}, Request::run},
        {{"zov_pre", "--helpx", "-help", "--HELP"}, Request::run},
        {{"zov_pre", "-h"}, Request::help},
        {{"zov_pre", "-p", "-?"}, Request::help},
        {{"zov_pre", "-i", "-h"}, Request::help},
        {{"zov_pre", "--", "-?"}, Request::run},
        {{"zov_pre", "-ph", "-H"}, Request::run},
#ifdef _WIN32
        {{"zov_pre", "/?"}, Request::help},
#else
        {{"zov_pre", "/?"}, Request::run},
#endif
    };
    // The last argument is printed to show which case failed.
    for (const auto& [arguments, request] : cases)
        EXPECT_EQ(find_request(arguments), request) << arguments.back();
}

// --strict is taken out wherever it stands before "--", so that the scanner never sees
// it; after "--" it is an argument like any other.
TEST(OptionScannerRequest, StrictIsTakenOutBeforeAnyDoubleDash) {
    // left is the argument vector expected after every "--strict" before "--" has been removed.
    struct Case {
        std::vector<std::string> arguments;
        bool strict;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{"zov_pre"}, false, {"zov_pre"}},
        {{"zov_pre", "--strict"}, true, {"zov_pre"}},
        {{"zov_pre", "-p", "--strict", "a.ini", "--strict"}, true, {"zov_pre", "-p", "a.ini"}},
        {{"zov_pre", "-i", "--strict", "a.ini"}, true, {"zov_pre", "-i", "a.ini"}},
        {{"zov_pre", "--", "--strict"}, false, {"zov_pre", "--", "--strict"}},
        {{"zov_pre", "--STRICT", "-strict"}, false, {"zov_pre", "--STRICT", "-strict"}},
    };
    // Each Case is copied, because take_strict_option changes its vector and the table is const.
    for (Case c : cases) {
        const bool strict = take_strict_option(c.arguments);
        EXPECT_EQ(strict, c.strict) << c.left.back();
        EXPECT_EQ(c.arguments, c.left);
    }
}

} // namespace
} // namespace zov
