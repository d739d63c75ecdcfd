#include "wad/file_mapping.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fatal_error.h"
#include "wad/wad_file.h"

namespace zov {
namespace {

namespace fs = std::filesystem;

// A file of size bytes, byte i being i % 251 + 1 (never zero), removed at the end.
class ScratchFile {
  public:
    explicit ScratchFile(std::size_t size)
        : path_(fs::temp_directory_path() /
                ("zov_mapping_" + std::to_string(::getpid()) + "_" + std::to_string(count_++))) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        fd_ = ::open(path_.c_str(), O_RDONLY);
    }
    ~ScratchFile() {
        ::close(fd_);
        fs::remove(path_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    void truncate(std::size_t size) const { fs::resize_file(path_, size); }
    static std::uint8_t byte_at(std::size_t i) { return static_cast<std::uint8_t>(i % 251 + 1); }

  private:
    static inline int count_ = 0;
    fs::path path_;
    int fd_ = -1;
};

constexpr std::size_t page = 4096;

TEST(FileMapping, MapsTheBytesAtAnyOffset) {
    const ScratchFile file(5 * page);
    FileMapping mapping;
    for (const std::int64_t off : {std::int64_t{0}, std::int64_t{1}, std::int64_t{page - 1},
                                   std::int64_t{page}, std::int64_t{3 * page + 17}}) {
        SCOPED_TRACE(off);
        ASSERT_TRUE(mapping.map(file.fd(), off, 1000));
        for (std::int64_t i = 0; i < 1000; ++i)
            ASSERT_EQ(mapping.data()[i], ScratchFile::byte_at(static_cast<std::size_t>(off + i)));
    }
    EXPECT_FALSE(mapping.lost_bytes());
    mapping.unmap();
    EXPECT_FALSE(mapping.mapped());
}

TEST(FileMapping, PagesCutFromTheFileReadAsZerosAndAreReported) {
    const ScratchFile file(4 * page);
    FileMapping mapping;
    ASSERT_TRUE(mapping.map(file.fd(), 100, 4 * page - 100));
    file.truncate(page + 10);
    const std::uint8_t* bytes = mapping.data();
    // The first page is still the file's; so is the second up to the new end, and zero
    // after it, as the system fills a file's last page.
    EXPECT_EQ(bytes[0], ScratchFile::byte_at(100));
    EXPECT_EQ(bytes[page - 100 + 9], ScratchFile::byte_at(page + 9));
    EXPECT_EQ(bytes[page - 100 + 10], 0);
    EXPECT_FALSE(mapping.lost_bytes());
    // The pages past it are gone: each reads as zero instead of killing the process.
    EXPECT_EQ(bytes[2 * page], 0);
    EXPECT_EQ(bytes[4 * page - 101], 0);
    EXPECT_TRUE(mapping.lost_bytes());
    // Mapping another window, or none, does not forget it.
    ASSERT_TRUE(mapping.map(file.fd(), 0, 10));
    mapping.unmap();
    EXPECT_TRUE(mapping.lost_bytes());
}

TEST(FileMapping, WhatCantBeMappedIsDeclined) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    FileMapping mapping;
    EXPECT_FALSE(mapping.map(pipe_ends[0], 0, 100));
    EXPECT_FALSE(mapping.mapped());
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    const ScratchFile file(page);
    EXPECT_FALSE(mapping.map(file.fd(), -1, 10));
    EXPECT_FALSE(mapping.map(file.fd(), 0, 0));
    EXPECT_FALSE(mapping.lost_bytes());
}

TEST(FileMapping, ASigbusFromElsewhereStillEndsTheProcess) {
    const ScratchFile file(page);
    FileMapping mapping;
    ASSERT_TRUE(mapping.map(file.fd(), 0, 10)); // the handler is in place
    // The action before ours takes it: the system's kills the process; a sanitizer's
    // reports it and exits.
    EXPECT_DEATH(::raise(SIGBUS), "");
}

TEST(WadFileCutShort, BytesLostWhileReadEndTheRun) {
    const ScratchFile file(8 * page);
    WadFile wad(file.path().string());
    const ByteReader first = wad.read_at(0, 6 * page);
    file.truncate(page);
    // The lost bytes read as zeros, which nothing made of may be kept.
    EXPECT_EQ(first.u8(5 * page), 0);
    const std::string line = "==    Error: " + file.path().string() +
                             " can't be read: the file was cut short while it was read";
    try {
        wad.require_intact();
        ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.what(), line);
    }
    // Any later read says the same before it reads.
    EXPECT_THROW(wad.read_at(7 * page, 10), FatalError);
    wad.close();
    EXPECT_THROW(wad.require_intact(), FatalError);
}

TEST(WadFileCutShort, AFileLeftWholeReadsAsBefore) {
    const ScratchFile file(3 * page);
    WadFile wad(file.path().string());
    for (const std::int64_t off : {std::int64_t{0}, std::int64_t{2 * page + 5}, std::int64_t{7}}) {
        const ByteReader bytes = wad.read_at(off, 100, Reading::exact);
        ASSERT_EQ(bytes.size(), 100u);
        EXPECT_EQ(*bytes.u8(99), ScratchFile::byte_at(static_cast<std::size_t>(off + 99)));
    }
    EXPECT_EQ(wad.read_at(3 * page - 10, 100).size(), 10u); // the end of the file
    EXPECT_NO_THROW(wad.require_intact());
}

} // namespace
} // namespace zov

#endif
