/*
 * Checks that identity_now differs from the identity taken at opening exactly when the file was
 * changed, whatever the change. Each case writes the file afresh, opens it, checks that both
 * identities agree, applies its change and compares them again.
 */
#include "wad/file_identity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace zov {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Every way a WAD can change under a run gives another identity; leaving it alone, or
// only reading it, does not.
TEST(FileIdentity, ChangesWithTheFileAndOnlyThen) {
    // The process id in the directory name keeps runs of this test at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("zov_identity_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path wad = dir / "iwad.wad";
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changed;
    };
    const Case cases[] = {
        {"left alone", [] {}, false},
        {"read", [&] { std::ifstream(wad).get(); }, false},
        {"rewritten in place, same size", [&] { write_text(wad, "IWAD-NEW"); }, true},
        {"grown", [&] { std::ofstream(wad, std::ios::app) << "!"; }, true},
        {"its time set back",
         [&] { fs::last_write_time(wad, an_hour_ago - std::chrono::hours(1)); }, true},
        {"replaced by a copy",
         [&] {
             // The copy has the old bytes, size and time, so only where it lives (its inode, and
             // its status change) can tell it from the file it replaces.
             write_text(dir / "copy.wad", "IWAD-OLD");
             fs::last_write_time(dir / "copy.wad", an_hour_ago);
             fs::rename(dir / "copy.wad", wad);
         },
         true},
        {"removed", [&] { fs::remove(wad); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_text(wad, "IWAD-OLD");
        fs::last_write_time(wad, an_hour_ago); // no change can fall in the same clock tick
        // The file is closed at the end of each case, before the next case rewrites it.
        const std::unique_ptr<std::FILE, Closer> file(std::fopen(wad.c_str(), "rb"));
        ASSERT_TRUE(file);
        const std::optional<FileIdentity> opened = identity_of_open_file(file.get());
        ASSERT_TRUE(opened);
        EXPECT_EQ(identity_now(wad.string(), file.get()), opened);
        c.change();
        // On POSIX a removed path fails stat, and that empty result compares unequal to the opened
        // identity.
        EXPECT_EQ(identity_now(wad.string(), file.get()) != opened, c.changed);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace zov
