// An open WAD file and bounds-checked reads of its bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "zov/byte_reader.h"
#include "zov/directory_entry.h"
#include "zov/warning_sink.h"

namespace zov {

// How much a read takes from the file: the bytes asked for, or, for lumps that are read
// one after another (patches), a window of 256 KB from them on.
enum class Reading { exact, ahead };

class WadFile {
  public:
    // Opens path for reading, or ends the run with "Can't open <path>".
    explicit WadFile(const std::string& path);
    ~WadFile();
    WadFile(const WadFile&) = delete;
    WadFile& operator=(const WadFile&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }

    // The n bytes at off, fewer when the file ends first. The bytes stay valid until
    // the next read. Bytes that an earlier read took are not read again.
    ByteReader read_at(std::int64_t off, std::int64_t n, Reading reading = Reading::ahead);

    // The bytes of directory entry index, as far as the file holds them; a lump that
    // reaches outside the file gets one warning line. Valid until the next read.
    ByteReader read_lump(const DirectoryEntry& entry, std::int32_t index, WarningSink& warnings,
                         Reading reading = Reading::ahead);

    void close();

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
    // Reused by every read; not cleared, since each read overwrites what it returns.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    // The file bytes that buffer_ holds: [window_start_, window_start_ + window_size_).
    std::int64_t window_start_ = 0;
    std::int64_t window_size_ = 0;
    static constexpr std::int64_t read_ahead = 256 * 1024;
};

} // namespace zov
