// Crafted WADs of at most 1 MB that claim huge sizes and counts, or whose pictures
// point every column at the same bytes: each run ends with status 0 or 1 and says
// what is wrong, within 256 MiB of address space.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

constexpr unsigned long long memory_limit = 256ull << 20;
constexpr std::size_t max_wad_size = 1 << 20;

// Only a guard against hangs, never a speed check: a run that spins for ten minutes
// of CPU time is killed (the limit is inherited by the program, whose count starts at 0).
class HangGuard {
  public:
    HangGuard() {
        getrlimit(RLIMIT_CPU, &saved_);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const rlim_t limit =
            static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 600;
        const rlimit guard{limit, saved_.rlim_max};
        setrlimit(RLIMIT_CPU, &guard);
    }
    ~HangGuard() { setrlimit(RLIMIT_CPU, &saved_); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

  private:
    rlimit saved_{};
};

// The lines that begin with "==": the program's own messages, without the listing.
std::string messages(const std::string& out) {
    std::string kept;
    std::size_t start = 0;
    while (start < out.size()) {
        auto end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end + 1;
        if (out.compare(start, 2, "==") == 0)
            kept += out.substr(start, end - start);
        start = end;
    }
    return kept;
}

// The address-space limit can't be used under AddressSanitizer, which reserves far
// more address space than it uses.
class ResourceBounds : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef ZOV_SANITIZED
        GTEST_SKIP() << "address-space limits don't work under AddressSanitizer";
#endif
    }
};

// Runs the program with -p on iwad (and pwad when given) under the memory limit.
ProgramResult run_bounded(const Bytes& iwad, const std::optional<Bytes>& pwad = std::nullopt) {
    EXPECT_LE(iwad.size(), max_wad_size);
    TempDir dir;
    write_file(dir / "iwad.wad", iwad);
    std::string configuration = "IWAD_FILE=iwad.wad\nTDT_FILE=out.tdt\n";
    if (pwad) {
        EXPECT_LE(pwad->size(), max_wad_size);
        write_file(dir / "pwad.wad", *pwad);
        configuration += "PWAD_FILE=pwad.wad\n";
    }
    write_text(dir / "zov.ini", configuration);
    HangGuard guard;
    ProgramResult result = run_program_in(dir.path(), {"-p"}, {.address_space = memory_limit});
    EXPECT_TRUE(result.status == 0 || result.status == 1) << "status " << result.status << "\n"
                                                          << messages(result.out);
    return result;
}

std::string last_line(const std::string& out) {
    const auto end = out.size() > 0 && out.back() == '\n' ? out.size() - 1 : out.size();
    const auto start = out.rfind('\n', end == 0 ? 0 : end - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end - (start == std::string::npos ? 0 : start + 1));
}

bool has_line_with(const std::string& out, const std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start < out.size()) {
        auto end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        bool all = true;
        for (const std::string& part : parts)
            all = all && line.find(part) != std::string::npos;
        if (all)
            return true;
        start = end + 1;
    }
    return false;
}

// A picture header claiming width × height with one column offset per listed column,
// every offset pointing at the same byte, followed by chain.
Bytes picture_with_shared_columns(std::int16_t width, std::int16_t height, int columns,
                                  const Bytes& chain) {
    Bytes out;
    put_i16(out, width);
    put_i16(out, height);
    put_i16(out, 0);
    put_i16(out, 0);
    const std::int32_t chain_at = 8 + 4 * columns;
    for (int c = 0; c < columns; ++c)
        put_i32(out, chain_at);
    out.insert(out.end(), chain.begin(), chain.end());
    return out;
}

// Posts of one row each, back to back, with no end byte: the chain runs to the end.
Bytes endless_posts(std::size_t bytes) {
    Bytes chain;
    while (chain.size() + 5 <= bytes)
        chain.insert(chain.end(), {static_cast<std::uint8_t>(chain.size() / 5 % 255), 1, 0, 0, 0});
    return chain;
}

// Top 0, length, a pad byte, the pixels, a pad byte and the end byte.
Bytes one_post_column(std::uint8_t length) {
    Bytes chain(length + 5u, 0);
    chain[1] = length;
    chain.back() = 0xFF;
    return chain;
}

