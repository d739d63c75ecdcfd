/*
 * Runs zov_pre in an empty directory, where the banner must come before the error about the
 * missing zov.ini.
 */
#include <gtest/gtest.h>

#include "program_runner.h"

namespace zov::test {
namespace {

TEST(Smoke, BannerComesFirst) {
    TempDir dir;
    // The fresh TempDir holds nothing, so no zov.ini can be found.
    const ProgramResult result = run_program_in(dir.path(), {});
    EXPECT_EQ(result.out, "== ZOV_PRE v3.00\n==\n==    Error: Can't open zov.ini\n");
    EXPECT_EQ(result.status, 1);
}

} // namespace
} // namespace zov::test
