// An open WAD file and bounds-checked reads of its bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output/console.h"
#include "zov/byte_reader.h"
#include "zov/directory_entry.h"

namespace zov {

class WadFile {
  public:
    // Opens path for reading, or ends the run with "Can't open <path>".
    explicit WadFile(const std::string& path);
    ~WadFile();
    WadFile(const WadFile&) = delete;
    WadFile& operator=(const WadFile&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }

    // Reads n bytes at off into out; fewer when the file ends first.
    void read_at(std::int64_t off, std::int64_t n, std::vector<std::uint8_t>& out);

    // The bytes of directory entry index, as far as the file holds them; a lump that
    // reaches outside the file gets one warning line. entry.size must not be negative.
    ByteReader read_lump(const DirectoryEntry& entry, std::int32_t index, Console& console,
                         std::vector<std::uint8_t>& buffer);

    void close();

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
};

} // namespace zov