WadBuilder textures_over(const std::vector<std::string>& patch_names,
                         const std::vector<TextureDefinition>& textures) {
    WadBuilder wad;
    wad.add("PNAMES", make_pnames(patch_names)).add("TEXTURE1", make_texture1(textures));
    return wad;
}

TEST_F(ResourceBounds, HugeTexturesAreAnalysed) {
    // A see-through and an opaque patch, placed so that the texture is fully analysed.
    const Bytes small = make_picture(8, 8, std::vector<Column>(8, Column{{0, 4}}));
    const Bytes opaque = make_solid_picture(8, 8);
    const TextureDefinition huge{"HUGE", 32767, 32767, {{0, 0, 0}, {4, 4, 1}, {32760, 32760, 0}}};
    const Bytes wad = textures_over({"SMALL", "OPAQUE"}, {huge})
                          .add("SMALL", small)
                          .add("OPAQUE", opaque)
                          .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"HUGE", "32767\t32767\t   3\t   1"}))
        << messages(result.out);
}

TEST_F(ResourceBounds, AThousandHugeTextures) {
    const Bytes small = make_picture(8, 8, std::vector<Column>(8, Column{{0, 4}}));
    std::vector<TextureDefinition> textures;
    for (int k = 0; k < 1000; ++k)
        textures.push_back({"HUGE" + std::to_string(k), 32767, 32767, {{0, 0, 0}, {2, 2, 0}}});
    const Bytes wad = textures_over({"SMALL"}, textures).add("SMALL", small).build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"HUGE999", "32767\t32767\t   2\t   1"}));
}

// A TEXTURE1 of copies textures whose offsets all name one definition.
Bytes texture1_of_copies(const TextureDefinition& texture, int copies) {
    const Bytes one = make_texture1({texture});
    Bytes texture1;
    put_i32(texture1, copies);
    for (int k = 0; k < copies; ++k)
        put_i32(texture1, 4 + 4 * copies);
    texture1.insert(texture1.end(), one.begin() + 8, one.end());
    return texture1;
}

// A picture of the given width whose columns alternate between two different
// one-row posts, so that no two neighbouring columns are alike.
Bytes alternating_picture(int width) {
    Bytes out;
    for (std::int32_t field : {width, 8, 0, 0})
        put_i16(out, field);
    const std::int32_t even = 8 + 4 * width;
    for (int c = 0; c < width; ++c)
        put_i32(out, c % 2 == 0 ? even : even + 6);
    out.insert(out.end(), {0, 1, 0, 0, 0, 0xFF, 5, 1, 0, 0, 0, 0xFF});
    return out;
}

constexpr int widest = 32767;

// A thousand copies of a texture 32,767 columns wide that one opaque patch covers
// whole, under thousands of see-through placements.
TEST_F(ResourceBounds, AThousandCopiesOfACoveredTexture) {
    std::vector<Placement> placements{{0, 0, 0}};
    for (int p = 1; p < 30000; ++p)
        placements.push_back({static_cast<std::int16_t>(p % 64), 0, 1});
    const Bytes wad =
        WadBuilder()
            .add("PNAMES", make_pnames({"WIDE", "HOLEY"}))
            .add("TEXTURE1", texture1_of_copies({"COVERED", widest, 255, placements}, 1000))
            .add("WIDE", picture_with_shared_columns(widest, 255, widest, one_post_column(255)))
            .add("HOLEY", make_picture(widest, 8, {Column{{0, 1}}}))
            .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"COVERED", "32767\t 255\t30000\t   0"}))
        << messages(result.out);
}

// As above, but two opaque patches cover the top and bottom halves and the see-through
// patch changes at every column, so that each column has to be checked.
TEST_F(ResourceBounds, AThousandCopiesOfATextureCheckedColumnByColumn) {
    std::vector<Placement> placements{{0, 0, 0}, {0, 127, 0}};
    for (int p = 2; p < 30000; ++p)
        placements.push_back({static_cast<std::int16_t>(p % 64), 0, 1});
    const Bytes wad =
        WadBuilder()
            .add("PNAMES", make_pnames({"HALF", "STRIPED"}))
            .add("TEXTURE1", texture1_of_copies({"COVERED", widest, 255, placements}, 1000))
            .add("HALF", picture_with_shared_columns(widest, 128, widest, one_post_column(128)))
            .add("STRIPED", alternating_picture(widest))
            .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"COVERED", "32767\t 255\t30000\t   0"}))
        << messages(result.out);
}

