// Everything the program prints on standard output goes through one buffered console,
// byte for byte: lump names are written as their 8 raw bytes, NULs included.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "zov/lump_name.h"
#include "zov/warning_sink.h"

namespace zov {

class Console final : public WarningSink {
  public:
    // out: where the text goes; nullptr keeps it all in captured() (tests).
    explicit Console(std::FILE* out = nullptr) : out_(out) {}
    ~Console() { flush(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void text(std::string_view s);
    void line(std::string_view s) {
        text(s);
        text("\n");
    }
    void name(const LumpName& name);
    // A signed decimal number right-aligned in at least width columns, as "%4d" does.
    void number(std::int64_t value, int width = 0);
    // "==  Warning: <message>"
    void warning(std::string_view message) override;

    void flush();
    const std::string& captured() const { return buffer_; }

  private:
    std::FILE* out_;
    std::string buffer_;
};

} // namespace zov
