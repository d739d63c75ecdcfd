#include "zov_pre/tdt_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <utility>
#include <vector>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "base/fatal_error.h"

namespace zov {

namespace fs = std::filesystem;

namespace {

// The temporary file that a signal must remove, kept where a signal handler can read it
// without allocating: written only while the signals are held off (SignalHold).
constexpr std::size_t pending_capacity = 8192;
fs::path::value_type pending_path[pending_capacity];
volatile std::sig_atomic_t pending = 0;

// Holds off the signals of cleanup_signals for the rest of the process, from just
// before the file is put in place: once it is there the run is done, and a signal then
// must not end it as if it had failed. Its status is the one the run earned.
void hold_signals_to_exit();

#ifdef _WIN32
// The console control handler runs on a thread of its own: the lock stands in for
// holding signals off.
CRITICAL_SECTION pending_lock;
bool pending_lock_ready = false;

// Set, under the lock, once the file is about to be put in place.
bool delivering = false;

BOOL WINAPI remove_pending_on_break(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        EnterCriticalSection(&pending_lock); // kept: the process is ending
        if (delivering) {
            LeaveCriticalSection(&pending_lock);
            return TRUE; // the run is done: it ends as it earned
        }
        if (pending != 0)
            DeleteFileW(pending_path); // the file opens shared for deletion: it goes at exit
    }
    return FALSE; // the default handler then ends the process
}

void hold_signals_to_exit() {
    if (!pending_lock_ready)
        return;
    EnterCriticalSection(&pending_lock);
    delivering = true;
    LeaveCriticalSection(&pending_lock);
}
#else
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: unlink, signal and raise only.
void remove_pending_and_reraise(int signal_number) {
    if (pending != 0)
        ::unlink(pending_path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // delivered when the handler returns, with the default action
}

void hold_signals_to_exit() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : cleanup_signals)
        sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, nullptr);
}
#endif

// Holds off the signals that remove the pending temporary file while it is created,
// renamed or removed, so that the handler sees it either recorded whole or not at all.
class SignalHold {
  public:
    SignalHold() {
#ifdef _WIN32
        if (pending_lock_ready)
            EnterCriticalSection(&pending_lock);
#else
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : cleanup_signals)
            sigaddset(&held, signal_number);
        sigprocmask(SIG_BLOCK, &held, &saved_);
#endif
    }
    ~SignalHold() {
#ifdef _WIN32
        if (pending_lock_ready)
            LeaveCriticalSection(&pending_lock);
#else
        sigprocmask(SIG_SETMASK, &saved_, nullptr);
#endif
    }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

  private:
#ifndef _WIN32
    sigset_t saved_;
#endif
};

// Under a SignalHold. A path too long for the buffer stays unrecorded.
void record_pending(const fs::path& path) {
    const fs::path::string_type& native = path.native();
    if (native.size() >= pending_capacity)
        return;
    std::copy(native.begin(), native.end(), pending_path);
    pending_path[native.size()] = 0;
    pending = 1;
}

void clear_pending() {
    pending = 0;
}

