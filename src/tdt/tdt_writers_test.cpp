/*
 * Checks each writer in tdt_writers.cpp against file bytes and listing text spelled out by hand.
 * The fixture's WriterState has the listing on and its stream attached to no file, so bytes() is
 * everything written and out() everything printed. Tests that need the listing off, or a fresh
 * state for each case, build their own Console and WriterState. The helpers i16, i32, slot and
 * name build the expected fields the way the stream stores them.
 */
#include "tdt/tdt_writers.h"
#include "tdt/writer_test_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zov {
namespace {

using namespace testing_support;

using namespace std::string_literals;

// Expected file bytes, spelled out field by field.
std::string i16(std::int16_t value) {
    // Low byte first: 128 gives "\x80\x00", and -1 gives "\xff\xff".
    const auto bits = static_cast<std::uint16_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// Shifts of 0, 8, 16 and 24 give the bytes low to high, so i32(3) is 03 00 00 00.
std::string i32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((bits >> shift) & 0xFF);
    return out;
}

// The 8 bytes of a name slot holding text (at most 8 bytes, NUL-padded).
std::string slot(std::string text) {
    // resize pads short text with NULs and cuts text longer than 8 bytes.
    text.resize(8, '\0');
    return text;
}

LumpName name(const std::string& text) {
    // The name starts zero-filled, and at most 8 bytes are copied. NULs inside a std::string
    // literal are copied as they stand, so "\0B"s gives a name whose first byte is 0.
    LumpName out{};
    for (std::size_t i = 0; i < text.size() && i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(text[i]);
    return out;
}

std::vector<LumpName> names(const std::vector<std::string>& texts) {
    std::vector<LumpName> out;
    for (const std::string& text : texts)
        out.push_back(name(text));
    return out;
}

// Names "<prefix>0", "<prefix>1", ...
std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

// Each name is printed as its whole 8-byte slot, NULs included, as the writers print names raw.
std::string name_lines(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts)
        out += slot(text) + "\n";
    return out;
}

std::string name_bytes(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts)
        out += slot(text);
    return out;
}

class TdtWriters : public testing::Test {
  protected:
    // The listing is on, so every writer's lines can be checked next to its bytes.
    TdtWriters() { state.settings.listing = true; }

    std::string bytes() const {
        // No file is attached, so the stream keeps every byte written in buffered().
        const auto& b = state.tdt.buffered();
        return std::string(b.begin(), b.end());
    }
    std::string out() const { return console.captured(); }

    // The sections in the order a run writes them.
    void write_sections() {
        write_flats_section(state);
        write_painful_and_grid_sections(state);
        write_64k_lumps_section(state);
        write_colormaps_section(state);
    }

    Console console{nullptr};
    WriterState state{console};
};

TEST_F(TdtWriters, ListingHeader) {
    print_listing_header(state);
    EXPECT_EQ(out(), "\nNAME       WIDTH  HEIGHT  PATCH_COUNT  TRANSPARENT\n\n");
    EXPECT_EQ(bytes(), "");
}

TEST_F(TdtWriters, TextureCountIsWrittenUnchangedAndNotPrinted) {
    write_texture_count(state, 10);
    write_texture_count(state, 0);
    write_texture_count(state, -1);
    // -1 comes out as four 0xFF bytes, so the count is written as given, not clamped.
    EXPECT_EQ(bytes(), i32(10) + i32(0) + "\xff\xff\xff\xff"s);
    EXPECT_EQ(out(), "");
}

TEST_F(TdtWriters, RecordWithoutColumnMapIs16Bytes) {
    EXPECT_TRUE(write_texture_record(state, name("BRICK"), 128, 64, 1, 0, {}));
    // A record with no map is 16 bytes: 8 for the name and four int16s. 128 gives 80 00, and 64
    // gives 40 00. The listing prints the name's NULs and pads each number to four characters.
    EXPECT_EQ(bytes(), "BRICK\0\0\0"s + "\x80\x00"s + "\x40\x00"s + "\x01\x00"s + "\x00\x00"s);
    EXPECT_EQ(out(), "BRICK\0\0\0\t 128\t  64\t   1\t   0\n"s);
}

TEST_F(TdtWriters, RecordWithColumnMap) {
    // A patch_count of 3 is above 1, so the 4-byte column map follows the record (16 + 4 = 20
    // bytes) and prints as "0110".
    EXPECT_TRUE(write_texture_record(state, name("DOOR"), 4, 8, 3, 1, {0, 1, 1, 0}));
    EXPECT_EQ(bytes(), slot("DOOR") + i16(4) + i16(8) + i16(3) + i16(1) + "\0\1\1\0"s);
    EXPECT_EQ(bytes().size(), 20u);
    EXPECT_EQ(out(), "DOOR\0\0\0\0\t   4\t   8\t   3\t   1\n0110\n"s);
}

