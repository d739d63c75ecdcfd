#include "output/console.h"

#include <charconv>

namespace zov {

namespace {
constexpr std::size_t flush_threshold = 1 << 16;
}

void Console::text(std::string_view s) {
    buffer_.append(s);
    if (out_ != nullptr && buffer_.size() >= flush_threshold)
        flush();
}

void Console::name(const LumpName& name) {
    text(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

void Console::number(std::int64_t value, int width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<int>(result.ptr - digits);
    if (length < width)
        buffer_.append(static_cast<std::size_t>(width - length), ' ');
    text(std::string_view(digits, static_cast<std::size_t>(length)));
}

void Console::warning(std::string_view message) {
    text("==  Warning: ");
    line(message);
}

void Console::flush() {
    if (out_ == nullptr || buffer_.empty())
        return;
    // Standard output that can't be written is not the run's failure.
    (void)std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    (void)std::fflush(out_);
    buffer_.clear();
}

} // namespace zov
