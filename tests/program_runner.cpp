/*
 * Runs the programs under test as child processes in a folder and collects their standard output,
 * standard error and exit status. run_binary_in forks, points each stream at a pipe, a shared
 * pseudo-terminal, /dev/full or a file, applies resource limits and execs; the parent then drains
 * both streams until they close and only then reaps the child. run_program_in also checks that a
 * complete, successful listing matches what zov_tdt show prints for the TDT file the run wrote.
 * run_on_wads writes iwad.wad, an optional pwad.wad and a zov.ini naming them into a fresh
 * TempDir, runs the program there and reads out.tdt back when it exists.
 */
#include "program_runner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "wad_builder.h"

namespace zov::test {

std::filesystem::path program_path() {
    // A set, non-empty variable overrides the build-time path; an empty one counts as unset.
    const char* under_test = std::getenv("ZOV_PRE_UNDER_TEST");
    return under_test != nullptr && *under_test != '\0' ? under_test : ZOV_PRE_PATH;
}

std::filesystem::path tdt_tool_path() {
    const char* under_test = std::getenv("ZOV_TDT_UNDER_TEST");
    return under_test != nullptr && *under_test != '\0' ? under_test : ZOV_TDT_PATH;
}

bool program_is_windows() {
    const char* windows = std::getenv("ZOV_PRE_WINDOWS");
    // Any non-empty value other than "0" means true.
    return windows != nullptr && *windows != '\0' && std::string(windows) != "0";
}

// For example /tmp/zov_test_ab12 becomes Z:\tmp\zov_test_ab12, the form in which the program
// reports the folder when it runs under Windows.
std::string windows_path(const std::filesystem::path& path) {
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string reason_line(const std::string& path, const std::string& reason,
                        const std::filesystem::path& folder) {
    // std::filesystem::canonical resolves symbolic links, so the folder is shown as the program
    // sees it; it throws if the folder doesn't exist.
    const std::filesystem::path canonical = std::filesystem::canonical(folder);
    const std::string shown = program_is_windows() ? windows_path(canonical) : canonical.string();
    return "zov_pre: " + path + ": " + reason + " (from the folder " + shown + ")\n";
}

namespace {

void set_limit(int resource, unsigned long long value) {
    // Zero means no limit, so the child keeps whatever limit it inherited.
    if (value == 0)
        return;
    // Soft and hard limits are set alike, so the child can't raise the soft one again.
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    setrlimit(resource, &limit);
}

// Reads both pipes until both are closed (a terminal's side ends with EIO); a
// descriptor of -1 is no pipe.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    // Each real descriptor counts one, so a call with two -1 descriptors returns at once.
    int open_count = (out_fd >= 0) + (err_fd >= 0);
    char buffer[65536];
    while (open_count > 0) {
        // A timeout of -1 blocks until a stream has data or closes; an interrupting signal just
        // retries.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A descriptor of -1 is ignored by poll, which leaves its revents at zero.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

// The two ends of where one stream goes: the parent reads read_end (-1: nothing to
// read), the child writes write_end.
struct StreamEnds {
    int read_end = -1;
    int write_end = -1;
};

// A pseudo-terminal in raw mode, so that its bytes come through as written.
bool open_terminal(StreamEnds& ends) {
    int controller = -1;
    int device = -1;
    if (openpty(&controller, &device, nullptr, nullptr, nullptr) != 0)
        return false;
    // Only the streams it is given reach the program, not these descriptors: a process it
    // leaves running (wine's server) would otherwise keep the terminal open.
    fcntl(controller, F_SETFD, FD_CLOEXEC);
    fcntl(device, F_SETFD, FD_CLOEXEC);
    termios mode{};
    tcgetattr(device, &mode);
    // Raw mode turns off output processing, so a written "\n" is not read back as "\r\n".
    cfmakeraw(&mode);
    tcsetattr(device, TCSANOW, &mode);
    // The parent reads the controller; the child writes the device.
    ends = {controller, device};
    return true;
}

// A stream sent to the terminal reuses the one pseudo-terminal in terminal, opened on first need.
// Sink::file and Sink::standard_output leave both ends at -1: the child opens the file itself, or
// copies standard output.
bool open_ends(Sink sink, StreamEnds& ends, StreamEnds& terminal) {
    if (sink == Sink::pipe) {
        int fds[2];
        // Close-on-exec: the program gets only its standard streams, so that a process it
        // leaves running (wine's server) can't hold the pipe open and its end never come.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        ends = {fds[0], fds[1]};
    } else if (sink == Sink::terminal) {
        if (terminal.write_end < 0 && !open_terminal(terminal))
            return false;
        ends = {-1, terminal.write_end};
    } else if (sink == Sink::full_device) {
        // Every write to /dev/full fails with ENOSPC, which tests how the program handles a
        // failing output stream.
        ends = {-1, open("/dev/full", O_WRONLY | O_CLOEXEC)};
    }
    return true;
}

ProgramResult run_binary_in(const std::string& binary, const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments, const ProgramLimits& limits,
                            Streams streams = {}) {
    StreamEnds terminal;
    StreamEnds out_ends;
    StreamEnds err_ends;
    // run_program_with_streams turns this exception into an empty result.
    if (!open_ends(streams.out, out_ends, terminal) || !open_ends(streams.err, err_ends, terminal))
        throw std::runtime_error("no pipe or terminal");
    const pid_t child = fork();
    if (child == 0) {
        // The directory is entered first, so the "stdout" file and relative paths in arguments
        // resolve inside it; 127 marks a child that never started.
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        if (streams.out == Sink::file)
            out_ends.write_end = open("stdout", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        dup2(out_ends.write_end, 1);
        // This must follow the dup2 onto 1, so that standard error shares the stream already
        // placed there.
        dup2(streams.err == Sink::standard_output ? 1 : err_ends.write_end, 2);
        // Ignoring SIGXFSZ makes a write past the file size limit fail with EFBIG instead of
        // killing the program.
        signal(SIGXFSZ, SIG_IGN);
        set_limit(RLIMIT_FSIZE, limits.file_size);
        set_limit(RLIMIT_AS, limits.address_space);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // execv returns only when it fails.
        _exit(127);
    }
    // The parent drops its copies of the write ends; while it held one, drain would never see end
    // of file.
    for (const int end : {out_ends.write_end, err_ends.write_end, terminal.write_end}) {
        if (end >= 0)
            close(end); // twice for a shared terminal: harmless
    }
    // A terminal's bytes come back once, as standard output's when it goes there.
    const int out_read = streams.out == Sink::terminal ? terminal.read_end : out_ends.read_end;
    // When both streams go to the terminal, all its bytes land in out and err stays empty.
    const int err_read = streams.err == Sink::terminal && streams.out != Sink::terminal
                             ? terminal.read_end
                             : err_ends.read_end;
    ProgramResult result;
    // Reading before waitpid keeps a child that writes more than a pipe buffer holds from blocking
    // forever.
    drain(out_read, err_read, result.out, result.err);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (streams.out == Sink::file)
        result.out = read_text(directory / "stdout");
    return result;
}

// The TDT path that the run's "Output:" line names, relative to directory.
std::optional<std::filesystem::path> tdt_path_of_run(const std::filesystem::path& directory,
                                                     const std::string& out) {
    static const std::string marker = "\n==   Output: ";
    // The last "Output:" line counts; from "\n==   Output: out.tdt\n" this yields
    // directory/out.tdt.
    const auto at = out.rfind(marker);
    if (at == std::string::npos)
        return std::nullopt;
    const auto start = at + marker.size();
    // With no later newline, find returns npos and substr takes the rest of the text.
    return directory / out.substr(start, out.find('\n', start) - start);
}

// A run that printed its whole listing (header to the colormaps section) and ended
// well must have written a file that zov_tdt shows as that listing.
void check_listing_against_show(const std::filesystem::path& directory, const ProgramResult& run) {
    // Only a run that ended with 0 and printed both the header line and the colormaps section is
    // compared.
    if (run.status != 0 ||
        run.out.find("\nNAME       WIDTH  HEIGHT  PATCH_COUNT  TRANSPARENT\n") ==
            std::string::npos ||
        run.out.find("\ncolormaps\n\n") == std::string::npos)
        return;
    const auto tdt = tdt_path_of_run(directory, run.out);
    std::error_code error;
    // No named file, or something other than a regular file, skips the comparison.
    if (!tdt || !std::filesystem::is_regular_file(*tdt, error))
        return;
    const ProgramResult show =
        run_binary_in(tdt_tool_path().string(), directory, {"show", tdt->string()}, {});
    EXPECT_EQ(show.status, 0) << "zov_tdt show " << tdt->string() << ": " << show.err;
    EXPECT_EQ(show.out, listing_without_messages(run.out))
        << "zov_tdt show differs from the listing of zov_pre -p";
}

} // namespace

// Drops each line that starts with "==", keeping a final line that lacks a newline; "==  Warning:
// x\nA\nB" gives "A\nB".
std::string listing_without_messages(const std::string& out) {
    std::string listing;
    std::size_t start = 0;
    while (start < out.size()) {
        const auto end = out.find('\n', start);
        const auto next = end == std::string::npos ? out.size() : end + 1;
        if (out.compare(start, 2, "==") != 0)
            listing.append(out, start, next - start);
        start = next;
    }
    return listing;
}

ProgramResult run_program_in(const std::filesystem::path& directory,
                             const std::vector<std::string>& arguments,
                             const ProgramLimits& limits) {
    ProgramResult result = run_binary_in(program_path().string(), directory, arguments, limits);
    check_listing_against_show(directory, result);
    return result;
}

std::optional<ProgramResult> run_program_with_streams(const std::filesystem::path& directory,
                                                      const std::vector<std::string>& arguments,
                                                      Streams streams) {
    try {
        return run_binary_in(program_path().string(), directory, arguments, {}, streams);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

ProgramResult run_tdt_tool_in(const std::filesystem::path& directory,
                              const std::vector<std::string>& arguments,
                              const ProgramLimits& limits) {
    return run_binary_in(tdt_tool_path().string(), directory, arguments, limits);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zov_test_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the folder's name.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner permissions are added first, so remove_all can enter folders a test made unreadable;
    // errors are ignored so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    // Binary mode writes the text byte for byte, with no line end translation.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_wad_setup(const std::filesystem::path& directory, const std::vector<std::uint8_t>& iwad,
                     const std::optional<std::vector<std::uint8_t>>& pwad) {
    write_file(directory / "iwad.wad", iwad);
    // The program reads these keys from zov.ini in its working folder, so out.tdt lands in the
    // TempDir.
    std::string configuration = "IWAD_FILE=iwad.wad\nTDT_FILE=out.tdt\n";
    if (pwad) {
        write_file(directory / "pwad.wad", *pwad);
        configuration += "PWAD_FILE=pwad.wad\n";
    }
    write_text(directory / "zov.ini", configuration);
}

WadRun run_on_wads(const std::vector<std::uint8_t>& iwad,
                   const std::optional<std::vector<std::uint8_t>>& pwad,
                   const std::vector<std::string>& arguments) {
    TempDir dir;
    write_wad_setup(dir.path(), iwad, pwad);
    WadRun run;
    run.result = run_program_in(dir.path(), arguments);
    // A run that wrote no out.tdt leaves tdt empty; the TempDir and every file in it are removed
    // on return.
    if (std::filesystem::exists(dir / "out.tdt"))
        run.tdt = read_file(dir / "out.tdt");
    return run;
}

} // namespace zov::test