// Maps wider than the printing buffer come out as one unbroken line, digit for byte.
TEST_F(TdtWriters, WideColumnMapsPrintWhole) {
    // Widths around the 1,024-character print buffer. 1023 and 1024 fit in one block, 1025 spills
    // one digit into a second, and 2049 takes three. Every seventh column is set to 1, so a
    // misplaced block would show as a shifted digit.
    for (std::size_t width : {1023u, 1024u, 1025u, 2049u}) {
        Console local_console{nullptr};
        WriterState local(local_console);
        local.settings.listing = true;
        std::vector<std::uint8_t> map(width, 0);
        std::string digits(width, '0');
        for (std::size_t x = 0; x < width; x += 7) {
            map[x] = 1;
            digits[x] = '1';
        }
        const auto w = static_cast<std::int16_t>(width);
        EXPECT_TRUE(write_texture_record(local, name("WIDE"), w, 8, 2, 0, map));
        EXPECT_EQ(local_console.captured(),
                  slot("WIDE") + "\t" + std::string(4 - std::to_string(width).size(), ' ') +
                      std::to_string(width) + "\t   8\t   2\t   0\n" + digits + "\n")
            << width;
    }
}

TEST_F(TdtWriters, PatchCountOfOneCarriesNoColumnMap) {
    // The map {1, 1} is given but dropped, because a patch_count of 1 carries no map.
    EXPECT_TRUE(write_texture_record(state, name("ONE"), 2, 2, 1, 0, {1, 1}));
    EXPECT_EQ(bytes(), slot("ONE") + i16(2) + i16(2) + i16(1) + i16(0));
    EXPECT_EQ(out(), slot("ONE") + "\t   2\t   2\t   1\t   0\n");
}

TEST_F(TdtWriters, PatchCountOfZeroOrLessWritesNothing) {
    // The smallest int16 is also checked, so any count at or below zero writes and prints nothing.
    for (std::int16_t patch_count : {0, -1, -32768}) {
        EXPECT_FALSE(write_texture_record(state, name("GONE"), 4, 4, patch_count, 1, {1, 1, 1, 1}))
            << patch_count;
    }
    EXPECT_EQ(bytes(), "");
    EXPECT_EQ(out(), "");
}

TEST_F(TdtWriters, NumbersAreRightAlignedInAtLeastFourColumns) {
    // Numbers longer than four characters are not cut: 12345 takes five, and -32768 takes six.
    const std::pair<std::int16_t, std::string> numbers[] = {
        {0, "   0"},    {7, "   7"},      {-5, "  -5"},     {-999, "-999"},
        {1234, "1234"}, {12345, "12345"}, {32767, "32767"}, {-32768, "-32768"},
    };
    for (const auto& [value, text] : numbers) {
        Console local_console(nullptr);
        WriterState local(local_console);
        local.settings.listing = true;
        // A patch_count of 1 keeps the map out, so only the record line and its 16 bytes are
        // compared.
        write_texture_record(local, name("N"), value, value, 1, value, {});
        EXPECT_EQ(local_console.captured(),
                  slot("N") + "\t" + text + "\t" + text + "\t   1\t" + text + "\n");
        const auto& b = local.tdt.buffered();
        EXPECT_EQ(std::string(b.begin(), b.end()),
                  slot("N") + i16(value) + i16(value) + i16(1) + i16(value));
    }
}

TEST_F(TdtWriters, NameBytesAreWrittenAndPrintedRaw) {
    // NUL and 0xFF bytes inside the name are written and printed as stored, not cut at the first
    // NUL.
    const std::string raw = "A\0ju\xffk\0\x01"s;
    write_texture_record(state, name(raw), 1, 1, 1, 0, {});
    write_texture_record(state, name("FLOOR0_1"), 1, 1, 1, 0, {});
    EXPECT_EQ(bytes().substr(0, 8), raw);
    // The second record starts at byte 16, right after the first 16-byte record.
    EXPECT_EQ(bytes().substr(16, 8), "FLOOR0_1");
    EXPECT_EQ(out(), raw + "\t   1\t   1\t   1\t   0\nFLOOR0_1\t   1\t   1\t   1\t   0\n");
    EXPECT_EQ(out()[8], '\t'); // the tab before the width is always the ninth byte
}

TEST_F(TdtWriters, EmptyListsGiveTwentyZeroBytesAndTheEmptyListLines) {
    write_sections();
    // There are five counts of int32 zero, because the IWAD and PWAD flats share one count.
    EXPECT_EQ(bytes(), std::string(20, '\0'));
    EXPECT_EQ(out(), "\nFLATS\n\n(No flats!)\n"
                     "\nPAINFUL FLATS\n\n(No painful flats!)\n"
                     "\nFLATS ON THE 64x64 GRID\n\n(No flats on the 64x64 grid!)\n"
                     "\n64K LUMPS\n\n(No 64K LUMPS!)\n"
                     "\ncolormaps\n\n(No colormaps!)\n");
}

