// Replays, through the fuzz targets' own entry points, every input kept under
// tests/fuzz_regressions (what the fuzzers once found) and the fuzzers' seed corpora:
// each must end cleanly, and under the sanitizers without a report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../fuzz/fuzz_input.h"
#include "inputs/configuration_reader.h"
#include "program_runner.h"
#include "tdt/tdt_reader.h"
#include "tdt/tdt_replay.h"
#include "wad_builder.h"
#include "zov_pre/option_scanner.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;

// Two parent_path steps from this file's own path lead from tests/ up to the source root, so the
// inputs are found wherever the build runs.
const fs::path source_root = fs::path(__FILE__).parent_path().parent_path();

// The inputs kept for one fuzz target, regressions first, in name order.
std::vector<fs::path> inputs_for(const std::string& target) {
    std::vector<fs::path> found;
    for (const fs::path& directory : {source_root / "tests" / "fuzz_regressions" / target,
                                      source_root / "fuzz" / "corpus" / target}) {
        std::vector<fs::path> here;
        // With the error_code overload, a missing directory yields no entries instead of throwing,
        // so a target with nothing kept simply has no cases.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(directory, error))
            if (entry.is_regular_file())
                here.push_back(entry.path());
        // directory_iterator gives no set order; sorting each directory keeps case order and names
        // the same on every run.
        std::sort(here.begin(), here.end());
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

std::string case_name(const testing::TestParamInfo<fs::path>& info) {
    // The grandparent directory tells a regression from a seed of the same file name:
    // tests/fuzz_regressions/program/crash-1 becomes "fuzz_regressions_crash-1", then
    // "fuzz_regressions_crash_1".
    std::string name = info.param.parent_path().parent_path().filename().string() + "_" +
                       info.param.filename().string();
    // GoogleTest takes only letters, digits and underscores in parameter names, so every other
    // byte becomes '_'.
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class ProgramInput : public testing::TestWithParam<fs::path> {};

TEST_P(ProgramInput, RunEndsCleanly) {
    const Bytes input = read_file(GetParam());
    TempDir dir;
    // The run's diagnostics go to an unnamed temporary file; without one the case stops here.
    std::FILE* diagnostics = std::tmpfile();
    ASSERT_NE(diagnostics, nullptr);
    Console console(nullptr);
    const int status = fuzz::run_on_input(dir.path(), input, console, diagnostics);
    std::fclose(diagnostics);
    // Status 1 is accepted only when the captured console text ends with a fatal line; any other
    // status fails.
    EXPECT_TRUE(status == 0 || status == 1) << status;
    if (status == 1) {
        EXPECT_TRUE(fuzz::ends_with_fatal_line(console.captured()));
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, ProgramInput, testing::ValuesIn(inputs_for("program")), case_name);

class ConfigurationInput : public testing::TestWithParam<fs::path> {};

TEST_P(ConfigurationInput, IsRead) {
    const Bytes input = read_file(GetParam());
    RunSettings settings;
    Console console(nullptr);
    // No expectation follows: the case passes when parsing returns without a crash or sanitizer
    // report.
    parse_configuration(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()),
                        "zov.ini", settings, console);
}

INSTANTIATE_TEST_SUITE_P(Kept, ConfigurationInput, testing::ValuesIn(inputs_for("configuration")),
                         case_name);

class OptionsInput : public testing::TestWithParam<fs::path> {};

TEST_P(OptionsInput, AreScanned) {
    const Bytes input = read_file(GetParam());
    RunSettings settings;
    std::vector<std::string> diagnostics;
    // As with the configuration, returning without a crash or sanitizer report is the whole check.
    scan_options(fuzz::split_arguments(input), settings, diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Kept, OptionsInput, testing::ValuesIn(inputs_for("options")), case_name);

class TdtInput : public testing::TestWithParam<fs::path> {};

// What each reading takes from the file, the writers give back byte for byte.
TEST_P(TdtInput, ReadsBackAsWritten) {
    const Bytes input = read_file(GetParam());
    for (const TextureReading reading : {TextureReading::decide, TextureReading::with_textures,
                                         TextureReading::without_textures}) {
        // Each of the three readings is tried on the same bytes, since each may take a different
        // path through the reader.
        const TdtReadResult read = read_tdt(input, reading);
        if (!read.contents) {
            // A failed read must carry a reason.
            EXPECT_FALSE(read.error.empty());
        } else if (!why_not_replayable(*read.contents)) {
            // Only contents that why_not_replayable does not reject are compared, and then the
            // writers must give back every byte of the input.
            EXPECT_EQ(replay_through_writers(*read.contents).bytes, input);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, TdtInput, testing::ValuesIn(inputs_for("tdt")), case_name);

} // namespace
} // namespace zov::test
