#include "base/file_identity.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace zov {

#ifdef _WIN32

FileIdentity::FileIdentity(const std::string& path) : path_(path) {}

bool FileIdentity::none() const {
    return false; // looked at only by same_as
}

bool FileIdentity::same_as(const FileIdentity& other) const {
    std::error_code error;
    return std::filesystem::equivalent(path_, other.path_, error) && !error;
}

#else

FileIdentity::FileIdentity(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return;
    // A device, pipe or socket is never the same file as another path.
    found_ = S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
    device_ = status.st_dev;
    inode_ = status.st_ino;
}

bool FileIdentity::none() const {
    return !found_;
}

bool FileIdentity::same_as(const FileIdentity& other) const {
    return found_ && other.found_ && device_ == other.device_ && inode_ == other.inode_;
}

#endif

} // namespace zov
