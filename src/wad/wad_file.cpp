/*
 * Reads byte ranges of one open WAD through a single window: a memory mapping where POSIX allows
 * it, or else a growable buffer filled by read_fully. read_at serves a request from the current
 * window when it fits. Otherwise it refills the window from the requested offset, taking extra
 * bytes unless Reading::exact. Returned readers point into the window, so the next refill
 * invalidates them. close records whether the file was unchanged at that moment, so unchanged()
 * can still answer after the handle is gone.
 */
#include "wad/wad_file.h"

#include <algorithm>
#include <cerrno>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "base/fatal_error.h"
#include "base/file_position.h"

namespace zov {

namespace {

// Reads n bytes at off, fewer only when the file ends or can't be read.
std::size_t read_fully(std::FILE* file, std::int64_t off, std::uint8_t* out, std::size_t n) {
#ifdef _WIN32
    // A failed seek reads nothing, which read_lump reports as a lump outside the file.
    if (seek_file(file, off, SEEK_SET) != 0)
        return 0;
    return std::fread(out, 1, n, file);
#else
    std::size_t got = 0;
    while (got < n) {
        // pread leaves the stream position alone and may return fewer bytes than asked, hence the
        // loop. EINTR is retried; 0 (end of file) or any other error stops with what arrived.
        const ssize_t part = ::pread(fileno(file), out + got, n - got,
                                     static_cast<off_t>(off + static_cast<std::int64_t>(got)));
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        got += static_cast<std::size_t>(part);
    }
    return got;
#endif
}

} // namespace

// size_ is measured once. If the seek fails it stays 0, and every later read_at returns empty.
WadFile::WadFile(const std::string& path)
    : path_(path), file_(open_or_fail(path)), opened_(identity_of_open_file(file_)) {
    // Reads never go past the end that the file has now.
    if (seek_file(file_, 0, SEEK_END) == 0)
        size_ = std::max<std::int64_t>(tell_file(file_), 0);
}

WadFile::~WadFile() {
    close();
}

// Clearing window_size_ makes the window test in read_at fail for stale bytes. unchanged() runs
// before fclose because it may need file_; a second close skips this block.
void WadFile::close() {
    mapping_.unmap();
    window_ = nullptr;
    window_size_ = 0;
    if (file_ != nullptr) {
        unchanged_at_close_ = unchanged();
        std::fclose(file_);
        file_ = nullptr;
    }
}

void WadFile::require_intact() const {
    if (mapping_.lost_bytes())
        fail(path_ + " can't be read: the file was cut short while it was read");
}

// A false recorded at close stays false. Without an identity from opening, the answer is false.
bool WadFile::unchanged() const {
    if (!unchanged_at_close_)
        return false;
    if (file_ == nullptr && identity_needs_the_file)
        return true; // as it was at the close, after which nothing was read
    return opened_ && identity_now(path_, file_) == opened_;
}

void WadFile::require_unchanged(std::string_view program) const {
    require_intact();
    if (!unchanged())
        fail(path_ + " changed while it was read; run " + std::string(program) +
             " again when it is written");
}

// The first mapping failure turns mapping off for good; on Windows that happens on the first call.
// The buffer at least doubles: with a capacity of 256K, taking 300K grows it to 512K, and its old
// contents are dropped.
std::int64_t WadFile::fill_window(std::int64_t off, std::int64_t taking) {
    window_start_ = off;
    if (mapping_works_) {
#ifndef _WIN32
        if (mapping_.map(fileno(file_), off, taking)) {
            window_ = mapping_.data();
            return taking;
        }
#endif
        mapping_works_ = false;
    }
    if (static_cast<std::size_t>(taking) > capacity_) {
        capacity_ = std::max(static_cast<std::size_t>(taking), capacity_ * 2);
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
    }
    window_ = buffer_.get();
    return static_cast<std::int64_t>(
        read_fully(file_, off, buffer_.get(), static_cast<std::size_t>(taking)));
}

ByteReader WadFile::read_at(std::int64_t off, std::int64_t n, Reading reading) {
    // Nothing is read for offsets at or past the size measured at opening, for non-positive
    // lengths or after close.
    if (off < 0 || off >= size_ || n <= 0 || file_ == nullptr)
        return {};
    require_intact();
    // With size_ 1000, off 900 and n 500, wanted is 100.
    const std::int64_t wanted = std::min(n, size_ - off);
    // Lumps that lie within the window at hand are served from it: patches stand one
    // after another, and one read of many of them costs less than one read each.
    if (off >= window_start_ && wanted <= window_size_ - (off - window_start_))
        return ByteReader(std::span<const std::uint8_t>(window_ + (off - window_start_),
                                                        static_cast<std::size_t>(wanted)));
    // Taking never exceeds size_ - off. For example, an ahead read of 100 bytes at 0 from a 10 MB
    // file, buffered, takes min(256K, 10 MB) = 262,144 bytes.
    const std::int64_t ahead = mapping_works_ ? map_ahead : read_ahead;
    const std::int64_t taking =
        reading == Reading::exact ? wanted : std::max(wanted, std::min(ahead, size_ - off));
    // window_size_ is what actually arrived, which is less than taking if the file shrank, so the
    // returned span is clipped again.
    window_size_ = fill_window(off, taking);
    return ByteReader(std::span<const std::uint8_t>(
        window_, static_cast<std::size_t>(std::min(wanted, window_size_))));
}

ByteReader WadFile::read_lump(const DirectoryEntry& entry, std::int32_t index,
                              WarningSink& warnings, Reading reading) {
    // A zero or negative entry size returns empty without a warning, since got is not below it.
    const ByteReader lump = read_at(entry.offset, entry.size, reading);
    const auto got = static_cast<std::int64_t>(lump.size());
    if (got < entry.size) {
        const std::string lump = "lump " + printable_lump_name(entry.name) + " (entry " +
                                 std::to_string(index) + ") of " + path_;
        // got is 0 both when the offset lies outside the file and when the read failed.
        if (got == 0)
            warnings.warning(lump + " lies outside the file; it is read as empty");
        else
            warnings.warning(lump + " runs past the end of the file; only its first " +
                             std::to_string(got) + " of " + std::to_string(entry.size) +
                             " bytes are read");
    }
    return lump;
}

} // namespace zov
