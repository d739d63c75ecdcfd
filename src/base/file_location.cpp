#include "base/file_location.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace zov {

#ifdef _WIN32

FileLocation::FileLocation(const std::string& path) : path_(path) {}

bool FileLocation::none() const {
    return false; // looked at only by same_as
}

bool FileLocation::same_as(const FileLocation& other) const {
    std::error_code error;
    return std::filesystem::equivalent(path_, other.path_, error) && !error;
}

#else

FileLocation::FileLocation(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return;
    // A device, pipe or socket is never the same file as another path.
    found_ = S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
    device_ = status.st_dev;
    inode_ = status.st_ino;
}

bool FileLocation::none() const {
    return !found_;
}

bool FileLocation::same_as(const FileLocation& other) const {
    return found_ && other.found_ && device_ == other.device_ && inode_ == other.inode_;
}

#endif

} // namespace zov
