// A failure that ends the run. It travels up to main, which prints its line,
// drops the unfinished TDT file and exits with status 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zov {

class FatalError : public std::runtime_error {
  public:
    // line: the whole console line without its newline, "==    Error: ..." included.
    explicit FatalError(const std::string& line) : std::runtime_error(line) {}
};

// Throws FatalError with "==    Error: " and the cause.
[[noreturn]] void fail(const std::string& cause);

// Ends the run with "Can't malloc <size> bytes" for a negative size: a size read from a
// file that no allocation could take.
void require_allocatable(std::int32_t size);

// Opens a file for binary reading, or ends the run with "Can't open <path>".
std::FILE* open_or_fail(const std::string& path);

} // namespace zov