// A thousand copies of a texture under 30,000 opaque patches each starting one column
// further right.
TEST_F(ResourceBounds, AThousandCopiesOfStaggeredOpaquePatches) {
    std::vector<Placement> placements;
    for (int p = 0; p < 30000; ++p)
        placements.push_back({static_cast<std::int16_t>(p), 0, 0});
    const Bytes wad =
        WadBuilder()
            .add("PNAMES", make_pnames({"WIDE"}))
            .add("TEXTURE1", texture1_of_copies({"STAGGER", widest, 255, placements}, 1000))
            .add("WIDE", picture_with_shared_columns(widest, 255, widest, one_post_column(255)))
            .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"STAGGER", "32767\t 255\t30000\t   0"}))
        << messages(result.out);
}

// One texture whose 30,000 see-through placements all differ, over the halves of the
// column-by-column case: the two opaque halves settle every column without the others.
TEST_F(ResourceBounds, ThirtyThousandDistinctPlacements) {
    std::vector<Placement> placements{{0, 0, 0}, {0, 127, 0}};
    for (int p = 2; p < 30000; ++p)
        placements.push_back(
            {static_cast<std::int16_t>(p % 128), static_cast<std::int16_t>(p / 128 % 250 - 7), 1});
    const Bytes wad =
        WadBuilder()
            .add("PNAMES", make_pnames({"HALF", "STRIPED"}))
            .add("TEXTURE1", make_texture1({{"COVERED", widest, 255, placements}}))
            .add("HALF", picture_with_shared_columns(widest, 128, widest, one_post_column(128)))
            .add("STRIPED", alternating_picture(widest))
            .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
}

// 8,200 textures of 32,767 columns, each with a column map: a TDT file of 268 MB from a
// 344 KB WAD. zov_tdt would not read it, so zov_pre does not write it.
TEST_F(ResourceBounds, ATdtFileLargerThanZovTdtReadsIsRefused) {
    std::vector<TextureDefinition> definitions;
    for (int i = 0; i < 8200; ++i)
        definitions.push_back({"W" + std::to_string(i), 32767, 1, {{0, 0, 0}, {0, 0, 0}}});
    const Bytes iwad = WadBuilder()
                           .add("PNAMES", make_pnames({"DOT"}))
                           .add("TEXTURE1", make_texture1(definitions))
                           .add("DOT", make_solid_picture(1, 1))
                           .build("IWAD");
    ASSERT_LE(iwad.size(), max_wad_size);
    TempDir dir;
    write_wad_setup(dir.path(), iwad, std::nullopt);
    HangGuard guard;
    const ProgramResult result = run_program_in(dir.path(), {}, {.address_space = memory_limit});
    EXPECT_EQ(last_line(result.out), "==    Error: out.tdt would be larger than 256 MiB, the "
                                     "largest TDT file; the WADs or the configuration list too "
                                     "much");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(sorted_file_names(dir.path()), (std::vector<std::string>{"iwad.wad", "zov.ini"}));
}

// A regular file's size is known before a byte of it is read.
TEST_F(ResourceBounds, ZovTdtRefusesALargeFileUnread) {
    TempDir dir;
    write_text(dir / "large.tdt", "");
    std::filesystem::resize_file(dir / "large.tdt", (256ull << 20) + 1); // sparse
    const ProgramResult result =
        run_tdt_tool_in(dir.path(), {"show", "large.tdt"}, {.address_space = 64ull << 20});
    EXPECT_EQ(result.err, "zov_tdt: large.tdt: larger than 256 MiB, which no TDT file is\n");
    EXPECT_EQ(result.status, 2);
}