#ifdef _WIN32
// The POSIX error that stands for a failure to create a file, as far as the caller
// tells them apart: taken, refused (the file may still be written in place), no such
// place, full.
int errno_of_creating(DWORD cause) {
    switch (cause) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_SUPPORTED:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

// Shared for deletion, so that Ctrl-C can remove it while it is open.
int open_exclusive(const fs::path& p) {
    const HANDLE handle = CreateFileW(p.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of_creating(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

int open_for_writing(const fs::path& p, bool truncate) {
    return ::_wopen(p.c_str(), _O_WRONLY | _O_BINARY | (truncate ? _O_TRUNC : 0));
}

bool is_writable(const fs::path& p) {
    return ::_waccess(p.c_str(), 2) == 0;
}

// The longest name one directory entry takes.
std::size_t name_limit(const fs::path&) {
    return 255;
}

// NUL, CON, COM1 and named pipes, which the file system does not list as files.
bool names_a_device(const std::string& path) {
    const HANDLE handle = CreateFileW(fs::path(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}
#else
int open_exclusive(const fs::path& p) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int open_for_writing(const fs::path& p, bool truncate) {
    return ::open(p.c_str(), O_WRONLY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
}

bool is_writable(const fs::path& p) {
    return ::access(p.c_str(), W_OK) == 0;
}

// Devices and FIFOs show in the file status on a POSIX system.
bool names_a_device(const std::string&) {
    return false;
}

// The longest name one entry of directory takes, in bytes.
std::size_t name_limit(const fs::path& directory) {
    const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}
#endif

// Writes all of bytes to fd, then closes it. False when either fails.
bool write_and_close(int fd, std::span<const std::uint8_t> bytes) {
    bool written = true;
    while (written && !bytes.empty()) {
        const unsigned chunk =
            bytes.size() < (1u << 30) ? static_cast<unsigned>(bytes.size()) : (1u << 30);
        const auto count = ::write(fd, bytes.data(), chunk);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return ::close(fd) == 0 && written;
}

// A unit that continues a character begun before it (UTF-8 on POSIX, UTF-16 on Windows).
[[maybe_unused]] bool continues_a_character(char unit) {
    return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
}
[[maybe_unused]] bool continues_a_character(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// ".NAME.NNNNNNNNN.tmp", NAME cut short, at a character's start, where the whole would
// pass limit: a long TDT file name still gets a temporary name the directory takes.
fs::path temporary_name(const fs::path& name, std::uint64_t number, std::size_t limit) {
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%09llu.tmp",
                  static_cast<unsigned long long>(number % 1000000000));
    const fs::path::string_type suffix = fs::path(digits).native();
    fs::path::string_type stem = name.native();
    const std::size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
    if (stem.size() > room) {
        std::size_t size = room;
        while (size > 0 && continues_a_character(stem[size]))
            --size;
        stem.resize(size);
    }
    return fs::path(fs::path(".").native() + stem + suffix);
}

// Where the bytes finally go: links at the TDT path are followed, as writing through
// them would, so the links stay (a link to a file not yet there creates that file).
// Nothing when the links go round in a loop.
std::optional<fs::path> resolve_target(const std::string& path) {
    fs::path target(path);
    std::error_code error;
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(target, error)))
            return target;
        const fs::path next = fs::read_symlink(target, error);
        if (error)
            return target;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return std::nullopt;
}

// Opens a file under a fresh name in directory, created exclusively so that nothing
// planted there (a file or a link) is ever followed or overwritten, and recorded for
// removal by a signal. On failure, nullptr and cause holds the errno of the failing call.
std::FILE* create_temporary(const fs::path& directory, const fs::path& name, fs::path& created,
                            int& cause) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::size_t limit = name_limit(directory);
    cause = EEXIST;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const fs::path candidate = directory / temporary_name(name, random(), limit);
        int fd;
        {
            SignalHold hold;
            fd = open_exclusive(candidate);
            cause = errno;
            if (fd >= 0)
                record_pending(candidate);
        }
        if (fd < 0) {
            if (cause == EEXIST)
                continue;
            return nullptr;
        }
        std::FILE* stream = ::fdopen(fd, "wb");
        if (stream == nullptr) {
            cause = errno;
            ::close(fd);
            SignalHold hold;
            std::error_code ignored;
            fs::remove(candidate, ignored);
            clear_pending();
            return nullptr;
        }
        created = candidate;
        return stream;
    }
    return nullptr;
}

// Whether a directory refused a new file for what it is, not for what it lacks: the file
// already there may then still be written in place. A full disk or quota is no such
// refusal: writing in place there would destroy the earlier file and fail too.
bool refuses_new_files(int cause) {
    return cause == EACCES || cause == EPERM || cause == EROFS;
}

// Whether the path leads to no directory that could hold the file.
bool leads_nowhere(int cause) {
    return cause == ENOENT || cause == ENOTDIR || cause == ENAMETOOLONG || cause == ELOOP;
}

// Ends the run with "Can't open <path>"; error is the errno of the call that failed.
[[noreturn]] void fail_opening(const std::string& path, int error) {
    static_cast<void>(error); // the reason line is yet to come
    fail("Can't open " + path);
}

// Ends the run with "Can't write <path>"; error is the errno of the call that failed.
[[noreturn]] void fail_writing(const std::string& path, int error) {
    static_cast<void>(error); // the reason line is yet to come
    fail("Can't write " + path);
}

std::optional<std::vector<std::uint8_t>> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

void prepare_signals_for_tdt_file() {
#ifdef _WIN32
    InitializeCriticalSection(&pending_lock);
    pending_lock_ready = true;
    SetConsoleCtrlHandler(remove_pending_on_break, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = remove_pending_and_reraise;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : cleanup_signals)
        sigaddset(&action.sa_mask, signal_number);
    for (const int signal_number : cleanup_signals) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal_number, &action, nullptr);
    }
    // A write past the file-size limit then fails with EFBIG, and the run ends as on a
    // full disk, instead of being killed with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void TdtFile::open(const std::string& path) {
    path_ = path;
    const std::optional<fs::path> target = resolve_target(path);
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path), error);
    // none: the path can't even be looked at (a loop of links on the way, no access).
    if (!target || status.type() == fs::file_type::none || fs::is_directory(status))
        fail("Can't open " + path);
    target_ = *target;
    const bool exists = fs::exists(status);
    if ((exists && !fs::is_regular_file(status)) || names_a_device(path)) {
        // A device or FIFO takes the bytes as they come; a name beside it is no use.
        // The original path, so that the system resolves links such as /dev/stdout.
        direct_fd_ = open_for_writing(fs::path(path), false);
        if (direct_fd_ < 0)
            fail("Can't open " + path);
        delivery_ = Delivery::direct;
        return;
    }
    if (exists && !is_writable(target_))
        fail_opening(path, errno);
    const fs::path directory = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    int cause = 0;
    stream_ = create_temporary(directory, target_.filename(), temporary_, cause);
    if (stream_ != nullptr) {
        delivery_ = Delivery::rename;
        if (exists)
            fs::permissions(temporary_, status.permissions(), error);
        return;
    }
    if (refuses_new_files(cause) && exists) {
        delivery_ = Delivery::in_place; // the directory takes no new name; the file itself can
        return;
    }
    if (refuses_new_files(cause) || leads_nowhere(cause))
        fail_opening(path, cause);
    fail_writing(path, cause);
}

