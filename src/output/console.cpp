/*
 * Buffers everything written to the console in one string and writes it to out_ in batches. A
 * batch goes out once 64 KiB have gathered, or after each newline when out_ is a terminal. With a
 * null out_ nothing is written and the buffer holds the whole output. After a failed write, later
 * text is dropped. A broken pipe only stops output, while other errors are kept in write_error_.
 */
#include "output/console.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zov {

namespace {
// 65,536 bytes.
constexpr std::size_t flush_threshold = 1 << 16;

bool is_terminal(std::FILE* file) {
#ifdef _WIN32
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}
} // namespace

Console::Console(std::FILE* out)
    : out_(out), flush_each_line_(out != nullptr && is_terminal(out)) {}

void Console::text(std::string_view s) {
    // Once a write has failed, text is discarded instead of buffered.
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
    // 24 characters hold any int64_t, which needs at most 20 including the sign.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<int>(result.ptr - digits);
    constexpr std::string_view blanks = "        ";
    // Padding goes out in chunks of up to 8 blanks. For value 5 and width 20, pad is 19 and is
    // written as 8, 8 and 3 blanks. For -42 and width 6, three blanks precede "-42".
    for (int pad = width - length; pad > 0; pad -= static_cast<int>(blanks.size()))
        text(blanks.substr(0, std::min(static_cast<std::size_t>(pad), blanks.size())));
    text(std::string_view(digits, static_cast<std::size_t>(length)));
}

void Console::warning(std::string_view message) {
    text("==  Warning: ");
    line(message);
}

void Console::flush() {
    if (out_ == nullptr || buffer_.empty())
        return;
    // errno is cleared so that a failure which sets no errno can be recorded as EIO.
    errno = 0;
    const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size() &&
                         std::fflush(out_) == 0;
    // The buffer is cleared even when the write failed, so those bytes are lost rather than
    // retried.
    buffer_.clear();
    if (written)
        return;
    failed_ = true;
    // EPIPE (the reader has gone away) marks the console as failed but records no write error.
    if (errno != EPIPE)
        write_error_ = errno != 0 ? errno : EIO;
}

} // namespace zov
