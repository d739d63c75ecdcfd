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
#include <unistd.h>
#endif

namespace zov {

namespace {
constexpr std::size_t flush_threshold = 1 << 16;

bool is_terminal(std::FILE* file) {
#ifdef _WIN32
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}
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

Console::Console(std::FILE* out)
    : out_(out), flush_each_line_(out != nullptr && is_terminal(out)) {}

void Console::text(std::string_view s) {
    if (failed_)
        return;
    buffer_.append(s);
    if (out_ == nullptr)
        return;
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

void Console::warning(std::string_view message) {
    text("==  Warning: ");
    line(message);
}

void Console::error(std::string_view message) {
    text("==  Error: ");
    line(message);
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