TEST_F(TdtWriters, SectionsComeInOrder) {
    state.lists.iwad_flats = names({"FLOOR0_1", "NUKAGE1"});
    state.lists.pwad_flats = names({"LAVA1"});
    state.settings.painful_flats = names({"NUKAGE1"});
    state.settings.grid_flats = names({"FLOOR0_1", "GRID"});
    state.lists.lumps_64k = names({"TITLEPIC"});
    state.lists.colormaps = names({"FOGMAP", "DARK"});
    write_sections();
    // The flats count of 3 covers the IWAD's two flats and the PWAD's one.
    EXPECT_EQ(bytes(), i32(3) + name_bytes({"FLOOR0_1", "NUKAGE1", "LAVA1"}) + i32(1) +
                           name_bytes({"NUKAGE1"}) + i32(2) + name_bytes({"FLOOR0_1", "GRID"}) +
                           i32(1) + name_bytes({"TITLEPIC"}) + i32(2) +
                           name_bytes({"FOGMAP", "DARK"}));
    EXPECT_EQ(out(), "\nFLATS\n\n" + name_lines({"FLOOR0_1", "NUKAGE1", "LAVA1"}) +
                         "\nPAINFUL FLATS\n\n" + name_lines({"NUKAGE1"}) +
                         "\nFLATS ON THE 64x64 GRID\n\n" + name_lines({"FLOOR0_1", "GRID"}) +
                         "\n64K LUMPS\n\n" + name_lines({"TITLEPIC"}) + "\ncolormaps\n\n" +
                         name_lines({"FOGMAP", "DARK"}));
}

TEST_F(TdtWriters, FlatListEndsAtFirstNameStartingWithNul) {
    // The IWAD list stops at "\0B", dropping "C". The PWAD list stops at its first name, dropping
    // "X". That leaves a count of 1.
    state.lists.iwad_flats = names({"A", "\0B"s, "C"});
    state.lists.pwad_flats = names({"\0"s, "X"});
    write_flats_section(state);
    EXPECT_EQ(bytes(), i32(1) + slot("A"));
    EXPECT_EQ(out(), "\nFLATS\n\n" + name_lines({"A"}));
}

TEST_F(TdtWriters, FlatsOfThePwadAloneAreNotAnEmptyList) {
    // The "(No flats!)" line is printed only when both lists are empty.
    state.lists.pwad_flats = names({"P1", "P2"});
    write_flats_section(state);
    EXPECT_EQ(bytes(), i32(2) + name_bytes({"P1", "P2"}));
    EXPECT_EQ(out(), "\nFLATS\n\n" + name_lines({"P1", "P2"}));
}

TEST_F(TdtWriters, LongListsAreWrittenWhole) {
    const auto iwad = numbered("I", 256);
    const auto pwad = numbered("P", 300);
    const auto painful = numbered("H", 200);
    state.lists.iwad_flats = names(iwad);
    state.lists.pwad_flats = names(pwad);
    state.settings.painful_flats = names(painful);
    write_flats_section(state);
    write_painful_and_grid_sections(state);
    // 256 + 300 = 556 flats go under one count. The grid list is empty, which gives the final
    // i32(0).
    EXPECT_EQ(bytes(), i32(556) + name_bytes(iwad) + name_bytes(pwad) + i32(200) +
                           name_bytes(painful) + i32(0));
}

TEST_F(TdtWriters, PainfulFlatsWithAnEmptyGrid) {
    state.settings.painful_flats = names({"NUKAGE1", "LAVA1"});
    write_painful_and_grid_sections(state);
    EXPECT_EQ(bytes(), i32(2) + name_bytes({"NUKAGE1", "LAVA1"}) + i32(0));
    EXPECT_EQ(out(), "\nPAINFUL FLATS\n\n" + name_lines({"NUKAGE1", "LAVA1"}) +
                         "\nFLATS ON THE 64x64 GRID\n\n(No flats on the 64x64 grid!)\n");
}

TEST_F(TdtWriters, ListingOffPrintsNothingAndWritesTheSameBytes) {
    auto write_everything = [](WriterState& s) {
        s.lists.iwad_flats = names({"F1"});
        s.settings.painful_flats = names({"H1"});
        s.lists.colormaps = names({"C1"});
        print_listing_header(s);
        write_texture_count(s, 2);
        write_texture_record(s, name("T1"), 3, 5, 2, 1, {1, 0, 1});
        write_texture_record(s, name("T2"), 3, 5, 1, 0, {});
        write_flats_section(s);
        write_painful_and_grid_sections(s);
        write_64k_lumps_section(s);
        write_colormaps_section(s);
    };
    Console quiet(nullptr);
    // A WriterState starts with the listing off, so this one prints nothing.
    WriterState off(quiet);
    write_everything(off);
    write_everything(state);
    EXPECT_EQ(quiet.captured(), "");
    EXPECT_FALSE(out().empty());
    // Turning the listing on changes no byte of the file.
    EXPECT_EQ(off.tdt.buffered(), state.tdt.buffered());
}

} // namespace
} // namespace zov
