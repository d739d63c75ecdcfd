#include "base/fatal_error.h"

#include <filesystem>

namespace zov {

void fail(const std::string& cause) {
    std::string line = "==    Error: ";
    line += cause;
    throw FatalError(line);
}

namespace {
[[noreturn]] void fail_allocation(std::int32_t size) {
    std::string cause = "Can't malloc ";
    cause += std::to_string(size);
    cause += " bytes";
    fail(cause);
}
} // namespace

void require_allocatable(std::int32_t size) {
    if (size < 0)
        fail_allocation(size);
}

std::FILE* open_or_fail(const std::string& path) {
    // A directory opens for reading on some systems but holds no WAD.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        fail("Can't open " + path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        fail("Can't open " + path);
    return file;
}

} // namespace zov
