// floor_walk IWAD [PWAD]: the least work any correct zov_pre run must do on these WADs,
// as a yardstick for its times. Reads each WAD's header, directory and PNAMES, finds
// every listed patch through a hash index (a PWAD's names in the PWAD, then the IWAD)
// and walks its column table and post headers through 1 MB mapped windows, asking for
// the bytes 4 KB ahead. No textures, no listing, no TDT file. Prints a count of the
// posts walked and their rows, so that the compiler keeps the work.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t window_size = 1 << 20;
constexpr std::int64_t prefetch_distance = 4096;

std::uint32_t u32_at(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// An 8-byte name as the lump index keys it: every byte with bit 0x20 cleared, so that
// case does not matter and NUL matches space.
std::uint64_t name_key(const std::uint8_t* name) {
    std::uint64_t key;
    std::memcpy(&key, name, sizeof key);
    return key & 0xDFDFDFDFDFDFDFDFull;
}

struct Entry {
    std::int64_t offset;
    std::int64_t size;
    bool walked = false; // each patch is walked once, though listed in both WADs
};

// One WAD: its directory, a name index of it (earliest entry wins) and a mapped window.
class Wad {
  public:
    // Opens path and reads its directory; exits with a message when it can't.
    explicit Wad(const char* path) : fd_(open(path, O_RDONLY)) {
        struct stat st {};
        std::uint8_t header[12];
        if (fd_ < 0 || fstat(fd_, &st) != 0 || pread(fd_, header, 12, 0) != 12)
            fail(path);
        file_size_ = st.st_size;
        const std::uint32_t count = u32_at(header + 4);
        std::vector<std::uint8_t> directory(std::size_t{count} * 16);
        if (pread(fd_, directory.data(), directory.size(), u32_at(header + 8)) !=
            static_cast<ssize_t>(directory.size()))
            fail(path);
        std::size_t slots = 64;
        while (slots < std::size_t{count} * 2)
            slots *= 2;
        slots_.assign(slots, 0);
        keys_.assign(slots, 0);
        shift_ = 64 - __builtin_ctzll(slots);
        for (std::uint32_t i = 0; i < count; ++i)
            add(directory.data() + 16 * i);
    }
    ~Wad() {
        if (window_ != nullptr)
            munmap(window_, window_length_);
        close(fd_);
    }
    Wad(const Wad&) = delete;
    Wad& operator=(const Wad&) = delete;

    // The earliest entry of the name, or nullptr.
    Entry* find(const std::uint8_t* name) {
        const std::uint64_t key = name_key(name);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t s = slot_of(key); slots_[s] != 0; s = (s + 1) & mask) {
            if (keys_[s] == key)
                return &entries_[slots_[s] - 1];
        }
        return nullptr;
    }

    // The entry's bytes within the file, mapped: the window at hand when it holds them,
    // else a new window from them on of at least 1 MB. Sets size to how many there are.
    const std::uint8_t* bytes(const Entry& entry, std::int64_t& size) {
        const std::int64_t end = std::min(entry.offset + entry.size, file_size_);
        size = end - entry.offset;
        if (size <= 0)
            return nullptr;
        if (entry.offset < window_start_ || end > window_end_)
            map_window(entry.offset, std::max(size, window_size));
        return window_ == nullptr ? nullptr : window_ + (entry.offset - window_start_);
    }

    // The bytes of the first entry called PNAMES, read; empty when there is none.
    std::vector<std::uint8_t> read_pnames() {
        const Entry* entry = find(reinterpret_cast<const std::uint8_t*>("PNAMES\0\0"));
        std::vector<std::uint8_t> bytes;
        if (entry != nullptr && entry->size > 0 && entry->offset < file_size_) {
            bytes.resize(
                static_cast<std::size_t>(std::min(entry->size, file_size_ - entry->offset)));
            if (pread(fd_, bytes.data(), bytes.size(), entry->offset) < 0)
                bytes.clear();
        }
        return bytes;
    }

  private:
    [[noreturn]] static void fail(const char* path) {
        std::fprintf(stderr, "floor_walk: %s can't be read as a WAD\n", path);
        std::exit(1);
    }

    // Fibonacci hashing, as the lump index does: the top bits depend on every byte.
    std::size_t slot_of(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    // Adds the directory entry of 16 bytes at raw; a name met before keeps its entry.
    void add(const std::uint8_t* raw) {
        entries_.push_back({u32_at(raw), u32_at(raw + 4)});
        const std::uint64_t key = name_key(raw + 8);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t s = slot_of(key);; s = (s + 1) & mask) {
            if (slots_[s] == 0) {
                slots_[s] = static_cast<std::uint32_t>(entries_.size());
                keys_[s] = key;
                return;
            }
            if (keys_[s] == key)
                return;
        }
    }

    // Maps length bytes from off on (fewer at the end of the file) in place of the window
    // at hand; none when the system can't map them.
    void map_window(std::int64_t off, std::int64_t length) {
        if (window_ != nullptr)
            munmap(window_, window_length_);
        const std::int64_t page = sysconf(_SC_PAGESIZE);
        const std::int64_t start = off / page * page;
        const std::int64_t end = std::min(off + length, file_size_);
        window_length_ = static_cast<std::size_t>(end - start);
        void* mapped = mmap(nullptr, window_length_, PROT_READ, MAP_PRIVATE, fd_, start);
        window_ = mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
        window_start_ = window_ == nullptr ? 0 : start;
        window_end_ = window_ == nullptr ? 0 : end;
    }

    int fd_;
    std::int64_t file_size_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_; // entry number + 1, or 0 when empty
    std::vector<std::uint64_t> keys_;
    int shift_ = 64;
    std::uint8_t* window_ = nullptr; // the mapping, from window_start_
    std::size_t window_length_ = 0;
    std::int64_t window_start_ = 0;
    std::int64_t window_end_ = 0;
};

