// zov_tdt built without libstb-dev: picture says so in one line and ends with status 2,
// whatever it is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

namespace zov::test {
namespace {

TEST(NoPicturesEndToEnd, PictureSaysTheBuildHasNoneAndEndsWithStatus2) {
    TempDir dir;
    const std::string line = "zov_tdt picture: this zov_tdt was built without pictures; install "
                             "libstb-dev (Debian: apt-get install libstb-dev) and build it "
                             "again\n";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"picture", "BRNSMAL1"}, {"picture", "--all"}, {"picture"}}) {
        const ProgramResult result = run_tdt_tool_in(dir.path(), arguments);
        EXPECT_EQ(result.status, 2) << arguments.back();
        EXPECT_EQ(result.out, "") << arguments.back();
        EXPECT_EQ(result.err, line) << arguments.back();
    }
}

} // namespace
} // namespace zov::test
