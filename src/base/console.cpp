#include "base/console.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zov {

namespace {

// Writes line and its newline in one go, made safe for a terminal when it goes to one.
void write_line(std::FILE* stream, std::string_view line, bool terminal) {
    std::string whole = terminal ? terminal_safe(line) : std::string(line);
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), stream);
    std::fflush(stream);
}

#ifdef _WIN32
bool is_console(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}
#endif
// Whether the write that just failed went to a pipe whose reader had closed it.
bool reader_closed_the_pipe() {
#ifdef _WIN32
    // The C library reports this as EINVAL; the system's own code tells.
    const DWORD error = GetLastError();
    return errno == EPIPE || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
           error == ERROR_PIPE_NOT_CONNECTED;
#else
    return errno == EPIPE;
#endif
}
} // namespace

bool is_terminal(std::FILE* file) {
#ifdef _WIN32
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

std::string terminal_safe(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            c = '?';
    }
    return shown;
}

void write_diagnostic(std::FILE* stream, std::string_view line) {
    write_line(stream, line, is_terminal(stream));
}

bool same_file(std::FILE* a, std::FILE* b) {
#ifdef _WIN32
    const auto handle_a = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(a)));
    const auto handle_b = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(b)));
    if (handle_a == INVALID_HANDLE_VALUE || handle_b == INVALID_HANDLE_VALUE)
        return false;
    // Console handles have no file identity; every console counts as the one window.
    if (is_console(handle_a) && is_console(handle_b))
        return true;
    BY_HANDLE_FILE_INFORMATION info_a;
    BY_HANDLE_FILE_INFORMATION info_b;
    if (!GetFileInformationByHandle(handle_a, &info_a) ||
        !GetFileInformationByHandle(handle_b, &info_b))
        return false;
    return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
           info_a.nFileIndexLow == info_b.nFileIndexLow;
#else
    struct stat status_a {};
    struct stat status_b {};
    if (fstat(fileno(a), &status_a) != 0 || fstat(fileno(b), &status_b) != 0)
        return false;
    return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
#endif
}

Console::Console(std::FILE* out) : out_(out), flush_each_line_(out != nullptr && is_terminal(out)) {
    // Room for a whole block and the piece that ends it, up front: a growing buffer
    // copies what it holds at each step (a 60 KB listing 60 KB more).
    if (out_ != nullptr && !flush_each_line_)
        buffer_.reserve(flush_threshold + flush_threshold / 2);
}

void Console::copy_messages_to(std::FILE* copies) {
    diagnostics_ = copies;
    copying_ = copies != nullptr && (out_ == nullptr || !same_file(out_, copies));
    copies_to_terminal_ = copies != nullptr && is_terminal(copies);
}

void Console::flush_if_due(std::string_view s) {
    // A run that waits on a slow file then shows on a terminal which one it waits on.
    if (buffer_.size() >= flush_threshold || (flush_each_line_ && s.find('\n') != s.npos))
        flush();
}

void Console::name(const LumpName& name) {
    text(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

void Console::number(std::int64_t value, int width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<int>(result.ptr - digits);
    constexpr std::string_view blanks = "        ";
    for (int pad = width - length; pad > 0; pad -= static_cast<int>(blanks.size()))
        text(blanks.substr(0, std::min(static_cast<std::size_t>(pad), blanks.size())));
    text(std::string_view(digits, static_cast<std::size_t>(length)));
}

void Console::message(std::string_view line) {
    // flush_each_line_ is set exactly when the console writes to a terminal.
    if (flush_each_line_)
        text(terminal_safe(line));
    else
        text(line);
    text("\n");
}

void Console::copy(std::string_view line) {
    if (copying_)
        write_line(diagnostics_, line, copies_to_terminal_);
}

void Console::warning(std::string_view message_text) {
    const std::string whole = "==  Warning: " + std::string(message_text);
    message(whole);
    copy(whole);
    warned_ = true;
}

void Console::error(std::string_view message_text) {
    const std::string whole = "==  Error: " + std::string(message_text);
    message(whole);
    copy(whole);
    warned_ = true;
}

void Console::fatal(std::string_view line) {
    message(line);
    copy(line);
    flush();
    if (failed_ && !copying_ && diagnostics_ != nullptr)
        write_line(diagnostics_, line, copies_to_terminal_);
}

void Console::flush() {
    if (out_ == nullptr || buffer_.empty())
        return;
    errno = 0;
    const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size() &&
                         std::fflush(out_) == 0;
    const bool reader_left = reader_closed_the_pipe();
    const int error = errno;
    buffer_.clear();
    if (written)
        return;
    failed_ = true;
    if (!reader_left)
        write_error_ = error != 0 ? error : EIO;
}

void prepare_standard_streams() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace zov
