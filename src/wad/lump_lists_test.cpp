/*
 * Tests collect_lump_lists by building in-memory directories from name and size pairs and checking
 * the lists it fills. Each table case gets a fresh LumpLists and runs as one IWAD pass. The
 * fixture's collect instead runs successive passes into one shared LumpLists, so lumps_64k and
 * colormaps accumulate in call order, as they would across WADs. Failure messages print the
 * collected names with zero bytes shown as '.', so embedded or trailing zero bytes stay visible.
 */
#include "wad/lump_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zov {
namespace {

using namespace std::string_view_literals;

// A directory entry as a case writes it; size defaults to 0, so only the cases about 64K lumps
// need to give one.
struct Entry {
    std::string_view name;
    std::int32_t size = 0;
};

// Every offset is 0, since the collector reads only names and sizes. Entries keep their order, so
// the first entry of a case sits at index 0, which the collector treats as an absent start marker.
Directory directory_of(const std::vector<Entry>& entries) {
    Directory directory;
    for (const Entry& e : entries)
        directory.entries.push_back(DirectoryEntry{0, e.size, make_lump_name(e.name)});
    return directory;
}

// Expected names go through make_lump_name just as directory_of's entry names do, so the
// comparisons are between LumpNames made alike.
std::vector<LumpName> names(const std::vector<std::string_view>& texts) {
    std::vector<LumpName> out;
    for (std::string_view text : texts)
        out.push_back(make_lump_name(text));
    return out;
}

// Readable names for failure messages: NULs shown as '.'.
std::string shown(const std::vector<LumpName>& list) {
    std::string out;
    for (const LumpName& name : list) {
        for (std::uint8_t byte : name)
            out += byte == 0 ? '.' : static_cast<char>(byte);
        out += ' ';
    }
    return out;
}

// Picks which of the two flat lists a pass fills.
enum class Wad { iwad, pwad };

// Collects as a WAD pass does: the flats into the list of that WAD.
void collect_into(LumpLists& lists, Wad wad, const Directory& directory) {
    // Only the flat list depends on the WAD; lumps_64k and colormaps are shared, so a second pass
    // appends after the first.
    collect_lump_lists(directory, wad == Wad::iwad ? lists.iwad_flats : lists.pwad_flats, lists);
}

// The fixture's one LumpLists lives across every collect call of a test, which lets tests check
// accumulation.
class CollectLumpLists : public testing::Test {
  protected:
    void collect(Wad wad, const std::vector<Entry>& entries) {
        collect_into(lists, wad, directory_of(entries));
    }
    LumpLists lists;
};

TEST_F(CollectLumpLists, FlatSectionLayouts) {
    struct Case {
        const char* what;
        std::vector<Entry> directory;
        std::vector<std::string_view> flats;
    };
    // Most cases begin with "X" so that the start marker is not at index 0. "F_START at index 0"
    // expects nothing because find_lump found F_START (start is 0, not -1), so FF_START is never
    // tried. Embedded NULs use the sv literal so the name keeps its bytes past the NUL.
    const Case cases[] = {
        {"F_START section", {{"PLAYPAL"}, {"F_START"}, {"A"}, {"B"}, {"F_END"}, {"C"}}, {"A", "B"}},
        {"F_START wins over an earlier FF_START",
         {{"X"}, {"FF_START"}, {"A"}, {"FF_END"}, {"F_START"}, {"B"}, {"F_END"}},
         {"B"}},
        {"F_START at index 0 counts as absent, FF_START not tried",
         {{"F_START"}, {"A"}, {"FF_START"}, {"B"}, {"F_END"}},
         {}},
        {"FF_START only", {{"X"}, {"FF_START"}, {"A"}, {"B"}, {"FF_END"}, {"C"}}, {"A", "B"}},
        {"FF_START at index 0", {{"FF_START"}, {"A"}, {"FF_END"}}, {}},
        {"FF_START ended by F_END", {{"X"}, {"FF_START"}, {"A"}, {"F_END"}, {"B"}}, {"A"}},
        {"F_START ended by FF_END", {{"X"}, {"F_START"}, {"A"}, {"FF_END"}, {"B"}}, {"A"}},
        {"no end marker: to the last entry",
         {{"X"}, {"F_START"}, {"A"}, {"F1_START"}, {"B"}, {"F1_END"}, {"C"}},
         {"A", "B", "C"}},
        {"start marker is the last entry", {{"X"}, {"F_START"}}, {}},
        {"F_START directly followed by F_END", {{"X"}, {"F_START"}, {"F_END"}, {"A"}}, {}},
        {"F_END prefix ends", {{"X"}, {"F_START"}, {"A"}, {"F_ENDXYZ"}, {"B"}, {"F_END"}}, {"A"}},
        {"FF_END prefix ends", {{"X"}, {"F_START"}, {"A"}, {"FF_ENDAB"}, {"B"}}, {"A"}},
        {"shorter or other names do not end",
         {{"X"}, {"F_START"}, {"F_EN"}, {"FF_EN"}, {"f_end"}, {"F_EN\0D"sv}, {"F_END"}},
         {"F_EN", "FF_EN", "f_end", "F_EN\0D"sv}},
        {"inner markers skipped, near names kept",
         {{"X"},
          {"F_START"},
          {"F1_START"},
          {"A"},
          {"F1_END"},
          {"F2_START"},
          {"F2_ENDXY"},
          {"F3_START"},
          {"F3_END"},
          {"F1_STAR"},
          {"F4_START"},
          {"f1_start"},
          {"f2_end"},
          {"F1_EN"},
          {"F_END"}},
         {"A", "F1_STAR", "F4_START", "f1_start", "f2_end", "F1_EN"}},
        {"second start markers inside are flats",
         {{"X"}, {"F_START"}, {"A"}, {"F_START"}, {"FF_START"}, {"B"}, {"F_END"}},
         {"A", "F_START", "FF_START", "B"}},
        {"empty-name entry copied",
         {{"X"}, {"F_START"}, {"A"}, {"\0\0junk"sv}, {"B"}, {"F_END"}},
         {"A", "\0\0junk"sv, "B"}},
        {"start markers compared exactly",
         {{"X"}, {"f_start"}, {"A"}, {"F_START "}, {"B"}, {"F_END"}},
         {}},
        {"lower-case F_START falls back to FF_START",
         {{"X"}, {"f_start"}, {"A"}, {"FF_START"}, {"B"}, {"FF_END"}},
         {"B"}},
        {"no markers", {{"X"}, {"A"}, {"F_END"}}, {}},
    };
    // A fresh LumpLists per case keeps cases from seeing each other's names. The empty pwad_flats
    // check shows that an IWAD pass writes only its own flat list.
    for (const Case& c : cases) {
        LumpLists lists;
        collect_into(lists, Wad::iwad, directory_of(c.directory));
        EXPECT_EQ(lists.iwad_flats, names(c.flats))
            << c.what << ": got " << shown(lists.iwad_flats);
        EXPECT_TRUE(lists.pwad_flats.empty()) << c.what;
    }
}

TEST_F(CollectLumpLists, FlatsAreTakenWhateverTheirSize) {
    // BIG is both a flat and a 64K lump: the 64K scan covers the whole directory and ignores
    // sections. ODD's negative size shows that size has no bearing on flats.
    collect(Wad::pwad, {{"X"}, {"F_START"}, {"BIG", 65536}, {"ODD", -7}, {"F_END", 4096}});
    EXPECT_EQ(lists.pwad_flats, names({"BIG", "ODD"}));
    EXPECT_TRUE(lists.iwad_flats.empty());
    EXPECT_EQ(lists.lumps_64k, names({"BIG"}));
}

// 300 numeric names ("0" to "299") go through each collector in order, and all of them must come
// back.
TEST_F(CollectLumpLists, MoreThan256NamesAreKept) {
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(std::to_string(i));
    std::vector<Entry> flats{{"X"}, {"F_START"}}, big, colormaps{{"X"}, {"C_START"}};
    for (const std::string& text : texts) {
        flats.push_back({text});
        big.push_back({text, 65536});
        colormaps.push_back({text});
    }
    // Without C_END no colormaps are collected at all ("C_END missing" expects none), so the list
    // needs its end marker.
    colormaps.push_back({"C_END"});
    collect(Wad::iwad, flats);
    collect(Wad::iwad, big);
    collect(Wad::iwad, colormaps);
    // The string_views point into texts, which outlives every use of expected.
    const std::vector<LumpName> expected = names({texts.begin(), texts.end()});
    EXPECT_EQ(lists.iwad_flats, expected);
    EXPECT_EQ(lists.lumps_64k, expected);
    EXPECT_EQ(lists.colormaps, expected);
}

TEST_F(CollectLumpLists, ExactSize64KLumps) {
    // Only exactly 65,536 counts: 65,535, 65,537, 131,072, 0 and the negative size are left out. A
    // marker of that size and a repeated name are each added.
    collect(Wad::iwad, {{"A", 65535},
                        {"B", 65536},
                        {"C", 65537},
                        {"F_START", 65536}, // a marker of that size counts too
                        {"D", 0},
                        {"E", -65536},
                        {"F", 131072},
                        {"b", 65536}}); // same name again: taken again
    EXPECT_EQ(lists.lumps_64k, names({"B", "F_START", "b"}));
}

TEST_F(CollectLumpLists, ColormapLayouts) {
    struct Case {
        const char* what;
        std::vector<Entry> directory;
        std::vector<std::string_view> colormaps;
    };
    // C_END is searched over the whole directory, first match only. When it comes before C_START,
    // end is below start and the loop adds nothing.
    const Case cases[] = {
        {"three between the markers",
         {{"X"}, {"C_START"}, {"A"}, {"B"}, {"C"}, {"C_END"}, {"D"}},
         {"A", "B", "C"}},
        {"C_START at index 0", {{"C_START"}, {"A"}, {"C_END"}}, {}},
        {"C_END missing", {{"X"}, {"C_START"}, {"A"}, {"B"}}, {}},
        {"first C_END before C_START", {{"X"}, {"C_END"}, {"C_START"}, {"A"}, {"C_END"}}, {}},
        {"adjacent markers", {{"X"}, {"C_START"}, {"C_END"}}, {}},
        {"nested markers and sizes are taken",
         {{"X"},
          {"C_START"},
          {"A", 8704},
          {"C_START"},
          {"F_START"},
          {"c_end"},
          {"C_END "},
          {"B", 65536},
          {"C_END"}},
         {"A", "C_START", "F_START", "c_end", "C_END ", "B"}},
        {"C_END found up to its first NUL",
         {{"X"}, {"C_START"}, {"A"}, {"C_END\0xy"sv}, {"B"}, {"C_END"}},
         {"A"}},
        {"lower-case C_START is no marker", {{"X"}, {"c_start"}, {"A"}, {"C_END"}}, {}},
    };
    for (const Case& c : cases) {
        LumpLists lists;
        // The pass kind doesn't matter here, since colormaps are shared by both passes.
        collect_into(lists, Wad::pwad, directory_of(c.directory));
        EXPECT_EQ(lists.colormaps, names(c.colormaps))
            << c.what << ": got " << shown(lists.colormaps);
    }
}

// The shared lists take the IWAD's names first; each WAD keeps its own flat list.
TEST_F(CollectLumpLists, IwadThenPwad) {
    collect(Wad::iwad, {{"X"},
                        {"F_START"},
                        {"IFLAT"},
                        {"F_END"},
                        {"SKY", 65536},
                        {"C_START"},
                        {"ICMAP"},
                        {"C_END"}});
    collect(Wad::pwad, {{"X"},
                        {"FF_START"},
                        {"PFLAT"},
                        {"FF_END"},
                        {"SKY", 65536},
                        {"C_START"},
                        {"PCMAP"},
                        {"C_END"}});
    EXPECT_EQ(lists.iwad_flats, names({"IFLAT"}));
    EXPECT_EQ(lists.pwad_flats, names({"PFLAT"}));
    // The 64K list keeps duplicates: SKY from both WADs appears twice, IWAD first.
    EXPECT_EQ(lists.lumps_64k, names({"SKY", "SKY"}));
    EXPECT_EQ(lists.colormaps, names({"ICMAP", "PCMAP"}));
}

} // namespace
} // namespace zov
