/*
 * Checks read_tdt against the writers. Every file a run writes must read back under decide and,
 * replayed through the writers, give the same bytes and listing. Every prefix of those files must
 * either fail with an offset or replay to exactly that prefix. Hand-built files from words pin the
 * exact error line for each kind of damage; a file that fits both readings must be refused under
 * decide; and why_not_replayable must name what no run writes. write_run and written_cases supply
 * the writer-made files that the first three tests share.
 */
#include "tdt/tdt_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/console.h"
#include "tdt/tdt_replay.h"
#include "tdt/tdt_writers.h"
#include "tdt/writer_test_state.h"

namespace zov {
namespace {

using namespace testing_support;

using Bytes = std::vector<std::uint8_t>;
using tdt_layout::ListSection;

LumpName name(const std::string& text) {
    return make_lump_name(text);
}

// A file as a run writes it: the writers called in run order on what setup leaves.
struct Written {
    Bytes bytes;
    std::string listing;
};

Written write_run(const std::function<void(WriterState&)>& textures,
                  const std::function<void(WriterState&)>& lists = nullptr) {
    Console console;
    WriterState state(console);
    // The listing is on so the console captures every listing line, for comparison with the
    // replay.
    state.settings.listing = true;
    print_listing_header(state);
    // Records come before the list setup, as in a run; the list callback only fills the state that
    // the four section writers below read.
    if (textures)
        textures(state);
    if (lists)
        lists(state);
    write_flats_section(state);
    write_painful_and_grid_sections(state);
    write_64k_lumps_section(state);
    write_colormaps_section(state);
    return {state.tdt.buffered(), console.captured()};
}

void record(WriterState& state, const std::string& text, std::int16_t width, std::int16_t patches,
            std::int16_t transparent, Bytes map = {}) {
    // Height is always 64 in these cases; the map is written only when patches is above 1.
    write_texture_record(state, name(text), width, 64, patches, transparent, std::move(map));
}

void full_lists(WriterState& state) {
    // The flats section holds the IWAD flats, then the PWAD flats: FLOOR0_1, NUKAGE1 and LAVA1,
    // three names.
    state.lists.iwad_flats = {name("FLOOR0_1"), name("NUKAGE1")};
    state.lists.pwad_flats = {name("LAVA1")};
    state.settings.painful_flats = {name("NUKAGE1")};
    state.settings.grid_flats = {name("FLOOR0_1"), name("GRID")};
    state.lists.lumps_64k = {name("TITLEPIC")};
    state.lists.colormaps = {name("COLORMAP"), name("FOGMAP")};
}

struct WrittenCase {
    const char* what;
    std::function<void(WriterState&)> textures;
    std::function<void(WriterState&)> lists;
    std::size_t records; // expected records, when there is a texture section
};

const std::vector<WrittenCase>& written_cases() {
    static const std::vector<WrittenCase> cases = {
        {"no texture section, empty lists", nullptr, nullptr, 0},
        {"no texture section, full lists", nullptr, full_lists, 0},
        {"textures with a column map",
         [](WriterState& s) {
             write_texture_count(s, 3);
             record(s, "BRICK", 128, 1, 0);
             record(s, "WINDOW", 64, 1, 1);
             record(s, "DOUBLE", 4, 3, 0, {0, 1, 1, 0});
         },
         full_lists, 3},
        {"a dropped texture writes no record",
         [](WriterState& s) {
             // Three records are offered, but GONE has a patch_count of 0 and writes nothing, so
             // the two written match texture_count 2 and the file reads back.
             write_texture_count(s, 2);
             record(s, "KEPT1", 64, 1, 0);
             record(s, "GONE", 64, 0, 0);
             record(s, "KEPT2", 8, 2, 1, {1, 1, 0, 0, 0, 0, 1, 1});
         },
         full_lists, 2},
        {"texture_count 0 and negative counts leave no records",
         [](WriterState& s) { write_texture_count(s, -5); }, full_lists, 0},
        {"names with NULs inside and bytes above 127",
         [](WriterState& s) {
             write_texture_count(s, 1);
             // The texture and colormap names hold NULs and bytes above 127 inside them, to check
             // that names are kept as all 8 bytes rather than as text.
             write_texture_record(s, LumpName{'A', 0, 'B', 0xFF, 0x80, '"', '\\', 0}, 2, 2, 2, 0,
                                  {1, 0});
         },
         [](WriterState& s) {
             s.lists.colormaps = {LumpName{'C', 0, 0, 0, 0, 0, 0, 0xE9}};
         },
         1},
    };
    return cases;
}

// Every file the writers make reads back whole, and the writers give back its bytes
// and its listing from what was read.
TEST(TdtReader, ReadsBackWhatTheWritersWrite) {
    for (const WrittenCase& c : written_cases()) {
        SCOPED_TRACE(c.what);
        const Written written = write_run(c.textures, c.lists);
        const TdtReadResult read = read_tdt(written.bytes, TextureReading::decide);
        ASSERT_TRUE(read.contents) << read.error;
        // Whether a texture section is present must match whether the case wrote one, which decide
        // has to work out from the bytes alone.
        EXPECT_EQ(read.contents->textures.has_value(), c.textures != nullptr);
        if (read.contents->textures) {
            EXPECT_EQ(read.contents->textures->records.size(), c.records);
        }
        // Only contents a run could produce can be replayed; these come from the writers, so none
        // may fail here.
        ASSERT_FALSE(why_not_replayable(*read.contents));
        const Replay replay = replay_through_writers(*read.contents);
        EXPECT_EQ(replay.bytes, written.bytes);
        EXPECT_EQ(replay.listing, written.listing);
    }
}

TEST(TdtReader, KeepsFieldsOffsetsAndTheCountAsWritten) {
    // Case 3 writes KEPT1 (no map, 16 bytes) at 4 and KEPT2 (16 bytes plus an 8-byte map) at 20,
    // so the flats count stands at 20 + 24 = 44.
    const Written written = write_run(written_cases()[3].textures, full_lists);
    const TdtContents contents = *read_tdt(written.bytes, TextureReading::decide).contents;
    const TextureSection& textures = *contents.textures;
    // The count is kept as stored, 2, not the three records offered.
    EXPECT_EQ(textures.texture_count, 2);
    EXPECT_EQ(textures.records[0].offset, 4);
    EXPECT_EQ(textures.records[1].offset, 20);
    const TextureRecordFields expected{name("KEPT2"), 8, 64, 2, 1};
    EXPECT_EQ(textures.records[1].fields, expected);
    EXPECT_EQ(textures.records[1].column_map, (Bytes{1, 1, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(contents.list(ListSection::flats).offset, 44);
    EXPECT_EQ(contents.list(ListSection::flats).names,
              (std::vector<LumpName>{name("FLOOR0_1"), name("NUKAGE1"), name("LAVA1")}));
    EXPECT_EQ(contents.list(ListSection::colormaps).names.size(), 2u);
}

// A file cut short anywhere either fails with the offset where it stopped fitting or,
// where a shorter file happens to fit, is read as exactly those bytes.
TEST(TdtReader, TruncatedAtEveryLength) {
    for (const WrittenCase& c : written_cases()) {
        const Written written = write_run(c.textures, c.lists);
        // Lengths stop one short of the full file, and each prefix is tried under all three
        // readings.
        for (std::size_t length = 0; length < written.bytes.size(); ++length) {
            SCOPED_TRACE(std::string(c.what) + ", length " + std::to_string(length));
            const Bytes cut(written.bytes.begin(), written.bytes.begin() + length);
            for (const TextureReading reading :
                 {TextureReading::decide, TextureReading::with_textures,
                  TextureReading::without_textures}) {
                const TdtReadResult read = read_tdt(cut, reading);
                if (!read.contents) {
                    EXPECT_NE(read.error.find("at offset "), std::string::npos) << read.error;
                    continue;
                }
                // A prefix that fits and could come from a run must replay to exactly those bytes,
                // with nothing dropped or added.
                if (!why_not_replayable(*read.contents)) {
                    EXPECT_EQ(replay_through_writers(*read.contents).bytes, cut);
                }
            }
        }
    }
}

// Each value becomes four little-endian bytes: 0x01ff0200 gives 00 02 FF 01.
Bytes words(const std::vector<std::int32_t>& values) {
    Bytes out;
    for (const std::int32_t value : values) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return out;
}

// Files made by hand, and the one line that says where each stops fitting.
TEST(TdtReader, DamagedFilesNameTheOffsetAndWhatWasExpected) {
    struct Case {
        const char* what;
        Bytes bytes;
        TextureReading reading;
        std::string error;
    };
    // Count 1. The record at 4 has name words 0x41 and 0, width 30000 with height 0, and
    // patch_count 2, so its 30000-byte map would start at 20, where the file ends.
    Bytes map_too_wide = words({1, 0x41, 0, 30000, 2});
    // In these cases a word of 0xffff puts -1 in the width and 0 in the height; twenty bytes give
    // room for (20 - 4) / 8 = 2 flat names; and five zero counts end at 20.
    const std::vector<Case> cases = {
        {"an empty file",
         {},
         TextureReading::decide,
         "neither reading fits: with a texture section, at offset 0: expected texture_count "
         "(4 bytes), found 0 bytes; without one, at offset 0: expected the count of flats "
         "(4 bytes), found 0 bytes"},
        {"a count far beyond the bytes left", words({0x7fffffff, 0, 0, 0, 0}),
         TextureReading::without_textures,
         "at offset 0: expected a count of flats that fits the bytes left (at most 2), found "
         "2147483647"},
        {"a negative count", words({0, -1, 0, 0, 0}), TextureReading::without_textures,
         "at offset 4: expected a count of painful_flats of 0 or more, found -1"},
        {"bytes after the last section", words({0, 0, 0, 0, 0, 7}),
         TextureReading::without_textures,
         "at offset 20: expected the end of the file, found 4 more bytes"},
        {"a column map wider than the file", map_too_wide, TextureReading::with_textures,
         "at offset 20: expected the column map of texture record 1 (30000 bytes), found 0 "
         "bytes"},
        {"a negative width with a column map", words({1, 0x41, 0, 0xffff, 2}),
         TextureReading::with_textures,
         "at offset 12: expected a width of 0 or more for the column map of texture record 1, "
         "found -1"},
        {"a record cut short", words({2, 0x41, 0, 0x40, 1, 0x42}), TextureReading::with_textures,
         "at offset 20: expected texture record 2 (16 bytes), found 4 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TdtReadResult read = read_tdt(c.bytes, c.reading);
        EXPECT_FALSE(read.contents);
        EXPECT_EQ(read.error, c.error);
    }
}

// 1, a record of width 4 with patch_count 2 and its map, four empty lists and two
// colormaps; read without textures: 1 flat, 4 painful flats and three empty lists.
const Bytes both_ways = words({1, 0, 0, 4, 2, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0});

// Read with textures, it is count 1, one 20-byte record with a 4-byte map, then lists from 24 to
// 60. Read without, the flats count 1 stands at 0, the painful count 4 at 12, and three zero
// counts end at 60.
TEST(TdtReader, AFileThatReadsBothWaysNeedsTheReadingNamed) {
    const TdtReadResult decided = read_tdt(both_ways, TextureReading::decide);
    EXPECT_FALSE(decided.contents);
    EXPECT_TRUE(decided.ambiguous);
    // ambiguous is set and contents left empty; the record count comes from the with-textures
    // reading.
    EXPECT_EQ(decided.error,
              "the file reads both with a texture section (1 record) and without one");

    const TdtReadResult with = read_tdt(both_ways, TextureReading::with_textures);
    ASSERT_TRUE(with.contents);
    EXPECT_EQ(with.contents->textures->records.at(0).column_map, (Bytes{1, 0, 0, 0}));
    const TdtReadResult without = read_tdt(both_ways, TextureReading::without_textures);
    ASSERT_TRUE(without.contents);
    EXPECT_FALSE(without.contents->textures);
    EXPECT_EQ(without.contents->list(ListSection::flats).names.size(), 1u);
    EXPECT_EQ(without.contents->list(ListSection::painful_flats).names.size(), 4u);
}

TEST(TdtReader, ColumnMapsOfOtherBytesAreReadAsTheyStand) {
    // Width 4 with patch_count 2 gives a 4-byte map; the word 0x01ff0200 lays down 00 02 FF 01,
    // and five zero counts follow.
    const Bytes bytes = words({1, 0x41, 0, 4, 2, 0x01ff0200, 0, 0, 0, 0, 0});
    const TdtReadResult read = read_tdt(bytes, TextureReading::decide);
    ASSERT_TRUE(read.contents) << read.error;
    EXPECT_EQ(read.contents->textures->records.at(0).column_map, (Bytes{0, 2, 0xff, 1}));
}

TEST(TdtReplay, SaysWhatNoRunWrites) {
    TdtContents contents;
    // One record with patch_count 0 at offset 4, which the writers would drop.
    contents.textures = TextureSection{1, {TextureRecord{{name("ZERO"), 4, 4, 0, 0}, {}, 4}}};
    EXPECT_EQ(why_not_replayable(contents).value_or(""),
              "the texture record at offset 4 has a patch_count of 0, which no run writes or "
              "lists");
    contents.textures.reset();
    // The flats list stands at offset 0, so its second name, whose first byte is 0, is at 0 + 4 +
    // 8 = 12.
    contents.lists[0] = {{name("A"), LumpName{0, 'B'}}, 0};
    EXPECT_EQ(why_not_replayable(contents).value_or(""),
              "the flat name at offset 12 begins with a 0 byte, which ends a flat list: no run "
              "writes or lists it");
}

} // namespace
} // namespace zov
