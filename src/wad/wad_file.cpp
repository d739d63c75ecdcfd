#include "wad/wad_file.h"

#include <algorithm>

#include "zov/fatal_error.h"

namespace zov {

namespace {

int seek(std::FILE* file, std::int64_t off, int whence) {
#ifdef _WIN32
    return _fseeki64(file, off, whence);
#else
    return fseeko(file, static_cast<off_t>(off), whence);
#endif
}

std::int64_t tell(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<std::int64_t>(ftello(file));
#endif
}

} // namespace

WadFile::WadFile(const std::string& path) : path_(path), file_(open_or_exit(path)) {
    // Reads never go past the end that the file has now.
    if (seek(file_, 0, SEEK_END) == 0)
        size_ = std::max<std::int64_t>(tell(file_), 0);
}

WadFile::~WadFile() {
    close();
}

void WadFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void WadFile::read_at(std::int64_t off, std::int64_t n, std::vector<std::uint8_t>& out) {
    out.clear();
    if (off < 0 || off >= size_ || n <= 0 || file_ == nullptr)
        return;
    n = std::min(n, size_ - off);
    out.resize(static_cast<std::size_t>(n));
    std::size_t got = 0;
    if (seek(file_, off, SEEK_SET) == 0)
        got = std::fread(out.data(), 1, out.size(), file_);
    out.resize(got);
}

ByteReader WadFile::read_lump(const DirectoryEntry& entry, std::int32_t index, Console& console,
                              std::vector<std::uint8_t>& buffer) {
    read_at(entry.offset, entry.size, buffer);
    const auto got = static_cast<std::int64_t>(buffer.size());
    if (got < entry.size) {
        const std::string lump = "lump " + printable_lump_name(entry.name) + " (entry " +
                                 std::to_string(index) + ") of " + path_;
        if (got == 0)
            console.warning(lump + " lies outside the file; it is read as empty");
        else
            console.warning(lump + " runs past the end of the file; only its first " +
                            std::to_string(got) + " of " + std::to_string(entry.size) +
                            " bytes are read");
    }
    return ByteReader(buffer);
}

} // namespace zov
