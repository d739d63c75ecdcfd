/*
 * Checks FileLocation on files in a temporary folder named for the process. It tests that two
 * spellings of one path and a symlink name the same file, that another or a missing file does not,
 * and that a missing path or a device is none. Each test gets the folder from SetUp and loses it
 * in TearDown.
 */
#include "base/file_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace zov {
namespace {

namespace fs = std::filesystem;

class FileLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Named for the process: the tests run side by side in processes of their own.
        dir_ = fs::temp_directory_path() / ("zov_file_location_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "sub");
        std::ofstream(dir_ / "a.wad") << "a";
        std::ofstream(dir_ / "b.wad") << "b";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string at(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(FileLocationTest, TellsTheSameFileThroughAnySpelling) {
    const FileLocation a(at("a.wad"));
    EXPECT_FALSE(a.none());
    EXPECT_TRUE(a.same_as(FileLocation(at("a.wad"))));
    // The "sub" folder made in SetUp must exist for ".." to resolve through it.
    EXPECT_TRUE(a.same_as(FileLocation(at("sub/../a.wad"))));
    EXPECT_FALSE(a.same_as(FileLocation(at("b.wad"))));
    EXPECT_FALSE(a.same_as(FileLocation(at("missing.wad"))));
#ifndef _WIN32
    fs::create_symlink(dir_ / "a.wad", dir_ / "link.wad");
    // stat follows the link, so its device and inode match those of a.wad.
    EXPECT_TRUE(a.same_as(FileLocation(at("link.wad"))));
#endif
}

TEST_F(FileLocationTest, NoFileIsNoneAndTheSameAsNothing) {
    const FileLocation missing(at("missing.wad"));
    EXPECT_TRUE(missing.none());
    // A missing path never equals anything, not even the same missing path.
    EXPECT_FALSE(missing.same_as(FileLocation(at("missing.wad"))));
#ifndef _WIN32
    // A device is never the same file as another path, itself included.
    const FileLocation device("/dev/null");
    EXPECT_TRUE(device.none());
    // /dev/null is a character device, so neither side counts as found.
    EXPECT_FALSE(device.same_as(FileLocation("/dev/null")));
#endif
}

} // namespace
} // namespace zov
