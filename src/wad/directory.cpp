#include "wad/directory.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "base/fatal_error.h"

namespace zov {

namespace {

constexpr std::int64_t header_size = 12;
constexpr std::int64_t entry_size = 16;

std::vector<DirectoryEntry> parse_entries(const ByteReader& bytes, std::int32_t count) {
    std::vector<DirectoryEntry> entries(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t at = i * entry_size;
        DirectoryEntry& entry = entries[static_cast<std::size_t>(i)];
        entry.offset = *bytes.i32(at);
        entry.size = *bytes.i32(at + 4);
        entry.name = *bytes.name(at + 8);
    }
    return entries;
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
    if (!header.has(0, header_size))
        fail(wad.path() + " is not a WAD: the file is " + std::to_string(wad.size()) +
             " bytes long, shorter than a WAD header");
    const std::int32_t count = *header.i32(4);
    const std::int32_t offset = *header.i32(8);
    if (count < 0)
        fail(wad.path() + " is not a WAD: its header gives a negative lump count (" +
             std::to_string(count) + ")");
    const std::int64_t length = count * entry_size;
    if (offset < 0 || offset > wad.size() || length > wad.size() - offset)
        fail(wad.path() + " is damaged: its directory of " + std::to_string(count) +
             " lumps at offset " + std::to_string(offset) + " does not fit in the file (" +
             std::to_string(wad.size()) + " bytes)");

    const ByteReader bytes = wad.read_at(offset, length, Reading::exact);
    if (!bytes.has(0, length))
        fail(wad.path() + " can't be read: its directory is cut short");

    Directory directory{parse_entries(bytes, count)};
    index.reset(directory.entries.size());
    for (std::int32_t i = 0; i < count; ++i)
        index.index_lump(i, directory.entries[static_cast<std::size_t>(i)]);
    return directory;
}

void release_directory(Directory& directory) {
    directory.entries.clear();
    directory.entries.shrink_to_fit();
}

} // namespace zov
