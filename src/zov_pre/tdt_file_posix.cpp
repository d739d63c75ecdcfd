// The POSIX side of a TdtFile: signal handlers and masks, open(2) and friends.
#include "zov_pre/tdt_file.h"
#include "zov_pre/tdt_file_system.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zov {

namespace tdt_file_system {

namespace {

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: unlink, signal and raise only.
void remove_pending_and_reraise(int signal_number) {
    if (pending != 0)
        ::unlink(pending_path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number); // delivered when the handler returns, with the default action
}

sigset_t cleanup_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : cleanup_signals)
        sigaddset(&set, signal_number);
    return set;
}

} // namespace

void hold_signals_to_exit() {
    const sigset_t held = cleanup_set();
    sigprocmask(SIG_BLOCK, &held, nullptr);
}

SignalHold::SignalHold() {
    const sigset_t held = cleanup_set();
    sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalHold::~SignalHold() {
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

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

bool system_entropy(std::uint64_t& seed) {
    return ::getentropy(&seed, sizeof seed) == 0;
}

// The longest name one entry of directory takes, in bytes.
std::size_t name_limit(const fs::path& directory) {
    const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

std::FILE* stream_of(int fd) {
    return ::fdopen(fd, "wb");
}

long write_some(int fd, const void* bytes, unsigned size) {
    return static_cast<long>(::write(fd, bytes, size));
}

int close_descriptor(int fd) {
    return ::close(fd);
}

} // namespace tdt_file_system

void prepare_signals_for_tdt_file() {
    using namespace tdt_file_system;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_reraise;
    action.sa_mask = cleanup_set();
    for (const int signal_number : cleanup_signals) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal_number, &action, nullptr);
    }
    // A write past the file-size limit then fails with EFBIG, and the run ends as on a
    // full disk, instead of being killed with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace zov
