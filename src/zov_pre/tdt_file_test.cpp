/*
 * Tests TdtFile on POSIX paths inside a scratch directory under the system temporary directory.
 * Each test opens a path, streams bytes through stream(), then commits, discards or drops the
 * file. It then checks what stands at the path: contents, permissions, symlinks, and that no
 * temporary file stays behind. Failures surface as FatalError, which fatal_line turns into the
 * console line compared against.
 */
#include "zov_pre/tdt_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "tdt/tdt_stream.h"
#include "wad_builder.h"

namespace zov {
namespace {

namespace fs = std::filesystem;

// A directory unique to one test, made by mkdtemp from the XXXXXX pattern, and removed with
// everything in it when the test ends.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "zov_tdt_file_XXXXXX").string();
        // mkdtemp rewrites the pattern's characters in place, so path_ takes the name only after
        // it succeeds.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        // The error_code overload keeps remove_all from throwing out of a destructor, even while a
        // failed assertion unwinds.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The ASSERTs return from put only, not from the calling test. The fflush moves the bytes out of
// the stream's buffer, so a test that then looks at the path sees that flushed bytes still don't
// reach it before commit.
void put(TdtFile& file, const std::string& text) {
    ASSERT_NE(file.stream(), nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.stream()), text.size());
    ASSERT_EQ(std::fflush(file.stream()), 0);
}

// The console line of the FatalError that action throws, or "" when it throws none.
template <typename Action> std::string fatal_line(Action action) {
    // Only FatalError is caught, and any other exception passes through to the test.
    try {
        action();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "";
}

// A TDT file longer than the stream's buffer is written out in pieces, and the texture
// count at its start is patched after they are: the temporary file takes both.
TEST(TdtFile, StreamedFileTakesANumberPatchedAfterItWasWrittenOut) {
    ScratchDir dir;
    const fs::path out = dir / "out.tdt";
    TdtFile file;
    file.open(out.string());
    TdtStream stream;
    stream.attach(file.stream(), out.string());
    stream.put_i32(0);
    // Each byte is i * 7 cut to eight bits, so i = 37 gives 259, stored as 3. The pattern varies,
    // so a piece written twice or out of order fails the comparison.
    std::vector<std::uint8_t> body(200'000);
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<std::uint8_t>(i * 7);
    stream.put_bytes(body);
    // The count is patched at position 0 after all 200,000 bytes were written past it. It is
    // expected lowest byte first, as "\x04\x03\x02\x01".
    stream.patch_i32(0, 0x01020304);
    stream.put_i32(-1);
    // buffered() gives the bytes the TdtStream still holds, which commit writes after those
    // already in the temporary file.
    file.commit(stream.buffered());
    std::string expected = "\x04\x03\x02\x01";
    expected.append(body.begin(), body.end());
    expected += "\xFF\xFF\xFF\xFF";
    EXPECT_EQ(read_text(out), expected);
}

TEST(TdtFile, CommitPutsTheBytesInPlace) {
    ScratchDir dir;
    const fs::path out = dir / "out.tdt";
    TdtFile file;
    file.open(out.string());
    put(file, "NE");
    EXPECT_FALSE(fs::exists(out));     // nothing at the path before the run completes
    const std::uint8_t held[] = {'W'}; // bytes not yet streamed follow the streamed ones
    file.commit(held);
    EXPECT_EQ(read_text(out), "NEW");
    EXPECT_EQ(test::sorted_file_names(dir.path()), std::vector<std::string>{"out.tdt"});
}

TEST(TdtFile, DeviceTakesTheHeldBytesDirectly) {
    TdtFile file;
    file.open("/dev/null");
    EXPECT_EQ(file.stream(), nullptr); // nothing beside a device: the bytes wait for commit
    const std::uint8_t held[] = {'N', 'E', 'W'};
    file.commit(held);
    // /dev/full is not on every POSIX system, and without it the second half is skipped.
    if (!fs::exists("/dev/full"))
        return;
    TdtFile full; // a device that takes no bytes
    full.open("/dev/full");
    EXPECT_EQ(fatal_line([&] { full.commit(held); }), "==    Error: Can't write /dev/full");
}

TEST(TdtFile, CommitReplacesTheOldFileAndKeepsItsPermissions) {
    ScratchDir dir;
    const fs::path out = dir / "out.tdt";
    write_text(out, "OLD CONTENTS");
    // Setting owner read-write and group read gives a mode a freshly created file need not have.
    // The check after commit then shows the old file's permissions carried over.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TdtFile file;
    file.open(out.string());
    put(file, "NEW");
    // The flushed NEW is only in the temporary file, so the old file still reads as before.
    EXPECT_EQ(read_text(out), "OLD CONTENTS");
    // An empty span: every byte was already streamed, so nothing is held for commit.
    file.commit({});
    EXPECT_EQ(read_text(out), "NEW");
    EXPECT_EQ(fs::status(out).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(test::sorted_file_names(dir.path()), std::vector<std::string>{"out.tdt"});
}

TEST(TdtFile, UncommittedFileLeavesTheOldOneAndNoTemporary) {
    ScratchDir dir;
    const fs::path old_file = dir / "old.tdt";
    write_text(old_file, "OLD");
    {
        TdtFile dropped; // destroyed without commit, as when a fatal error unwinds
        dropped.open(old_file.string());
        put(dropped, "NEW BYTES");
    }
    TdtFile discarded;
    discarded.open(old_file.string());
    put(discarded, "NEW BYTES");
    discarded.discard();
    EXPECT_EQ(discarded.stream(), nullptr);
    {
        TdtFile fresh; // no file stood at this path: none appears
        fresh.open((dir / "fresh.tdt").string());
        put(fresh, "NEW BYTES");
    }
    EXPECT_EQ(read_text(old_file), "OLD");
    EXPECT_EQ(test::sorted_file_names(dir.path()), std::vector<std::string>{"old.tdt"});
}

TEST(TdtFile, PathThatCantBeWrittenIsCantOpen) {
    ScratchDir dir;
    fs::create_directory(dir / "sub");
    // A directory, the same directory with a trailing slash, and a file in a directory that does
    // not exist. Each must fail at open, not later.
    const std::string paths[] = {
        (dir / "sub").string(),
        (dir / "sub/").string(),
        (dir / "missing" / "out.tdt").string(),
    };
    for (const std::string& path : paths) {
        TdtFile file;
        EXPECT_EQ(fatal_line([&] { file.open(path); }), "==    Error: Can't open " + path);
        EXPECT_EQ(file.stream(), nullptr) << path;
    }
    // No temporary file appears in either directory after the failed opens.
    EXPECT_EQ(test::sorted_file_names(dir.path()), std::vector<std::string>{"sub"});
    EXPECT_TRUE(test::sorted_file_names(dir / "sub").empty());
}

TEST(TdtFile, FailedCommitIsCantWriteAndLeavesNoTemporary) {
    ScratchDir dir;
    const fs::path out = dir / "out.tdt";
    TdtFile file;
    file.open(out.string());
    put(file, "NEW");
    // Something that a file can't replace takes the path while the run goes on.
    fs::create_directory(out);
    write_text(out / "keep", "x");
    // Renaming a file can't replace a directory, so commit fails. The temporary file must still be
    // removed.
    EXPECT_EQ(fatal_line([&] { file.commit({}); }), "==    Error: Can't write " + out.string());
    EXPECT_EQ(test::sorted_file_names(dir.path()), std::vector<std::string>{"out.tdt"});
    // The directory that took the path keeps its contents.
    EXPECT_EQ(read_text(out / "keep"), "x");
}

TEST(TdtFile, SymlinkAtThePathStaysAndItsTargetIsWritten) {
    ScratchDir dir;
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "target.tdt";
    write_text(target, "OLD");
    const fs::path link = dir / "out.tdt";
    // The link's target is relative, so it is resolved from the link's own directory, giving
    // dir/real/target.tdt.
    fs::create_symlink("real/target.tdt", link);
    TdtFile file;
    file.open(link.string());
    put(file, "NEW");
    file.commit({});
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), "real/target.tdt");
    EXPECT_EQ(read_text(target), "NEW");
    EXPECT_EQ(test::sorted_file_names(dir / "real"), std::vector<std::string>{"target.tdt"});
    // The link itself is not replaced by a regular file, and neither directory holds a temporary
    // file.
    EXPECT_EQ(test::sorted_file_names(dir.path()), (std::vector<std::string>{"out.tdt", "real"}));
}

TEST(TdtFile, SymlinkToAFileNotYetThereCreatesIt) {
    ScratchDir dir;
    const fs::path link = dir / "out.tdt";
    fs::create_symlink("made.tdt", link);
    TdtFile file;
    file.open(link.string());
    put(file, "NEW");
    file.commit({});
    // As opening the path for writing would: the link stays and its target is created.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(read_text(dir / "made.tdt"), "NEW");
}

} // namespace
} // namespace zov
