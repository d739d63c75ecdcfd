// Micro-benchmarks of the program's inner work: decoding patch pictures into opacity
// masks, composing textures from their placements, and finding lumps by name (the
// flat hash index beside the classic 32-bucket chained index, as a baseline).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "texture/opacity_mask.h"
#include "texture/texture_analysis.h"
#include "wad/directory.h"
#include "wad/lump_index.h"
#include "wad_builder.h"

namespace {

using zov::ByteReader;
using zov::DirectoryEntry;
using zov::LumpName;
using zov::test::Bytes;

// ---- Decoding patches -------------------------------------------------------

void decode(benchmark::State& state, const Bytes& picture) {
    // The width and height come from the Args pair and go to the decoder beside the picture bytes.
    const auto width = static_cast<std::int16_t>(state.range(0));
    const auto height = static_cast<std::int16_t>(state.range(1));
    const ByteReader reader(picture);
    // As in a run: the scratch reused, the masks kept in an arena (made anew now and
    // then, so that it does not grow without end).
    zov::PictureScratch scratch;
    auto masks = std::make_unique<zov::MaskArena>();
    int decoded = 0;
    for (auto _ : state) {
        // Every 1024th iteration swaps in an empty arena, freeing the old one with its masks.
        if (++decoded % 1024 == 0)
            masks = std::make_unique<zov::MaskArena>();
        // Each iteration gets a fresh damage record.
        zov::PictureDamage damage;
        const zov::PatchMask* mask =
            zov::build_opacity_mask(width, height, reader, damage, scratch, *masks);
        benchmark::DoNotOptimize(mask);
    }
    // Throughput counts the whole picture once per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.size()));
}

void BM_DecodeSolidPatch(benchmark::State& state) {
    decode(state, zov::bench::solid_picture(static_cast<int>(state.range(0)),
                                            static_cast<int>(state.range(1))));
}
// Each Args pair is (width, height).
BENCHMARK(BM_DecodeSolidPatch)->Args({64, 128})->Args({128, 128})->Args({256, 256});

void BM_DecodeSeeThroughPatch(benchmark::State& state) {
    decode(state, zov::bench::grate_picture(static_cast<int>(state.range(0)),
                                            static_cast<int>(state.range(1))));
}
BENCHMARK(BM_DecodeSeeThroughPatch)->Args({64, 128})->Args({128, 128})->Args({256, 256});

// ---- Composing textures -----------------------------------------------------

// An IWAD index holding a few patches with their decoded fields, as the patch step
// leaves them, and the patch-name table that lists them.
struct PatchSet {
    zov::LumpIndex iwad;
    std::vector<LumpName> names;
    std::vector<std::shared_ptr<const zov::PatchMask>> masks;

