// What a TdtFile asks of the system: holding signals off, creating and opening files,
// writing to descriptors. One implementation for POSIX (tdt_file_posix.cpp) and one for
// Windows (tdt_file_windows.cpp); tdt_file.cpp holds what both share.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#ifndef _WIN32
#include <signal.h>
#endif

namespace zov::tdt_file_system {

namespace fs = std::filesystem;

// The temporary file that a signal must remove, kept where a signal handler can read it
// without allocating: written only while the signals are held off (SignalHold).
inline constexpr std::size_t pending_capacity = 8192;
extern fs::path::value_type pending_path[pending_capacity];
extern volatile std::sig_atomic_t pending;

// Holds off the signals that remove the pending temporary file while it is created,
// renamed or removed, so that the handler sees it either recorded whole or not at all.
class SignalHold {
  public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

  private:
#ifndef _WIN32
    sigset_t saved_;
#endif
};

// Holds off the same signals for the rest of the process, from just before the file is
// put in place: once it is there the run is done, and a signal then must not end it as
// if it had failed. Its status is the one the run earned.
void hold_signals_to_exit();

// Creates p for writing, failing when anything stands there. On failure -1 and errno:
// EEXIST (taken), EACCES, EPERM or EROFS (the directory refuses new files), ENOENT,
// ENOTDIR, ENAMETOOLONG or ELOOP (no directory there), or another (ENOSPC: full).
int open_exclusive(const fs::path& p);

// Opens p for writing as it stands, emptied when truncate. -1 on failure.
int open_for_writing(const fs::path& p, bool truncate);

bool is_writable(const fs::path& p);

// Bytes from the system's entropy source in one call, into seed; false where there is
// no such call.
bool system_entropy(std::uint64_t& seed);

// The longest name one entry of directory takes.
std::size_t name_limit(const fs::path& directory);

// Whether path names a device that the file system does not list as a file (Windows:
// NUL, CON, COM1, named pipes).
bool names_a_device(const std::string& path);

// A buffered stream over fd, which it takes over; nullptr on failure.
std::FILE* stream_of(int fd);

// Writes up to size bytes to fd: the count written, or -1 with errno.
long write_some(int fd, const void* bytes, unsigned size);

// Closes fd: 0, or -1 with errno.
int close_descriptor(int fd);

} // namespace zov::tdt_file_system
