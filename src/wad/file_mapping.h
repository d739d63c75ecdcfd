// Part of an open file mapped read-only into memory, guarded against the file being cut
// short while it is mapped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zov {

// A window of a file, mapped so that its bytes are read where the system keeps them
// rather than copied first. Reading a mapped page that the file no longer holds (someone
// truncated it meanwhile) would end the process with SIGBUS; here that page and the rest
// of the window read as zeros instead, and lost_bytes() says so, so that the reader can
// refuse what it read. Only where the system maps files (not on Windows, where map()
// always declines); a few windows at a time can be guarded, and map() declines beyond.
class FileMapping {
  public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps the n bytes at off of the file open as descriptor fd, n > 0, in place of what
    // was mapped before. False, with nothing mapped, when the system can't map them (a
    // pipe, some special files, no room): the caller then reads them another way.
    bool map(int fd, std::int64_t off, std::int64_t n);
    void unmap();

    bool mapped() const { return base_ != nullptr; }
    // The byte at the off given to map().
    const std::uint8_t* data() const { return data_; }
    // Whether some page of this or an earlier window of this object was gone from the
    // file when it was read, and read as zeros.
    bool lost_bytes() const;

  private:
    void* base_ = nullptr; // page-aligned start of the mapping
    std::size_t length_ = 0;
    const std::uint8_t* data_ = nullptr;
    int slot_ = -1; // this window's place in the guard's table
    bool lost_ = false;
};

} // namespace zov