    PatchSet() {
        struct Patch {
            const char* name;
            int width, height;
            bool see_through;
        };
        const std::vector<Patch> patches{{"WALL64", 64, 128, false},   {"GRATE64", 64, 128, true},
                                         {"WALL128", 128, 128, false}, {"GRATE128", 128, 128, true},
                                         {"WALL256", 256, 128, false}, {"SWITCH", 32, 32, true},
                                         {"BIG256", 256, 256, false}};
        // reset is sized to the patch count before any index_lump. Patch i gets directory index i,
        // so the enum below must follow the order of this list.
        iwad.reset(patches.size());
        for (std::size_t i = 0; i < patches.size(); ++i) {
            names.push_back(zov::make_lump_name(patches[i].name));
            // Offset and size are zero because no lump bytes are read; the decoded fields are
            // filled in below.
            iwad.index_lump(static_cast<std::int32_t>(i), DirectoryEntry{0, 0, names[i]});
        }
        for (const Patch& patch : patches) {
            const Bytes picture = patch.see_through
                                      ? zov::bench::grate_picture(patch.width, patch.height)
                                      : zov::bench::solid_picture(patch.width, patch.height);
            // Each name was just indexed, and the node is used without a null check.
            zov::LumpNode* node = iwad.find(zov::make_lump_name(patch.name));
            zov::PictureDamage damage;
            node->patch.width = static_cast<std::int16_t>(patch.width);
            node->patch.height = static_cast<std::int16_t>(patch.height);
            masks.push_back(zov::build_opacity_mask(node->patch.width, node->patch.height,
                                                    ByteReader(picture), damage));
            // masks owns each mask and the node keeps only a raw pointer, valid while this
            // PatchSet lives.
            node->patch.mask = masks.back().get();
        }
    }
};

// Patch numbers in PatchSet's table.
enum : std::int16_t { wall64, grate64, wall128, grate128, wall256, switch32, big256 };

struct TextureCase {
    int width, height;
    std::vector<zov::test::Placement> placements;
};

void compose(benchmark::State& state, const TextureCase& texture) {
    // Built on the first compose call, before its timed loop, and shared by every compose case.
    static PatchSet patches;
    Bytes placements;
    // Each placement is five int16 values, 10 bytes: x, y and patch number, then 1 and 0 in the
    // last two fields.
    for (const auto& p : texture.placements) {
        zov::test::put_i16(placements, p.x);
        zov::test::put_i16(placements, p.y);
        zov::test::put_i16(placements, p.patch);
        zov::test::put_i16(placements, 1);
        zov::test::put_i16(placements, 0);
    }
    const ByteReader reader(placements);
    const auto count = static_cast<std::int16_t>(texture.placements.size());
    for (auto _ : state) {
        // The nullptr first member means no PWAD index, so patches are found in the IWAD's alone.
        auto result =
            zov::analyze_texture(zov::PatchIndexes{nullptr, &patches.iwad, {}}, texture.width,
                                 texture.height, count, reader, patches.names);
        benchmark::DoNotOptimize(result);
    }
}

// The common case: one opaque patch at the origin, which takes the shortcut.
BENCHMARK_CAPTURE(compose, one_opaque_at_origin, TextureCase{64, 128, {{0, 0, wall64}}});
BENCHMARK_CAPTURE(compose, one_see_through_at_origin, TextureCase{128, 128, {{0, 0, grate128}}});
BENCHMARK_CAPTURE(compose, two_opaque_side_by_side,
                  TextureCase{128, 128, {{0, 0, wall64}, {64, 0, wall64}}});
BENCHMARK_CAPTURE(compose, two_overlapping_see_through,
                  TextureCase{128, 128, {{0, 0, grate128}, {32, 0, grate64}}});
BENCHMARK_CAPTURE(compose, three_with_switch,
                  TextureCase{256, 128, {{0, 0, wall128}, {128, 0, wall128}, {48, 64, switch32}}});
BENCHMARK_CAPTURE(
    compose, four_mixed,
    TextureCase{256, 128, {{0, 0, wall64}, {64, 0, grate64}, {96, 0, grate128}, {192, 0, wall64}}});
// The grate64 at x -32 hangs half off the left edge. The one at x 224 reaches 224 + 64 = 288,
// which is 32 columns past the right edge.
BENCHMARK_CAPTURE(
    compose, four_stacked_256x256,
    TextureCase{
        256, 256, {{0, 0, wall256}, {0, 128, wall256}, {-32, 0, grate64}, {224, 128, grate64}}});
// Eight 256 × 256 tiles cover the 1024 × 512 texture exactly, four to a row.
BENCHMARK_CAPTURE(compose, eight_tiles_1024x512,
                  TextureCase{1024,
                              512,
                              {{0, 0, big256},
                               {256, 0, big256},
                               {512, 0, big256},
                               {768, 0, big256},
                               {0, 256, big256},
                               {256, 256, big256},
                               {512, 256, big256},
                               {768, 256, big256}}});

// ---- Lookups ----------------------------------------------------------------

// A name of a prefix and a number, as "P0000042" or "MAP07".
std::string numbered(const char* prefix, int number, int digits = 7) {
    char text[16];
    // digits is a least width: numbered("DS", 100042, 6) gives DS100042.
    std::snprintf(text, sizeof text, "%s%0*d", prefix, digits, number);
    return text;
}

// A megawad-like directory of 40,000 entries: map lumps repeated per map, markers,
// 10,000 patches, 4,000 flats, sounds and sprites.
std::vector<DirectoryEntry> megawad_directory() {
    std::vector<DirectoryEntry> entries;
    auto add = [&](const std::string& name) {
        entries.push_back(DirectoryEntry{0, 0, zov::make_lump_name(name)});
    };
    for (const char* name : {"PLAYPAL", "C_START", "COLORMAP", "C_END", "ENDOOM"})
        add(name);
    for (int map = 1; map <= 32; ++map) {
        // Map lumps repeat 32 times, so each of those names has one entry per map.
        add(numbered("MAP", map, 2));
        for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS",
                                 "NODES", "SECTORS", "REJECT", "BLOCKMAP"})
            add(lump);
    }
    for (const char* name : {"TEXTURE1", "PNAMES", "P_START"})
        add(name);
    for (int i = 0; i < 10000; ++i)
        add(numbered("P", i));
    add("P_END");
    add("F_START");
    for (int i = 0; i < 4000; ++i)
        add(numbered("F", i));
    add("F_END");
    for (int i = 0; i < 4000; ++i)
        add(numbered("DS", 100000 + i, 6));
    // Before this loop there are 18,363 entries: 5, then 352 map lumps, 3, 10,000 patches, 2,
    // 4,000 flats, 1 and 4,000 sounds. So 21,637 sprite names fill the directory to 40,000.
    for (int i = 0; entries.size() < 40000; ++i)
        add(numbered("S", i));
    return entries;
}

