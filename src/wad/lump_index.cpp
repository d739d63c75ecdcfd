#include "wad/lump_index.h"

#include <bit>
#include <utility>

#include "base/fresh_pages.h"

namespace zov {

namespace {

// Fibonacci hashing: the top bits of the product depend on every byte of the key, the
// last bytes of a name included (names often differ only there: WALL01 to WALL99).
std::size_t slot_of(std::uint64_t key, int shift) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

// The shift that leaves log2(size) bits of the product: size is a power of two.
int shift_for(std::size_t size) {
    return 64 - std::countr_zero(size);
}

std::size_t table_size_for(std::size_t count) {
    std::size_t size = 64;
    while (size < count * 2)
        size *= 2;
    return size;
}

} // namespace

void LumpIndex::reset(std::size_t count) {
    nodes_.clear();
    nodes_.reserve(count);
    slots_ = ZeroedArray<std::uint32_t>(table_size_for(count));
    keys_ = std::make_unique_for_overwrite<std::uint64_t[]>(slots_.size());
    // Indexing writes a node for every entry, and a slot and key for every name, spread
    // over the tables: every page of the three.
    map_pages_for_writing(nodes_.data(), count * sizeof(LumpNode));
    map_pages_for_writing(&slots_[0], slots_.size() * sizeof(std::uint32_t));
    map_pages_for_writing(keys_.get(), slots_.size() * sizeof(std::uint64_t));
    shift_ = shift_for(slots_.size());
}

void LumpIndex::index_lump(std::int32_t index, const DirectoryEntry& entry) {
    if ((nodes_.size() + 1) * 2 > slots_.size())
        grow();
    LumpNode& node = nodes_.emplace_back();
    node.name = entry.name;
    node.directory_index = index;

    const std::uint64_t key = lump_name_key(entry.name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slot_of(key, shift_);; slot = (slot + 1) & mask) {
        if (slots_[slot] == 0) {
            slots_[slot] = static_cast<std::uint32_t>(nodes_.size());
            keys_[slot] = key;
            return;
        }
        if (keys_[slot] == key)
            return; // an earlier entry of a matching name keeps the slot
    }
}

void LumpIndex::index_directory(std::span<const DirectoryEntry> entries) {
    reset(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        index_lump(static_cast<std::int32_t>(i), entries[i]);
}

LumpNode* LumpIndex::find(const LumpName& name) {
    if (nodes_.empty())
        return nullptr;
    const std::uint64_t key = lump_name_key(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slot_of(key, shift_); slots_[slot] != 0; slot = (slot + 1) & mask) {
        if (keys_[slot] == key)
            return &nodes_[slots_[slot] - 1];
    }
    return nullptr;
}

void LumpIndex::grow() {
    const std::size_t size = table_size_for(nodes_.size() + 1) * 2;
    const ZeroedArray<std::uint32_t> old_slots =
        std::exchange(slots_, ZeroedArray<std::uint32_t>(size));
    const std::unique_ptr<std::uint64_t[]> old_keys =
        std::exchange(keys_, std::make_unique_for_overwrite<std::uint64_t[]>(size));
    shift_ = shift_for(size);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < old_slots.size(); ++i) {
        if (old_slots[i] == 0)
            continue;
        std::size_t slot = slot_of(old_keys[i], shift_);
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = old_slots[i];
        keys_[slot] = old_keys[i];
    }
}

} // namespace zov
