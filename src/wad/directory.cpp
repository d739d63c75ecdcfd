#include "wad/directory.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "base/fatal_error.h"
#include "base/fresh_pages.h"

namespace zov {

namespace {

constexpr std::int64_t header_size = 12;
constexpr std::int64_t entry_size = 16;

// Walks a directory's entries, each read from its 16 bytes as it is reached: a vector
// made from the walk is written once, where one sized first is zeroed, then written.
class EntryIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = DirectoryEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const DirectoryEntry*;
    using reference = DirectoryEntry;

    EntryIterator() = default;
    // Entry number index of the entries in bytes.
    EntryIterator(const ByteReader& bytes, std::int64_t index)
        : bytes_(&bytes), at_(index * entry_size) {}
    DirectoryEntry operator*() const {
        return {*bytes_->i32(at_), *bytes_->i32(at_ + 4), *bytes_->name(at_ + 8)};
    }
    EntryIterator& operator++() {
        at_ += entry_size;
        return *this;
    }
    EntryIterator operator++(int) {
        EntryIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const EntryIterator& other) const { return at_ == other.at_; }

  private:
    const ByteReader* bytes_ = nullptr;
    std::int64_t at_ = 0;
};

static_assert(std::forward_iterator<EntryIterator>);

// True where an entry in memory is laid out as in the file: offset and size in the
// file's byte order, then the name, 16 bytes in all.
constexpr bool entries_are_laid_out_as_in_the_file =
    std::endian::native == std::endian::little && sizeof(DirectoryEntry) == entry_size &&
    offsetof(DirectoryEntry, offset) == 0 && offsetof(DirectoryEntry, size) == 4 &&
    offsetof(DirectoryEntry, name) == 8 && std::is_trivially_copyable_v<DirectoryEntry>;

// bytes holds count entries: copied in one piece where the layouts agree (read field by
// field, an entry took about 38 instructions), else read one by one.
std::vector<DirectoryEntry> parse_entries(const ByteReader& bytes, std::int32_t count) {
    if constexpr (entries_are_laid_out_as_in_the_file) {
        std::vector<DirectoryEntry> entries; // written whole below
        entries.reserve(static_cast<std::size_t>(count));
        map_pages_for_writing(entries.data(), entries.capacity() * sizeof(DirectoryEntry));
        entries.resize(static_cast<std::size_t>(count));
        bytes.copy_bytes(0, std::span(reinterpret_cast<std::uint8_t*>(entries.data()),
                                      entries.size() * sizeof(DirectoryEntry)));
        return entries;
    } else {
        return std::vector<DirectoryEntry>(EntryIterator(bytes, 0), EntryIterator(bytes, count));
    }
}

// The first n bytes of bytes, fewer when it holds fewer.
std::string first_bytes(const ByteReader& bytes, std::int64_t n) {
    std::string start;
    for (std::int64_t i = 0; i < n; ++i) {
        if (const auto byte = bytes.u8(i))
            start += static_cast<char>(*byte);
    }
    return start;
}

// The tag as a message shows it: printable ASCII as it is, other bytes as \xNN.
std::string quoted_bytes(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            shown += c;
        } else {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xF];
        }
    }
    return shown + "\"";
}

bool looks_like_text(std::string_view start) {
    if (start.starts_with("\xEF\xBB\xBF")) // UTF-8 byte order mark
        return true;
    for (const char c : start) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
            return false;
    }
    return true;
}

// What a file that is no WAD looks like, from its first bytes (at most 4, at least 1).
std::string what_it_looks_like(std::string_view start) {
    if (start.starts_with("PK\x03\x04") || start.starts_with("PK\x05\x06"))
        return " and looks like a ZIP or PK3 archive";
    if (start.starts_with("\x89PNG"))
        return " and looks like a PNG picture";
    if (looks_like_text(start))
        return " and looks like text";
    return ", not with IWAD or PWAD";
}

// Ends the run for a header or directory that does not fit: with cause when the file
// begins as a WAD does, else saying what the file begins with, as users give a ZIP or
// a picture where a WAD belongs.
[[noreturn]] void refuse(const WadFile& wad, std::string_view start, const std::string& cause) {
    if (start.empty() || start == "IWAD" || start == "PWAD")
        fail(wad.path() + cause);
    fail(wad.path() + " is not a WAD: it begins with " + quoted_bytes(start) +
         what_it_looks_like(start));
}

} // namespace

std::int32_t Directory::find_lump(std::string_view name) const {
    // A stored name equals name up to its first NUL when its first bytes are name's and a
    // NUL (or the end of the 8 bytes) follows them; name itself holds no NUL. Both are
    // compared as one word each, under a mask of those bytes: a marker that is missing
    // costs a walk of the whole directory.
    const std::size_t length = name.size();
    if (length > 8 || name.find('\0') != std::string_view::npos)
        return -1;
    LumpName wanted{};
    std::copy(name.begin(), name.end(), wanted.begin());
    LumpName compared{};
    std::fill_n(compared.begin(), std::min<std::size_t>(length + 1, compared.size()), 0xFF);
    const auto wanted_word = std::bit_cast<std::uint64_t>(wanted);
    const auto mask = std::bit_cast<std::uint64_t>(compared);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if ((std::bit_cast<std::uint64_t>(entries[i].name) & mask) == wanted_word)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

Directory load_directory(WadFile& wad, LumpIndex& index) {
    const ByteReader header = wad.read_at(0, header_size, Reading::exact);
    const std::string start = first_bytes(header, 4);
    if (!header.has(0, header_size))
        refuse(wad, start,
               " is not a WAD: the file is " + std::to_string(wad.size()) +
                   " bytes long, shorter than a WAD header");
    const std::int32_t count = *header.i32(4);
    const std::int32_t offset = *header.i32(8);
    if (count < 0)
        refuse(wad, start,
               " is not a WAD: its header gives a negative lump count (" + std::to_string(count) +
                   ")");
    const std::int64_t length = count * entry_size;
    if (offset < 0 || offset > wad.size() || length > wad.size() - offset)
        refuse(wad, start,
               " is damaged: its directory of " + std::to_string(count) + " lumps at offset " +
                   std::to_string(offset) + " does not fit in the file (" +
                   std::to_string(wad.size()) + " bytes)");

    const ByteReader bytes = wad.read_at(offset, length, Reading::exact);
    if (!bytes.has(0, length))
        refuse(wad, start, " can't be read: its directory is cut short");

    Directory directory{parse_entries(bytes, count)};
    index.index_directory(directory.entries);
    return directory;
}

void release_directory(Directory& directory) {
    directory.entries.clear();
    directory.entries.shrink_to_fit();
}

} // namespace zov