const std::vector<DirectoryEntry>& directory() {
    // Built once on the first call. Every index and query list below reads this one copy.
    static const std::vector<DirectoryEntry> entries = megawad_directory();
    return entries;
}

// What the patch step and the texture analysis ask for: every patch name in table
// order, in lower case for half of them (lookups ignore case).
const std::vector<LumpName>& patch_queries() {
    static const std::vector<LumpName> queries = [] {
        std::vector<LumpName> names;
        for (const DirectoryEntry& entry : directory()) {
            // Requiring a digit second keeps out PLAYPAL, PNAMES and the P_ markers, leaving the
            // 10,000 patches.
            if (entry.name[0] == 'P' && entry.name[1] >= '0' && entry.name[1] <= '9') {
                LumpName name = entry.name;
                // Checked before the push, so the 2nd, 4th and every other even-numbered name is
                // lowered: 5,000 of them.
                if (names.size() % 2 == 1)
                    name[0] = 'p';
                names.push_back(name);
            }
        }
        return names;
    }();
    return queries;
}

// Names that the directory does not hold.
const std::vector<LumpName>& missing_queries() {
    static const std::vector<LumpName> queries = [] {
        std::vector<LumpName> names;
        for (int i = 0; i < 1000; ++i)
            names.push_back(zov::make_lump_name(numbered("Q", 1000000 + i)));
        return names;
    }();
    return queries;
}

// The classic index: 32 buckets chosen by the sum of the name's bytes, each a chain
// in directory order; a lookup walks one chain and the first match wins.
class ChainedIndex {
  public:
    void build(const std::vector<DirectoryEntry>& entries) {
        // Cleared so that build can be called again on one index.
        heads_.fill(nullptr);
        nodes_.clear();
        // The reserve is needed because heads_ and next hold pointers into nodes_, which a
        // reallocation during push_back would leave dangling.
        nodes_.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            nodes_.push_back(Node{entries[i].name, static_cast<std::int32_t>(i), nullptr});
            Node* node = &nodes_.back();
            // Insertion walks to the end of the chain, keeping directory order.
            Node** link = &heads_[bucket(node->name)];
            // Walking to each chain's end makes the build cost grow with the square of the chain
            // lengths.
            while (*link != nullptr)
                link = &(*link)->next;
            *link = node;
        }
    }

    std::int32_t find(const LumpName& name) const {
        for (const Node* node = heads_[bucket(name)]; node != nullptr; node = node->next) {
            // lump_names_match decides the match, while the bucket is chosen from the raw bytes.
            if (zov::lump_names_match(node->name, name))
                return node->directory_index;
        }
        return -1;
    }

  private:
    struct Node {
        LumpName name;
        std::int32_t directory_index;
        Node* next;
    };

    static std::size_t bucket(const LumpName& name) {
        unsigned sum = 0;
        for (std::uint8_t byte : name)
            sum += byte;
        // A letter's two cases differ by 32, so a case change leaves the sum modulo 32 unchanged.
        // For example, 'p' (112) and 'P' (80) put P0000001 and p0000001 in the same bucket.
        return sum % 32;
    }

    std::array<Node*, 32> heads_{};
    std::vector<Node> nodes_;
};

