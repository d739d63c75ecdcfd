// The Windows side of a TdtFile: the console control handler, CreateFileW and the C
// runtime's descriptors.
#include "zov_pre/tdt_file.h"
#include "zov_pre/tdt_file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace zov {

namespace tdt_file_system {

namespace {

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

} // namespace

void hold_signals_to_exit() {
    if (!pending_lock_ready)
        return;
    EnterCriticalSection(&pending_lock);
    delivering = true;
    LeaveCriticalSection(&pending_lock);
}

SignalHold::SignalHold() {
    if (pending_lock_ready)
        EnterCriticalSection(&pending_lock);
}

SignalHold::~SignalHold() {
    if (pending_lock_ready)
        LeaveCriticalSection(&pending_lock);
}

namespace {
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

} // namespace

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

// None needed: std::random_device draws on rand_s here, which probes nothing.
bool system_entropy(std::uint64_t&) {
    return false;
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

std::FILE* stream_of(int fd) {
    return ::_fdopen(fd, "wb");
}

long write_some(int fd, const void* bytes, unsigned size) {
    return ::_write(fd, bytes, size);
}

int close_descriptor(int fd) {
    return ::_close(fd);
}

} // namespace tdt_file_system

void prepare_signals_for_tdt_file() {
    using namespace tdt_file_system;
    InitializeCriticalSection(&pending_lock);
    pending_lock_ready = true;
    SetConsoleCtrlHandler(remove_pending_on_break, TRUE);
}

} // namespace zov
