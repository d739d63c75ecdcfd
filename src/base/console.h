// Everything the program prints on standard output goes through one buffered console,
// byte for byte: lump names are written as their 8 raw bytes, NULs included. On a
// terminal each line shows as soon as it is complete; to a file or pipe it is written
// in large blocks. Message lines (those that begin with "==") show a path's or name's
// control bytes as '?' on a terminal, so that a name can't move the cursor or forge a
// line there; warning and error lines are also copied to a second stream (standard
// error) when it is not the same file, so that a listing sent to a file hides none.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

    // Inline, as is the buffer's growth: a listing is written a piece at a time.
    void text(std::string_view s) {
        if (failed_)
            return;
        buffer_.insert(buffer_.end(), s.begin(), s.end());
        if (out_ != nullptr && (buffer_.size() >= flush_threshold || flush_each_line_))
            flush_if_due(s);
    }
    void line(std::string_view s) {
        text(s);
        text("\n");
    }
    void name(const LumpName& name);
    // One message line (a "==" line), its control bytes shown as '?' on a terminal.
    void message(std::string_view line);
    // A signed decimal number right-aligned in at least width columns, as "%4d" does.
    void number(std::int64_t value, int width = 0);
    // "==  Warning: <message>"
    void warning(std::string_view message) override;
    // "==  Error: <message>": an error the run goes on past (a fatal one ends it with
    // "==    Error: ", see fatal_error.h).
    void error(std::string_view message);
    // The whole line of a fatal error, copied as warnings are. When standard output
    // could not take it and no copy was made, the line goes to the copy stream all
    // the same: the line that says why the run ended is never lost.
    void fatal(std::string_view line);

    // Copies every warning, error and fatal line to copies from now on, unless copies
    // is the same file as the console's stream (a terminal shows each line once).
    void copy_messages_to(std::FILE* copies);
    // Whether a warning or error line (fatal ones included) was printed.
    bool warned() const { return warned_; }

    // Writes out what is buffered. After a failed write the console drops all further
    // text: the run goes on to put the TDT file in place.
    void flush();
    std::string captured() const { return std::string(buffer_.begin(), buffer_.end()); }

    // The errno of the first failed write, 0 when none failed. A reader that closed
    // the pipe (EPIPE) stopped listening on purpose and counts as no failure.
    int write_error() const { return write_error_; }
    // Whether some text could not be written (a pipe whose reader left included).
    bool lost_output() const { return failed_; }

  private:
    void copy(std::string_view line);

    std::FILE* out_;
    // Writes out what is buffered once it reaches flush_threshold bytes, or on a
    // terminal once s ends a line.
    void flush_if_due(std::string_view s);

    static constexpr std::size_t flush_threshold = 1 << 16;
    std::vector<char> buffer_;
    bool flush_each_line_ = false;     // also: out_ is a terminal
    std::FILE* diagnostics_ = nullptr; // where copies go
    bool copying_ = false;             // diagnostics_ is another file than out_
    bool copies_to_terminal_ = false;
    bool warned_ = false;
    bool failed_ = false;
    int write_error_ = 0;
};

// Whether file is a terminal (a console on Windows).
bool is_terminal(std::FILE* file);

// text with every control byte (below 0x20 but tab, and 0x7F) shown as '?', as a
// terminal should show a path or name.
std::string terminal_safe(std::string_view text);

// Writes line and a newline to stream at once, made terminal_safe when stream is a
// terminal; the way diagnostics reach standard error.
void write_diagnostic(std::FILE* stream, std::string_view line);

// Whether a and b write to the same file: on POSIX the same device and inode, on
// Windows the same volume and file index, or two consoles. False when either can't be
// looked at.
bool same_file(std::FILE* a, std::FILE* b);

// Readies standard output and standard error for both programs: on Windows no line-end
// translation (listings hold raw name bytes); elsewhere SIGPIPE ignored, so output piped
// into a reader that stops early (`| head`) gives EPIPE, which the caller takes as the
// reader's choice, instead of ending the process.
void prepare_standard_streams();

} // namespace zov