zov::LumpIndex flat_index() {
    zov::LumpIndex index;
    // reset is sized to all 40,000 entries before any is indexed, and index_lump receives each
    // entry's directory position.
    index.reset(directory().size());
    for (std::size_t i = 0; i < directory().size(); ++i)
        index.index_lump(static_cast<std::int32_t>(i), directory()[i]);
    return index;
}

void BM_FlatIndexBuild(benchmark::State& state) {
    for (auto _ : state) {
        zov::LumpIndex index = flat_index();
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(directory().size()));
}
BENCHMARK(BM_FlatIndexBuild)->Unit(benchmark::kMillisecond);

void BM_ChainedIndexBuild(benchmark::State& state) {
    for (auto _ : state) {
        ChainedIndex index;
        index.build(directory());
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(directory().size()));
}
BENCHMARK(BM_ChainedIndexBuild)->Unit(benchmark::kMillisecond);

// The auto& parameter makes this a template, so the flat and chained indexes share the loop. Each
// result goes to DoNotOptimize so that the lookup is kept.
void find_all(benchmark::State& state, auto& index, const std::vector<LumpName>& queries) {
    for (auto _ : state) {
        for (const LumpName& name : queries)
            benchmark::DoNotOptimize(index.find(name));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}

void BM_FlatIndexFindPatches(benchmark::State& state) {
    zov::LumpIndex index = flat_index();
    find_all(state, index, patch_queries());
}
BENCHMARK(BM_FlatIndexFindPatches);

void BM_ChainedIndexFindPatches(benchmark::State& state) {
    ChainedIndex index;
    index.build(directory());
    find_all(state, index, patch_queries());
}
BENCHMARK(BM_ChainedIndexFindPatches);

void BM_FlatIndexFindMissing(benchmark::State& state) {
    zov::LumpIndex index = flat_index();
    find_all(state, index, missing_queries());
}
BENCHMARK(BM_FlatIndexFindMissing);

void BM_ChainedIndexFindMissing(benchmark::State& state) {
    ChainedIndex index;
    index.build(directory());
    find_all(state, index, missing_queries());
}
BENCHMARK(BM_ChainedIndexFindMissing);

// Patch lookups of the PWAD pass: the PWAD's index of 1,500 entries first (every
// 10th patch replaced), then the IWAD's 40,000.
void BM_FindPatchNodePwadThenIwad(benchmark::State& state) {
    zov::LumpIndex iwad = flat_index();
    zov::LumpIndex pwad;
    const zov::PatchIndexes patches{&pwad, &iwad, {}};
    const std::vector<LumpName>& queries = patch_queries();
    // queries.size() / 10 gives 1,000 entries: queries 0, 10, ..., 9,990 at directory indexes 0 to
    // 999. Those positions are even, so those names are upper case.
    pwad.reset(queries.size() / 10);
    for (std::size_t i = 0; i < queries.size(); i += 10)
        pwad.index_lump(static_cast<std::int32_t>(i / 10), DirectoryEntry{0, 0, queries[i]});
    for (auto _ : state) {
        for (const LumpName& name : queries)
            benchmark::DoNotOptimize(patches.find(name));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(BM_FindPatchNodePwadThenIwad);

// The linear marker search of the list step over the whole directory.
void BM_FindLumpMarkers(benchmark::State& state) {
    // C_START and C_END sit at positions 1 and 3, and F_START at 10,361 of the 40,000.
    const zov::Directory dir{directory()};
    for (auto _ : state) {
        for (const char* marker : {"F_START", "C_START", "C_END"})
            benchmark::DoNotOptimize(dir.find_lump(marker));
    }
}
BENCHMARK(BM_FindLumpMarkers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
