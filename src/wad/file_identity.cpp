/*
 * Gives a file a FileIdentity from what the system reports about it: stat or fstat on POSIX, the
 * open handle's information on Windows. Times become nanoseconds on both, so identities compare
 * field by field. On POSIX identity_now stats the path and ignores the open file, so a file
 * renamed over the path shows; on Windows it asks the open handle and ignores the path.
 */
#include "wad/file_identity.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace zov {

namespace {

#ifdef _WIN32
// FILETIME counts 100-nanosecond ticks in two 32-bit halves; joined, each tick times 100 gives
// nanoseconds.
std::int64_t ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                     time.dwLowDateTime) *
           100;
}
#else
std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileIdentity identity_of(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}
#endif

} // namespace

#ifdef _WIN32
namespace {
std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    // The volume serial number and the 64-bit file index take the place of device and inode, and
    // the creation time fills changed_ns.
    return FileIdentity{
        info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
        static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow),
        ticks(info.ftLastWriteTime), ticks(info.ftCreationTime)};
}
} // namespace

std::optional<FileIdentity> identity_of_open_file(std::FILE* file) {
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}

std::optional<FileIdentity> identity_now(const std::string&, std::FILE* file) {
    if (file == nullptr)
        return std::nullopt;
    return identity_of_open_file(file);
}
#else
std::optional<FileIdentity> identity_of_open_file(std::FILE* file) {
    struct stat status {};
    if (::fstat(fileno(file), &status) != 0)
        return std::nullopt;
    return identity_of(status);
}

std::optional<FileIdentity> identity_now(const std::string& path, std::FILE*) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identity_of(status);
}
#endif

} // namespace zov