void TdtFile::commit(std::span<const std::uint8_t> held) {
    const Delivery delivery = std::exchange(delivery_, Delivery::none);
    if (delivery == Delivery::direct) {
        // Not held while writing: a reader that stops reading must not leave the run
        // deaf to Ctrl-C.
        const bool written = write_and_close(std::exchange(direct_fd_, -1), held);
        if (!written)
            fail_writing(path_, errno);
        hold_signals_to_exit();
        return;
    }
    if (delivery == Delivery::in_place)
        deliver_in_place(held);
    if (delivery == Delivery::rename)
        deliver_by_rename(held);
}

// Completes the temporary file with held and renames it onto the target.
void TdtFile::deliver_by_rename(std::span<const std::uint8_t> held) {
    std::FILE* stream = std::exchange(stream_, nullptr);
    const bool written =
        (held.empty() || std::fwrite(held.data(), 1, held.size(), stream) == held.size()) &&
        std::ferror(stream) == 0;
    int cause = errno;
    if (std::fclose(stream) != 0 || !written) {
        cause = written ? errno : cause;
        discard();
        fail_writing(path_, cause);
    }
    std::error_code error;
    hold_signals_to_exit();
    {
        SignalHold hold;
        fs::rename(temporary_, target_, error);
        if (!error) {
            clear_pending();
            temporary_.clear();
            return;
        }
    }
    // A file that is a mount point (bind-mounted into a container) can't be renamed
    // over, but it can be written.
    if (error == std::errc::device_or_resource_busy || error == std::errc::cross_device_link) {
        const std::optional<std::vector<std::uint8_t>> bytes = read_whole(temporary_);
        discard();
        if (bytes) {
            deliver_in_place(*bytes);
            return;
        }
    }
    discard();
    fail_writing(path_, error.value());
}

// Overwrites the regular file at the target with bytes. Signals wait until the run
// ends, so that the file is either the earlier one or the new one, and a run that put
// it in place ends as it earned.
void TdtFile::deliver_in_place(std::span<const std::uint8_t> bytes) {
    hold_signals_to_exit();
    const int fd = open_for_writing(target_, true);
    if (fd < 0 || !write_and_close(fd, bytes))
        fail_writing(path_, errno);
}

void TdtFile::discard() {
    delivery_ = Delivery::none;
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (direct_fd_ >= 0)
        ::close(std::exchange(direct_fd_, -1));
    if (!temporary_.empty()) {
        SignalHold hold;
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        clear_pending();
        temporary_.clear();
    }
}

} // namespace zov
