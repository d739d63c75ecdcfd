/*
 * Checks FileIdentity against files made in a fresh temporary folder. It tests that two spellings
 * of one path and a symlink compare as the same file, that a different or missing file does not,
 * and that a missing path or a device is none. SetUp builds the folder before each test and
 * TearDown removes it whole.
 */
#include "base/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zov {
namespace {

namespace fs = std::filesystem;

class FileIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zov_file_identity_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::create_directories(dir_ / "sub");
        std::ofstream(dir_ / "a.wad") << "a";
        std::ofstream(dir_ / "b.wad") << "b";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string at(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(FileIdentityTest, TellsTheSameFileThroughAnySpelling) {
    const FileIdentity a(at("a.wad"));
    EXPECT_FALSE(a.none());
    EXPECT_TRUE(a.same_as(FileIdentity(at("a.wad"))));
    // This only resolves because SetUp creates sub; on POSIX stat fails when a path passes through
    // a folder that is missing.
    EXPECT_TRUE(a.same_as(FileIdentity(at("sub/../a.wad"))));
    EXPECT_FALSE(a.same_as(FileIdentity(at("b.wad"))));
    EXPECT_FALSE(a.same_as(FileIdentity(at("missing.wad"))));
#ifndef _WIN32
    fs::create_symlink(dir_ / "a.wad", dir_ / "link.wad");
    // stat follows the link, so the device and inode are those of a.wad.
    EXPECT_TRUE(a.same_as(FileIdentity(at("link.wad"))));
#endif
}

TEST_F(FileIdentityTest, NoFileIsNoneAndTheSameAsNothing) {
    const FileIdentity missing(at("missing.wad"));
    EXPECT_TRUE(missing.none());
    // same_as needs both sides found, so two missing paths never match.
    EXPECT_FALSE(missing.same_as(FileIdentity(at("missing.wad"))));
#ifndef _WIN32
    // A device is never the same file as another path, itself included.
    const FileIdentity device("/dev/null");
    EXPECT_TRUE(device.none());
    // /dev/null exists but is a character device, so found_ stays false.
    EXPECT_FALSE(device.same_as(FileIdentity("/dev/null")));
#endif
}

} // namespace
} // namespace zov
