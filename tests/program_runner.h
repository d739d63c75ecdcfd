// Runs the built zov_pre as a user would: in a working directory, with arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zov::test {

struct ProgramResult {
    std::string out; // standard output, byte for byte
    std::string err; // standard error
    int status = -1; // exit status, or -1 when the program did not exit normally
};

// Limits for the child process; 0 leaves a limit as it is.
struct ProgramLimits {
    unsigned long long file_size = 0;     // bytes; writes past it fail (SIGXFSZ is ignored)
    unsigned long long address_space = 0; // bytes
};

// The path of the zov_pre binary under test: the build's own, or the one that the
// environment variable ZOV_PRE_UNDER_TEST names (tests/wine_zov_pre.sh runs the
// Windows build).
std::filesystem::path program_path();

// True when the environment variable ZOV_PRE_WINDOWS says that the program under test
// is the Windows build.
bool program_is_windows();

// Skips the test when the program under test is the Windows build, for what only a
// POSIX system has: links, permission bits, resource limits.
#define ZOV_SKIP_FOR_WINDOWS_PROGRAM(why)                                                          \
    if (::zov::test::program_is_windows())                                                         \
    GTEST_SKIP() << "POSIX only: " << (why)

// "Z:\\tmp\\...": a path as the Windows build sees it under wine, whose drive Z: is the
// root of the Linux file system.
std::string windows_path(const std::filesystem::path& path);

// The line that follows "Can't open PATH" or "Can't write PATH" on standard error, for
// a relative PATH taken from folder, as the program under test names the folder.
std::string reason_line(const std::string& path, const std::string& reason,
                        const std::filesystem::path& folder);

// Runs zov_pre. A run that printed the whole listing (-p) and wrote its TDT file is
// also checked against zov_tdt show of that file: the same lines, but for those that
// begin with "==".
ProgramResult run_program_in(const std::filesystem::path& directory,
                             const std::vector<std::string>& arguments,
                             const ProgramLimits& limits = {});

// Where the program's standard output or standard error goes.
enum class Sink {
    pipe,            // read back
    terminal,        // a pseudo-terminal in raw mode (no line-end translation), read back
    file,            // standard output only: the file "stdout" in the working directory
    full_device,     // /dev/full: every write fails with ENOSPC
    standard_output, // standard error only: the same file as standard output
};
struct Streams {
    Sink out = Sink::pipe;
    Sink err = Sink::pipe;
};

// Runs zov_pre with its streams sent as streams says. What reaches a pipe or the file
// comes back in out or err; what reaches the terminal comes back in out when standard
// output goes there, else in err (both streams share one terminal). Nothing when no
// pseudo-terminal can be had.
std::optional<ProgramResult> run_program_with_streams(const std::filesystem::path& directory,
                                                      const std::vector<std::string>& arguments,
                                                      Streams streams);

// The path of the zov_tdt binary under test: the build's own, or the one that the
// environment variable ZOV_TDT_UNDER_TEST names.
std::filesystem::path tdt_tool_path();

// Runs zov_tdt with arguments in directory.
ProgramResult run_tdt_tool_in(const std::filesystem::path& directory,
                              const std::vector<std::string>& arguments,
                              const ProgramLimits& limits = {});

// The listing of a zov_pre run as zov_tdt show gives it: stdout without the lines
// that begin with "==".
std::string listing_without_messages(const std::string& out);

// A fresh directory, removed with everything in it at the end of its scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Writes text to path as it stands (no line-end translation).
void write_text(const std::filesystem::path& path, const std::string& text);
std::string read_text(const std::filesystem::path& path);

// A run on built WADs: what the program printed, and the TDT file when one was left.
struct WadRun {
    ProgramResult result;
    std::optional<std::vector<std::uint8_t>> tdt;
};

// Writes iwad.wad, pwad.wad when given, and a zov.ini that names them and out.tdt into
// directory.
void write_wad_setup(const std::filesystem::path& directory, const std::vector<std::uint8_t>& iwad,
                     const std::optional<std::vector<std::uint8_t>>& pwad);

// Runs zov_pre with arguments in a fresh directory set up by write_wad_setup.
WadRun run_on_wads(const std::vector<std::uint8_t>& iwad,
                   const std::optional<std::vector<std::uint8_t>>& pwad,
                   const std::vector<std::string>& arguments);

} // namespace zov::test
