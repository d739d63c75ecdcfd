// Fuzzes the composition of texture pictures (zov_tdt picture's drawing) on a
// fuzzer-made IWAD: TEXTURE1's definitions are composed as the picture command does,
// its patches decoded once for the whole input. Composing must stay within its bounds
// (libFuzzer's timeout and memory limit catch it when not) and cover a pixel only with
// a patch pixel.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "base/fatal_error.h"
#include "base/warning_sink.h"
#include "texture/patch_mask.h"
#include "texture/patch_table.h"
#include "texture/texture_definitions.h"
#include "texture/texture_picture.h"
#include "wad/directory.h"
#include "wad/wad_file.h"

namespace {

class NoWarnings final : public zov::WarningSink {
  public:
    void warning(std::string_view) override {}
};

const std::filesystem::path wad_path = [] {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    return base / ("zov_fuzz_picture_" + std::to_string(getpid()) + ".wad");
}();

void remove_wad() {
    std::error_code ignored;
    std::filesystem::remove(wad_path, ignored);
}

// Composes every definition of the WAD's TEXTURE1.
void compose_all() {
    zov::WadFile file(wad_path.string());
    zov::LumpIndex index;
    zov::Directory directory = zov::load_directory(file, index);
    NoWarnings warnings;
    zov::MaskArena masks;
    const zov::PatchWad own{&file, &directory.entries, &index};
    const std::vector<zov::LumpName> patch_names =
        zov::build_patch_masks(own, nullptr, {}, masks, warnings).names;
    const zov::LumpNode* texture1 = zov::find_texture1(index, directory.entries);
    if (texture1 == nullptr)
        return;
    const zov::DirectoryEntry texture1_entry =
        directory.entries[static_cast<std::size_t>(texture1->directory_index)];
    const zov::ByteReader read =
        file.read_at(texture1_entry.offset, texture1_entry.size, zov::Reading::exact);
    // Kept apart: the patches' reads reuse the file's window.
    std::vector<std::uint8_t> lump(read.size());
    for (std::size_t i = 0; i < lump.size(); ++i)
        lump[i] = *read.u8(static_cast<std::int64_t>(i));
    const zov::ByteReader texture_lump{std::span<const std::uint8_t>(lump)};
    auto entry_of = [&](const zov::LumpNode& patch) -> const zov::DirectoryEntry& {
        return directory.entries[static_cast<std::size_t>(patch.directory_index)];
    };
    zov::PatchDrawings drawings(
        [&](const zov::LumpNode& patch) {
            return zov::PatchPlace{&file, entry_of(patch).offset, entry_of(patch).size};
        },
        [&](const zov::LumpNode& patch) {
            return file.read_at(entry_of(patch).offset, entry_of(patch).size);
        });
    const zov::PatchIndexes patches{nullptr, &index, {}};
    // Each definition is drawn once, as an offset table may name one many times and it
    // draws the same each time, and only up to a budget of pixels an input: a handful of
    // large textures drawn under the sanitizers outlast the timeout by their size alone,
    // which is not what the timeout is there to find.
    std::unordered_set<std::int32_t> drawn;
    std::int64_t pixels_left = std::int64_t{32} << 20;
    const std::int32_t listed = zov::listed_definitions(texture_lump);
    for (std::int32_t k = 0; k < listed; ++k) {
        const std::int32_t offset = zov::definition_offset(texture_lump, k);
        if (!drawn.insert(offset).second)
            continue;
        const auto definition = zov::read_texture_definition(texture_lump, offset);
        if (!definition || !definition->placements)
            continue;
        const std::int64_t size = std::int64_t{std::max<std::int16_t>(definition->width, 0)} *
                                  std::max<std::int16_t>(definition->height, 0);
        if (size > pixels_left)
            continue;
        pixels_left -= size;
        const zov::ComposedTexture composed = zov::compose_texture(
            patches, definition->width, definition->height, definition->patch_count,
            *definition->placements, patch_names, drawings);
        if (!composed.picture)
            continue;
        const zov::TexturePicture& picture = *composed.picture;
        const auto pixels =
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
        if (picture.indices.size() != pixels || picture.covered.size() != pixels)
            std::abort();
        for (std::size_t p = 0; p < pixels; ++p) {
            if (picture.covered[p] > 1 || (picture.covered[p] == 0 && picture.indices[p] != 0))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] { return std::atexit(remove_wad) == 0; }();
    static_cast<void>(ready);
    std::FILE* out = std::fopen(wad_path.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    try {
        compose_all();
    } catch (const zov::FatalError&) {
        // A WAD the run refuses (not a WAD, a negative size): a line, not a fault.
    }
    return 0;
}
