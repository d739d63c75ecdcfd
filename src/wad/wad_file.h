// An open WAD file and bounds-checked reads of its bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_reader.h"
#include "base/warning_sink.h"
#include "wad/directory_entry.h"
#include "wad/file_identity.h"
#include "wad/file_mapping.h"

namespace zov {

// How much a read takes from the file: the bytes asked for, or, for lumps that are read
// one after another (patches), a window of the file from them on.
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
    // the next read. Bytes that an earlier read took are not read again. Ends the run
    // when bytes read before were lost (see require_intact).
    ByteReader read_at(std::int64_t off, std::int64_t n, Reading reading = Reading::ahead);

    // The bytes of directory entry index, as far as the file holds them; a lump that
    // reaches outside the file gets one warning line. Valid until the next read.
    ByteReader read_lump(const DirectoryEntry& entry, std::int32_t index, WarningSink& warnings,
                         Reading reading = Reading::ahead);

    // Ends the run with "PATH can't be read: the file was cut short while it was read"
    // when the file lost bytes that were mapped for reading: they read as zeros, and
    // nothing made of them can be trusted. Called once the file's bytes are used.
    void require_intact() const;

    // Whether path still names the file that was opened, unchanged since (same file,
    // size, modification and status change time), at its close and, where the system
    // can tell by the path (POSIX), now. Asked before what was read from it is trusted:
    // a WAD rewritten meanwhile may have given bytes of both versions.
    bool unchanged() const;

    // require_intact, then, unless unchanged(), ends the run with "PATH changed while it
    // was read; run PROGRAM again when it is written".
    void require_unchanged(std::string_view program) const;

    void close();

  private:
    // Makes [off, off + taking) the window, mapped or else read into buffer_; returns
    // how many of its bytes are there.
    std::int64_t fill_window(std::int64_t off, std::int64_t taking);

    std::string path_;
    std::FILE* file_ = nullptr;
    std::optional<FileIdentity> opened_; // as the file was at opening
    bool unchanged_at_close_ = true;
    std::int64_t size_ = 0;
    // The window's bytes are mapped where the system can, which spares copying them;
    // else they are read into buffer_, reused by every read and not cleared, since each
    // read overwrites what it returns.
    FileMapping mapping_;
    bool mapping_works_ = true;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    // The file bytes at hand: [window_start_, window_start_ + window_size_) at window_.
    const std::uint8_t* window_ = nullptr;
    std::int64_t window_start_ = 0;
    std::int64_t window_size_ = 0;
    // Reading ahead: a mapped window costs nothing per byte until it is read, but counts
    // in the process's memory once read, so it stays small.
    static constexpr std::int64_t read_ahead = 256 * 1024;
    static constexpr std::int64_t map_ahead = 1024 * 1024;
};

} // namespace zov
