// Which file on the disk a path names, to tell whether two paths (through any spelling
// or link) name the same one.
#pragma once

#include <string>

#ifdef _WIN32
#include <filesystem>
#else
#include <sys/types.h>
#endif

namespace zov {

class FileLocation {
  public:
    // The file at path, looked at once. None when path names nothing that can be looked
    // at, or a device, pipe or socket, as std::filesystem::equivalent sees them.
    explicit FileLocation(const std::string& path);

    // Whether path names no such file: no other path is the same file as it.
    bool none() const;

    // Whether both name the same existing file: on POSIX the same device and inode, on
    // Windows what std::filesystem::equivalent says of the two paths.
    bool same_as(const FileLocation& other) const;

  private:
#ifdef _WIN32
    std::filesystem::path path_;
#else
    bool found_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
#endif
};

} // namespace zov
