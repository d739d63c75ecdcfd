/*
 * Gathers the TDT file's bytes, little-endian, in buffer_ and writes them to the file in blocks.
 * put_bytes appends, and once flush_threshold bytes are held put_bytes_slowly flushes them, or,
 * with no file attached, only checks the size. position() is flushed_ plus what is buffered, so it
 * counts every byte put. patch_i32 edits an int32 already written, either in the buffer or, once
 * it has gone to the file, by seeking back to it.
 */
#include "tdt/tdt_stream.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/fatal_error.h"
#include "base/file_position.h"
#include "tdt/tdt_layout.h"

namespace zov {

namespace {
// The cast to unsigned keeps the two's-complement bits, low byte first: -1 gives FF FF FF FF, and
// 258 gives 02 01 00 00.
std::array<std::uint8_t, 4> little_endian(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}
} // namespace

void TdtStream::attach(std::FILE* file, std::string path) {
    file_ = file;
    path_ = std::move(path);
    // Room for a whole block and the piece that ends it, up front: a growing buffer
    // copies what it holds at each step.
    if (file_ != nullptr)
        buffer_.reserve(flush_threshold + flush_threshold / 2);
}

void TdtStream::put_i16(std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(bits),
                                   static_cast<std::uint8_t>(bits >> 8)};
    put_bytes(bytes);
}

void TdtStream::put_i32(std::int32_t value) {
    put_bytes(little_endian(value));
}

void TdtStream::put_name(const LumpName& name) {
    put_bytes(name);
}

void TdtStream::fail_writing() const {
    // fwrite and fflush need not set errno, so EIO is given in its place and the message always
    // has a cause.
    fail_to_write(path_, errno != 0 ? errno : EIO);
}

void TdtStream::put_bytes_slowly() {
    if (file_ != nullptr)
        flush();
    else
        require_within_largest_file(); // held whole: checked as it grows
}

void TdtStream::require_within_largest_file() const {
    if (position() > tdt_layout::largest_file_size)
        fail(path_ + " would be larger than " + std::string(tdt_layout::largest_file_text) +
             ", the largest TDT file; the WADs or the configuration list too much");
}

void TdtStream::patch_i32(std::int64_t pos, std::int32_t value) {
    const auto bytes = little_endian(value);
    // The int32 is still in the buffer, so it is written in place. Without a file, flushed_ stays
    // 0, so every position comes here.
    if (pos >= flushed_) {
        std::copy(bytes.begin(), bytes.end(), buffer_.begin() + (pos - flushed_));
        return;
    }
    // Flushing first leaves the whole file on disk, so the seek reaches bytes that are really
    // there.
    flush();
    if (seek_file(file_, pos, SEEK_SET) != 0)
        fail_writing();
    write_to_file(bytes);
    if (seek_file(file_, 0, SEEK_END) != 0)
        fail_writing();
}

void TdtStream::flush() {
    // The size check comes before the return for no file, so a buffer held whole is checked too.
    require_within_largest_file();
    if (file_ == nullptr)
        return;
    write_to_file(buffer_);
    if (std::fflush(file_) != 0)
        fail_writing();
    // flushed_ grows by the bytes written as the buffer empties, so position() stays the same.
    flushed_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
}

void TdtStream::write_to_file(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        fail_writing();
}

} // namespace zov
