// A failure that ends the run. It travels up to main, which prints its line,
// drops the unfinished TDT file and exits with status 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zov {

class FatalError : public std::runtime_error {
  public:
    // line: the whole console line without its newline, "==    Error: ..." included.
    explicit FatalError(const std::string& line) : std::runtime_error(line) {}
};

// Throws FatalError with "==    Error: " and the cause.
[[noreturn]] void fail(const std::string& cause);

// A zero-filled block of size bytes. A negative size, or memory that can't be had,
// ends the run with "Can't malloc <size> bytes".
std::vector<std::uint8_t> allocate_or_exit(std::int32_t size);

// The same check for a size whose data is kept in another, smaller form.
void require_allocatable(std::int32_t size);

// Opens a file for binary reading, or ends the run with "Can't open <path>".
std::FILE* open_or_exit(const std::string& path);

} // namespace zov
