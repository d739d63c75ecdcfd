// Everything the program prints on standard output goes through one buffered console,
// byte for byte: lump names are written as their 8 raw bytes, NULs included. On a
// terminal each line shows as soon as it is complete; to a file or pipe it is written
// in large blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/lump_name.h"
#include "base/warning_sink.h"

namespace zov {

class Console final : public WarningSink {
  public:
    // out: where the text goes; nullptr keeps it all in captured() (tests).
    explicit Console(std::FILE* out = nullptr);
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
    // "==  Error: <message>": an error the run goes on past (a fatal one ends it with
    // "==    Error: ", see fatal_error.h).
    void error(std::string_view message);

    // Writes out what is buffered. After a failed write the console drops all further
    // text: the run goes on to put the TDT file in place.
    void flush();
    const std::string& captured() const { return buffer_; }

    // The errno of the first failed write, 0 when none failed. A reader that closed
    // the pipe (EPIPE) stopped listening on purpose and counts as no failure.
    int write_error() const { return write_error_; }

  private:
    std::FILE* out_;
    std::string buffer_;
    bool flush_each_line_ = false;
    bool failed_ = false;
    int write_error_ = 0;
};

// Readies standard output and standard error for both programs: on Windows no line-end
// translation (listings hold raw name bytes); elsewhere SIGPIPE ignored, so output piped
// into a reader that stops early (`| head`) gives EPIPE, which the caller takes as the
// reader's choice, instead of ending the process.
void prepare_standard_streams();

} // namespace zov
