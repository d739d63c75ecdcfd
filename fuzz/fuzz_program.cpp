// Fuzzes a whole run on fuzzer-made IWAD and PWAD bytes (see fuzz_input.h).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fuzz_input.h"

namespace {

// A directory of this process's own for the run's files, in memory when /dev/shm exists.
std::filesystem::path make_run_directory() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "zov_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

const std::filesystem::path run_directory = make_run_directory();

void remove_run_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(run_directory, ignored);
}

// Keeps the last bytes written to it: a small input can make a listing of gigabytes,
// of which only the last line is checked.
std::string output_tail;

ssize_t keep_tail(void*, const char* bytes, size_t size) {
    output_tail.append(bytes, size);
    if (output_tail.size() > 8192)
        output_tail.erase(0, output_tail.size() - 4096);
    return static_cast<ssize_t>(size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* const diagnostics = [] {
        std::atexit(remove_run_directory);
        return std::fopen("/dev/null", "w");
    }();
    static std::FILE* const output =
        fopencookie(nullptr, "w", {nullptr, keep_tail, nullptr, nullptr});
    output_tail.clear();
    int status;
    {
        zov::Console console(output);
        status = zov::fuzz::run_on_input(run_directory, {data, size}, console, diagnostics);
    }
    std::fflush(output);
    // A run ends with status 0, or with 1 right after its fatal-error line.
    if (status != 0 && (status != 1 || !zov::fuzz::ends_with_fatal_line(output_tail)))
        std::abort();
    return 0;
}
