#include "zov_pre/texture_pass.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/fatal_error.h"
#include "tdt/tdt_writers.h"
#include "texture/texture_analysis.h"
#include "texture/texture_definitions.h"

namespace zov {

namespace {

bool is_texture_wad(const RunState& state, WadKind kind) {
    return kind == WadKind::pwad || !state.wads.pwad_in_use;
}

// "texture 5 (BIGDOOR1)": the number always, since a damaged name may read as nothing.
std::string texture_label(std::int32_t k, const LumpName& name) {
    return "texture " + std::to_string(k) + " (" + printable_lump_name(name) + ")";
}

// "TEXTURE1 of PATH", "TEXTURE1 in PATH": how the texture lump is named in warnings.
std::string texture1_of(const WadFile& wad, const char* preposition = " of ") {
    return texture1_lump_name + (preposition + wad.path());
}

// Analyses already made in this TEXTURE1, by definition offset: an offset table may name
// one definition many times, and its analysis is the same each time. Only offsets that
// the table names more than once are kept, column maps up to a fixed number of bytes.
class AnalysisCache {
  public:
    // offsets: the lump's offset table.
    explicit AnalysisCache(std::vector<std::int32_t> offsets) : repeated_(std::move(offsets)) {
        // A table that lists its definitions in ascending order, as most do, names none
        // twice: nothing to sort (12,500 offsets: 4 million instructions).
        if (std::adjacent_find(repeated_.begin(), repeated_.end(), std::greater_equal<>()) ==
            repeated_.end()) {
            repeated_.clear();
            return;
        }
        std::sort(repeated_.begin(), repeated_.end());
        std::size_t kept = 0;
        for (std::size_t i = 1; i < repeated_.size(); ++i) {
            if (repeated_[i] == repeated_[i - 1] &&
                (kept == 0 || repeated_[kept - 1] != repeated_[i]))
                repeated_[kept++] = repeated_[i];
        }
        repeated_.resize(kept);
    }
    const TextureAnalysis* find(std::int32_t offset) const {
        if (results_.empty())
            return nullptr;
        const auto found = results_.find(offset);
        return found == results_.end() ? nullptr : &found->second;
    }
    void keep(std::int32_t offset, const TextureAnalysis& analysis) {
        if (!std::binary_search(repeated_.begin(), repeated_.end(), offset) ||
            kept_bytes_ + analysis.column_map.size() > byte_limit)
            return;
        kept_bytes_ += analysis.column_map.size();
        results_.emplace(offset, analysis);
    }

