/*
 * Builds the "==    Error: " lines that end a run and throws them as FatalError. fail prefixes any
 * cause, and fail_allocation builds its cause before calling it. fail_to_open and fail_to_write
 * also carry the failed call's errno and the path, so reason_line can add the system's text for
 * that errno and, for a relative path, the current folder. open_or_fail opens a WAD for binary
 * reading and turns a directory or a failed fopen into fail_to_open.
 */
#include "base/fatal_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zov {

void fail(const std::string& cause) {
    std::string line = "==    Error: ";
    line += cause;
    throw FatalError(line);
}

// A size of -5 gives "==    Error: Can't malloc -5 bytes".
void fail_allocation(std::int32_t size) {
    std::string cause = "Can't malloc ";
    cause += std::to_string(size);
    cause += " bytes";
    fail(cause);
}

void fail_to_open(const std::string& path, int reason) {
    throw FatalError("==    Error: Can't open " + path, reason, path);
}

void fail_to_write(const std::string& path, int reason) {
    throw FatalError("==    Error: Can't write " + path, reason, path);
}

bool is_relative_path(const std::string& path) {
    if (path.starts_with('/'))
        return false;
#ifdef _WIN32
    if (path.starts_with('\\'))
        return false;
    // OR-ing 0x20 folds 'C' (0x43) to 'c' (0x63), so both cases count as a drive; "C:x" stays
    // relative because path[2] must be a slash.
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/') &&
                       ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
    return !drive;
#else
    return true;
#endif
}

std::string reason_line(const FatalError& error, const std::string& program) {
    // Errors from fail and fail_allocation carry reason 0, so they get no second line.
    if (error.reason() == 0)
        return {};
    std::string line = program + ": " + error.path() + ": " + std::strerror(error.reason());
    if (is_relative_path(error.path())) {
        // When the folder can't be read, current_path returns an empty path instead of throwing.
        std::error_code ignored;
        line += " (from the folder " + std::filesystem::current_path(ignored).string() + ")";
    }
    return line;
}

std::FILE* open_or_fail(const std::string& path) {
    // A directory opens for reading on some systems but holds no WAD.
    std::error_code ignored;
    // A path that can't be looked at gives false here, so fopen then reports the real errno.
    if (std::filesystem::is_directory(path, ignored))
        fail_to_open(path, EISDIR);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        fail_to_open(path, errno != 0 ? errno : EIO);
    return file;
}

} // namespace zov