struct Tally {
    std::uint64_t patches = 0;
    std::uint64_t posts = 0;
    std::uint64_t rows = 0;
};

// Walks the post headers of every column of the patch of size bytes at p.
void walk_patch(const std::uint8_t* p, std::int64_t size, Tally& tally) {
    if (p == nullptr || size < 8)
        return;
    ++tally.patches;
    const std::int64_t width = static_cast<std::int16_t>(p[0] | p[1] << 8);
    const std::int64_t columns = std::min(width, (size - 8) / 4);
    for (std::int64_t c = 0; c < columns; ++c) {
        std::int64_t pos = u32_at(p + 8 + 4 * c);
        if (pos + prefetch_distance < size)
            __builtin_prefetch(p + pos + prefetch_distance);
        // A post: top row, length, a pad byte, the rows, a pad byte; 0xFF ends the column.
        while (pos + 2 <= size && p[pos] != 0xFF) {
            ++tally.posts;
            tally.rows += p[pos + 1];
            pos += p[pos + 1] + 4;
        }
    }
}

// Walks the entries in file order, so that the windows only move forward.
void walk_in_file_order(Wad& wad, std::vector<const Entry*>& entries, Tally& tally) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    for (const Entry* entry : entries) {
        std::int64_t size = 0;
        const std::uint8_t* bytes = wad.bytes(*entry, size);
        walk_patch(bytes, size, tally);
    }
}

// Walks the patches of wad's PNAMES (of the IWAD's when wad has none), each looked up in
// wad, then in fallback, and each not walked before.
void walk_listed_patches(Wad& wad, Wad* fallback, Tally& tally) {
    std::vector<std::uint8_t> pnames = wad.read_pnames();
    if (pnames.empty() && fallback != nullptr)
        pnames = fallback->read_pnames();
    if (pnames.size() < 4)
        return;
    const std::size_t count = std::min<std::size_t>(u32_at(pnames.data()), (pnames.size() - 4) / 8);
    std::vector<const Entry*> own;
    std::vector<const Entry*> fallen_back;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* name = pnames.data() + 4 + 8 * i;
        std::vector<const Entry*>* list = &own;
        Entry* entry = wad.find(name);
        if (entry == nullptr && fallback != nullptr) {
            list = &fallen_back;
            entry = fallback->find(name);
        }
        if (entry == nullptr || entry->walked)
            continue;
        entry->walked = true;
        list->push_back(entry);
    }
    walk_in_file_order(wad, own, tally);
    if (fallback != nullptr)
        walk_in_file_order(*fallback, fallen_back, tally);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: floor_walk IWAD [PWAD]\n");
        return 2;
    }
    Tally tally;
    Wad iwad(argv[1]);
    walk_listed_patches(iwad, nullptr, tally);
    if (argc == 3) {
        Wad pwad(argv[2]);
        walk_listed_patches(pwad, &iwad, tally);
    }
    std::printf(
        "%llu patches, %llu posts, %llu rows\n", static_cast<unsigned long long>(tally.patches),
        static_cast<unsigned long long>(tally.posts), static_cast<unsigned long long>(tally.rows));
    return 0;
}