  private:
    static constexpr std::size_t byte_limit = 16 << 20;
    std::vector<std::int32_t> repeated_; // sorted
    std::unordered_map<std::int32_t, TextureAnalysis> results_;
    std::size_t kept_bytes_ = 0;
};

// What the texture loop reuses from one definition to the next.
struct TextureWork {
    AnalysisCache cache;
    PatchIndexes patches; // with the patch-name table's names looked up ahead
    TextureScratch scratch;
    TextureAnalysis analysis;
};

const TextureAnalysis& analyze_once(std::int32_t offset, std::int16_t width, std::int16_t height,
                                    std::int16_t patch_count, const ByteReader& placements,
                                    std::span<const LumpName> patch_names, TextureWork& work) {
    if (const TextureAnalysis* known = work.cache.find(offset))
        return *known;
    analyze_texture(work.patches, width, height, patch_count, placements, patch_names, work.scratch,
                    work.analysis);
    work.cache.keep(offset, work.analysis);
    return work.analysis;
}

// Analyses and writes the definition at offset. Returns whether a record was written.
bool write_definition(RunState& state, const WadFile& wad, const ByteReader& lump, std::int32_t k,
                      std::int32_t offset, std::span<const LumpName> patch_names,
                      TextureWork& work) {
    const std::optional<TextureDefinition> definition = read_texture_definition(lump, offset);
    if (!definition) {
        state.console.warning("texture " + std::to_string(k) + " of " + texture1_of(wad, " in ") +
                              " lies outside the lump; it is dropped");
        return false;
    }
    const auto& [name, width, height, patch_count, placements] = *definition;
    if (is_special_texture_name(name))
        return write_texture_record(state.output(), name, width, height, 1, 0, {});

    // The placements are checked before they are read, but after the sizes, whose
    // checks end the run whatever the placements hold.
    require_texture_allocatable(width, height);
    if (!placements) {
        state.console.warning(texture_label(k, name) + " of " + texture1_of(wad, " in ") +
                              " has patch placements past the end of the lump; it is dropped");
        return false;
    }
    const TextureAnalysis& analysis =
        analyze_once(offset, width, height, patch_count, *placements, patch_names, work);
    if (analysis.patch_count == 0) {
        report_missing_patch(state.console, name, analysis.missing_patch_index, patch_names);
        return false;
    }
    return write_texture_record(state.output(), name, width, height, analysis.patch_count,
                                analysis.transparent, analysis.column_map);
}

void write_texture_section(RunState& state, WadFile& wad, const Directory& directory,
                           const LumpNode& node, const PatchTable& patch_table) {
    const std::span<const LumpName> patch_names = patch_table.names;
    const DirectoryEntry& entry = directory.entries[static_cast<std::size_t>(node.directory_index)];
    require_allocatable(entry.size);
    const ByteReader lump =
        wad.read_lump(entry, node.directory_index, state.console, Reading::exact);
    const auto count = lump.i32(0);
    if (!count) {
        state.console.warning(texture1_of(wad) +
                              " is too short to hold its count; it defines no textures");
    }
    const std::int64_t count_position = state.tdt.position();
    write_texture_count(state.output(), count.value_or(0));
    if (count.value_or(0) <= 0)
        return;

    const std::int32_t listed = listed_definitions(lump);
    if (listed < *count)
        state.console.warning(texture1_of(wad) + " says " + std::to_string(*count) +
                              " textures but holds offsets for " + std::to_string(listed) +
                              "; the rest are dropped");
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(listed));
    for (std::int32_t k = 0; k < listed; ++k)
        offsets[static_cast<std::size_t>(k)] = definition_offset(lump, k);
    // The patch step found each name of the table as a placement finds it.
    PatchIndexes patches = state.wads.patch_indexes();
    patches.listed = patch_table.nodes;
    TextureWork work{AnalysisCache(offsets), patches, {}, {}};
    std::int32_t written = 0;
    for (std::int32_t k = 0; k < listed; ++k) {
        if (write_definition(state, wad, lump, k, offsets[static_cast<std::size_t>(k)], patch_names,
                             work))
            ++written;
    }
    // The count tells a reader where the section ends: it counts the records written.
    state.tdt.patch_i32(count_position, written);
}

// What a pass that ends for want of TEXTURE1 leaves out of the TDT file, said after its
// error line: a PWAD of maps alone is a common mistake with a simple cure.
void say_what_the_early_end_loses(RunState& state, WadKind kind, const WadFile& wad) {
    const std::string lists = "none of the flats, 64K lumps and colormaps of " + wad.path();
    if (kind == WadKind::pwad)
        state.console.warning("so the TDT file has no texture section and " + lists +
                              "; for a PWAD of maps alone, leave PWAD_FILE out");
    else if (state.wads.pwad_in_use)
        state.console.warning("so the TDT file has " + lists);
    else
        state.console.warning("so the TDT file has no texture section and " + lists);
}

// Only TEXTURE1 makes the texture section: a texture WAD whose TEXTURE2 defines
// textures is told that they are not in it.
void warn_of_unread_texture2(RunState& state, WadKind kind, WadFile& wad,
                             const Directory& directory) {
    const LumpNode* node = state.wads.index(kind).find(make_lump_name(texture2_lump_name));
    if (node == nullptr)
        return;
    const DirectoryEntry& entry =
        directory.entries[static_cast<std::size_t>(node->directory_index)];
    if (entry.size < 4)
        return;
    // Bytes past the end of the file count as no count at all.
    const std::optional<std::int32_t> count = wad.read_at(entry.offset, 4, Reading::exact).i32(0);
    if (!count || *count <= 0)
        return;
    state.console.warning(std::string(texture2_lump_name) + " of " + wad.path() +
                          " is not read (it defines " + std::to_string(*count) +
                          (*count == 1 ? " texture)" : " textures)"));
}

} // namespace

bool process_textures(RunState& state, WadKind kind, WadFile& wad, const Directory& directory,
                      const PatchTable& patches) {
    const LumpNode* node = find_texture1_or_say_so(state.wads, kind, wad, directory, state.console);
    if (node == nullptr)
        say_what_the_early_end_loses(state, kind, wad);
    else if (is_texture_wad(state, kind))
        write_texture_section(state, wad, directory, *node, patches);
    if (is_texture_wad(state, kind))
        warn_of_unread_texture2(state, kind, wad, directory);
    return node != nullptr;
}

} // namespace zov
