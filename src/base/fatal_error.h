// A failure that ends the run. It travels up to main, which prints its line,
// drops the unfinished TDT file and exits with status 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace zov {

class FatalError : public std::runtime_error {
  public:
    // line: the whole console line without its newline, "==    Error: ..." included.
    // A file that could not be opened or written also gives the errno of the call that
    // failed and the file's path, for the line that says why.
    explicit FatalError(const std::string& line, int reason = 0, std::string path = {})
        : std::runtime_error(line), reason_(reason), path_(std::move(path)) {}

    // The errno of the failed call, 0 when the error has none.
    int reason() const { return reason_; }
    const std::string& path() const { return path_; }

  private:
    int reason_;
    std::string path_;
};

// Throws FatalError with "==    Error: " and the cause.
[[noreturn]] void fail(const std::string& cause);

// Throws FatalError "==    Error: Can't open <path>" with the errno of the failed call.
[[noreturn]] void fail_to_open(const std::string& path, int reason);

// Throws FatalError "==    Error: Can't write <path>" with the errno of the failed call.
[[noreturn]] void fail_to_write(const std::string& path, int reason);

// "PROGRAM: PATH: REASON", REASON the system's text for the error's errno, and when PATH
// is relative " (from the folder CWD)": the line that says why a file could not be
// opened or written. Empty when the error carries no errno.
std::string reason_line(const FatalError& error, const std::string& program);

// Whether path is taken from the current folder: on POSIX it does not begin with '/';
// on Windows it begins with none of "X:\", "X:/", "\\", "\" and "/". An empty
// path is relative.
bool is_relative_path(const std::string& path);

// Ends the run with "Can't malloc <size> bytes".
[[noreturn]] void fail_allocation(std::int32_t size);

// Ends the run with "Can't malloc <size> bytes" for a negative size: a size read from a
// file that no allocation could take. Inline: the texture pass checks every texture.
inline void require_allocatable(std::int32_t size) {
    if (size < 0)
        fail_allocation(size);
}

// Opens a file for binary reading, or ends the run with "Can't open <path>".
std::FILE* open_or_fail(const std::string& path);

} // namespace zov
