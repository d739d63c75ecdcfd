// What a TdtFile does the same way on every system; tdt_file_posix.cpp and
// tdt_file_windows.cpp give it the system's side (tdt_file_system.h).
#include "zov_pre/tdt_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "zov_pre/tdt_file_system.h"

namespace zov {

namespace fs = std::filesystem;
using namespace tdt_file_system;

namespace tdt_file_system {
fs::path::value_type pending_path[pending_capacity];
volatile std::sig_atomic_t pending = 0;
} // namespace tdt_file_system

namespace {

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

// Writes all of bytes to fd, then closes it. False when either fails, errno then being
// that of the call that failed.
bool write_and_close(int fd, std::span<const std::uint8_t> bytes) {
    bool written = true;
    int cause = 0;
    while (written && !bytes.empty()) {
        const unsigned chunk =
            bytes.size() < (1u << 30) ? static_cast<unsigned>(bytes.size()) : (1u << 30);
        const long count = write_some(fd, bytes.data(), chunk);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            bytes = bytes.subspan(static_cast<std::size_t>(count));
        else
            cause = count < 0 ? errno : ENOSPC; // a write that takes nothing: no room
    }
    const bool closed = close_descriptor(fd) == 0;
    if (written && !closed)
        cause = errno;
    errno = cause;
    return closed && written;
}

// The errno that an error code of the file system library stands for.
int errno_of(const std::error_code& error) {
    return error.default_error_condition().value();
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

// The TDT path as writing through it would find it: links followed, so the links stay
// (a link to a file not yet there creates that file), and the status of what stands at
// the end: one look at a path that is no link.
struct ResolvedPath {
    fs::path target;
    fs::file_status status;
    int error = 0; // the errno of a look that failed
};

// Nothing when the links go round in a loop.
std::optional<ResolvedPath> resolve_target(const std::string& path) {
    fs::path target(path);
    std::error_code error;
    for (int hops = 0; hops < 40; ++hops) {
        const fs::file_status status = fs::symlink_status(target, error);
        // Through links the system's own view counts: /dev/stdout ends in no real path.
        if (!fs::is_symlink(status)) {
            const fs::file_status end = hops == 0 ? status : fs::status(fs::path(path), error);
            return ResolvedPath{target, end, errno_of(error)};
        }
        const fs::path next = fs::read_symlink(target, error);
        if (error) {
            const fs::file_status end = fs::status(fs::path(path), error);
            return ResolvedPath{target, end, errno_of(error)};
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return std::nullopt;
}

// A seed for temporary file names that another process can't foresee: the system's
// entropy in one call where it has one, as std::random_device asks the processor what
// it offers first (30 µs under a hypervisor, a hundredth of a small run).
std::uint64_t fresh_seed() {
    std::uint64_t seed = 0;
    if (system_entropy(seed))
        return seed;
    std::random_device device;
    return std::uint64_t{device()} << 32 | device();
}

// Opens a file under a fresh name in directory, created exclusively so that nothing
// planted there (a file or a link) is ever followed or overwritten, and recorded for
// removal by a signal. On failure, nullptr and cause holds the errno of the failing call.
std::FILE* create_temporary(const fs::path& directory, const fs::path& name, fs::path& created,
                            int& cause) {
    std::mt19937_64 random(fresh_seed());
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
        std::FILE* stream = stream_of(fd);
        if (stream == nullptr) {
            cause = errno;
            close_descriptor(fd);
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

// Ends the run with "Can't open <path>"; error is the errno of the call that failed
// (EIO when the call left none).
[[noreturn]] void fail_opening(const std::string& path, int error) {
    fail_to_open(path, error != 0 ? error : EIO);
}

// Ends the run with "Can't write <path>"; error is the errno of the call that failed
// (EIO when the call left none).
[[noreturn]] void fail_writing(const std::string& path, int error) {
    fail_to_write(path, error != 0 ? error : EIO);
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

void TdtFile::open(const std::string& path) {
    path_ = path;
    const std::optional<ResolvedPath> resolved = resolve_target(path);
    // none: the path can't even be looked at (a loop of links on the way, no access).
    if (!resolved)
        fail_opening(path, ELOOP);
    if (resolved->status.type() == fs::file_type::none)
        fail_opening(path, resolved->error);
    if (fs::is_directory(resolved->status))
        fail_opening(path, EISDIR);
    target_ = resolved->target;
    const fs::file_status status = resolved->status;
    const bool exists = fs::exists(status);
    if ((exists && !fs::is_regular_file(status)) || names_a_device(path)) {
        // A device or FIFO takes the bytes as they come; a name beside it is no use.
        // The path as given, so that the system resolves links such as /dev/stdout.
        direct_fd_ = open_for_writing(fs::path(path), false);
        if (direct_fd_ < 0)
            fail_opening(path, errno);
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
        std::error_code ignored;
        if (exists)
            fs::permissions(temporary_, status.permissions(), ignored);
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
    fail_writing(path_, errno_of(error));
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
        close_descriptor(std::exchange(direct_fd_, -1));
    if (!temporary_.empty()) {
        SignalHold hold;
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        clear_pending();
        temporary_.clear();
    }
}

} // namespace zov
