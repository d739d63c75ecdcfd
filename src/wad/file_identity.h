// What tells one version of a file from another: where it lives, its size and when it
// and its status last changed. A WAD rewritten or replaced while a run reads it gives
// another identity.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace zov {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0; // on Windows the file index
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0; // the status change; the creation on Windows

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the open file, or nothing when the system can't say.
std::optional<FileIdentity> identity_of_open_file(std::FILE* file);

// The identity of the file at path now, file being that file open, or nullptr once it is
// closed; nothing when it can't be found. POSIX looks at the path, where another file
// may have been put. On Windows, where no one can replace a file open for reading, the
// open file's handle tells; once closed, nothing (see identity_needs_the_file).
std::optional<FileIdentity> identity_now(const std::string& path, std::FILE* file);

// Whether identity_now needs the file open to tell.
#ifdef _WIN32
inline constexpr bool identity_needs_the_file = true;
#else
inline constexpr bool identity_needs_the_file = false;
#endif

} // namespace zov
