// The bytes of the TDT file, little-endian, buffered on their way to the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/lump_name.h"

namespace zov {

class TdtStream {
  public:
    // Sends the bytes to file from now on; path names it in messages. Without a
    // file every byte stays in buffered(), to be written out at once at the end.
    void attach(std::FILE* file, std::string path);

    void put_i16(std::int16_t value);
    void put_i32(std::int32_t value);
    void put_name(const LumpName& name);
    // Inline: a texture pass puts two pieces a record.
    void put_bytes(std::span<const std::uint8_t> bytes) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        if (buffer_.size() >= flush_threshold)
            put_bytes_slowly();
    }

    // Bytes written so far.
    std::int64_t position() const { return flushed_ + static_cast<std::int64_t>(buffer_.size()); }

    // Overwrites the int32 written at pos, which must be a position already written.
    void patch_i32(std::int64_t pos, std::int32_t value);

    // Writes out what is buffered. A failed write ends the run with "Can't write <path>".
    // Every flush, and every write to a buffer held whole, ends the run when the file has
    // grown past the largest TDT file (tdt_layout.h).
    void flush();

    const std::vector<std::uint8_t>& buffered() const { return buffer_; }

    // What put_bytes gathers before it writes to the file.
    static constexpr std::size_t flush_threshold = 1 << 16;

  private:
    // Once flush_threshold bytes are gathered: writes them out, or checks the size of a
    // file held whole.
    void put_bytes_slowly();
    void require_within_largest_file() const;
    void write_to_file(std::span<const std::uint8_t> bytes);
    // Ends the run with "Can't write <path>" and the errno of the call that failed.
    [[noreturn]] void fail_writing() const;

    std::FILE* file_ = nullptr;
    std::string path_;
    std::vector<std::uint8_t> buffer_;
    std::int64_t flushed_ = 0;
};

} // namespace zov