TEST_F(ResourceBounds, PatchClaiming65535By65535) {
    Bytes huge;
    put_i16(huge, -1); // 65,535 read as unsigned
    put_i16(huge, -1);
    put_i16(huge, 0);
    put_i16(huge, 0);
    put_i32(huge, 16);
    put_i32(huge, 16);
    huge.insert(huge.end(), {0, 200, 0});
    huge.insert(huge.end(), 200, 0);
    huge.insert(huge.end(), {0, 0xFF});
    const Bytes wad = textures_over({"HUGEPAT"}, {{"USESIT", 256, 128, {{0, 0, 0}, {8, 0, 0}}}})
                          .add("HUGEPAT", huge)
                          .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"Warning", "HUGEPAT", "iwad.wad"}))
        << messages(result.out);
}

TEST_F(ResourceBounds, PnamesCountOfTwoBillion) {
    const Bytes wad = WadBuilder()
                          .add("PNAMES", make_pnames(2'000'000'000, {"P1", "P2"}))
                          .add("TEXTURE1", make_texture1({{"T", 8, 8, {{0, 0, 0}}}}))
                          .add("P1", make_solid_picture(8, 8))
                          .build();
    const ProgramResult result = run_bounded(wad);
    // Either the count ends the run or the names that are there are used.
    if (result.status == 1)
        EXPECT_EQ(last_line(result.out).rfind("==    Error: ", 0), 0u) << messages(result.out);
    else
        EXPECT_TRUE(has_line_with(result.out, {"PNAMES", "iwad.wad", "2000000000"}))
            << messages(result.out);
}

TEST_F(ResourceBounds, Texture1CountOfTwoBillion) {
    Bytes texture1 = make_texture1({{"T", 8, 8, {{0, 0, 0}}}});
    texture1[0] = 0x00;
    texture1[1] = 0x94;
    texture1[2] = 0x35;
    texture1[3] = 0x77; // 2,000,000,000
    const Bytes wad = WadBuilder()
                          .add("PNAMES", make_pnames({"P1"}))
                          .add("TEXTURE1", texture1)
                          .add("P1", make_solid_picture(8, 8))
                          .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"Warning", "TEXTURE1", "iwad.wad", "2000000000"}))
        << messages(result.out);
}

TEST_F(ResourceBounds, DirectoryOfTwoBillionLumps) {
    Bytes wad = WadBuilder().add("A", Bytes(64, 0)).build();
    wad[4] = 0x00;
    wad[5] = 0x94;
    wad[6] = 0x35;
    wad[7] = 0x77; // 2,000,000,000
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 1) << messages(result.out);
    const std::string line = last_line(result.out);
    EXPECT_EQ(line.rfind("==    Error: ", 0), 0u) << line;
    EXPECT_NE(line.find("iwad.wad"), std::string::npos) << line;
    EXPECT_NE(line.find("2000000000"), std::string::npos) << line;
}

TEST_F(ResourceBounds, PostsThatNeverEnd) {
    const Bytes endless = picture_with_shared_columns(64, 128, 64, endless_posts(900'000));
    const Bytes wad = textures_over({"ENDLESS"}, {{"T", 64, 128, {{0, 0, 0}, {1, 0, 0}}}})
                          .add("ENDLESS", endless)
                          .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"Warning", "ENDLESS", "iwad.wad", "past the end"}))
        << messages(result.out);
}

// 32,767 columns share one chain of posts that fills the lump: walking each column
// on its own would take 32,767 walks of the whole chain.
TEST_F(ResourceBounds, ColumnOffsetsAllAtTheSameByte) {
    const int width = 32767;
    const Bytes shared = picture_with_shared_columns(width, 255, width, endless_posts(850'000));
    const Bytes wad = textures_over({"SHARED"}, {{"T", width, 255, {{0, 0, 0}, {5, 0, 0}}}})
                          .add("SHARED", shared)
                          .build();
    const ProgramResult result = run_bounded(wad);
    EXPECT_EQ(result.status, 0) << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"Warning", "SHARED", "iwad.wad"}))
        << messages(result.out);
    EXPECT_TRUE(has_line_with(result.out, {"\t32767\t 255\t   2\t"})) << messages(result.out);
}

} // namespace
} // namespace zov::test
