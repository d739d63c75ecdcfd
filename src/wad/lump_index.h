// The lump index of one WAD: a node for every directory entry, found by name with
// lump_names_match semantics, always the earliest entry that matches.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/zeroed_array.h"
#include "wad/directory_entry.h"
#include "wad/lump_node.h"

namespace zov {

class LumpIndex {
  public:
    // Empties the index and prepares it for count entries.
    void reset(std::size_t count);

    // Adds the node of directory entry index; a name that matches an earlier node's
    // stays with that earlier node.
    void index_lump(std::int32_t index, const DirectoryEntry& entry);

    // reset, then index_lump for each of entries in order: a whole directory in one
    // call, with the adding inlined into its loop.
    void index_directory(std::span<const DirectoryEntry> entries);

    // The node of the earliest entry whose name matches, or nullptr.
    LumpNode* find(const LumpName& name);

    std::size_t size() const { return nodes_.size(); }

  private:
    void grow();

    std::vector<LumpNode> nodes_;
    // Open addressing: for each slot the node number + 1, or 0 when empty, and the key
    // of its name, read only where the slot is taken (so never zeroed).
    ZeroedArray<std::uint32_t> slots_;
    std::unique_ptr<std::uint64_t[]> keys_;
    int shift_ = 64; // 64 - log2(slots_.size())
};

// Where a patch name is looked up: in the PWAD's index first, when one is in use, then
// in the IWAD's.
struct PatchIndexes {
    LumpIndex* pwad = nullptr; // nullptr when no PWAD is in use
    LumpIndex* iwad = nullptr;

    // What find() gives for each name of the patch-name table, in table order, when the
    // caller has looked them all up ahead: a texture pass then finds each name once
    // rather than at every placement. Empty otherwise.
    std::span<LumpNode* const> listed;

    // The node of the patch the name resolves to, or nullptr.
    LumpNode* find(const LumpName& name) const {
        if (pwad != nullptr) {
            if (LumpNode* node = pwad->find(name))
                return node;
        }
        return iwad->find(name);
    }

    // find(name) for name, entry patch_index of the patch-name table.
    LumpNode* find_listed(std::size_t patch_index, const LumpName& name) const {
        return patch_index < listed.size() ? listed[patch_index] : find(name);
    }
};

} // namespace zov
