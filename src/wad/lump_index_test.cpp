#include "wad/lump_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "wad_builder.h"

namespace zov {
namespace {

// A name from any bytes, NULs included: std::string_view("AB\0xy", 5).
LumpName raw(std::string_view bytes) {
    return make_lump_name(bytes);
}

void build_index(LumpIndex& index, const std::vector<LumpName>& names, bool presize = true) {
    index.reset(presize ? names.size() : 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        index.index_lump(static_cast<std::int32_t>(i), DirectoryEntry{0, 0, names[i]});
}

// prefix followed by the number, as a name.
LumpName numbered(char prefix, int number) {
    std::string text(1, prefix);
    text += std::to_string(number);
    return raw(text);
}

// The directory index that find answers, or -1 for none.
std::int32_t found_at(LumpIndex& index, const LumpName& name) {
    const LumpNode* node = index.find(name);
    return node == nullptr ? -1 : node->directory_index;
}

// The earliest entry that lump_names_match accepts: what every lookup must answer.
std::int32_t linear_scan(const std::vector<LumpName>& names, const LumpName& query) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (lump_names_match(names[i], query))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

TEST(LumpIndex, LookupsFollowTheIndexComparison) {
    using namespace std::string_view_literals;
    const std::vector<LumpName> directory = {
        raw("PNAMES"),       // 0
        raw("pnames"),       // 1: a case twin, hidden by entry 0
        raw("FLAT1   "),     // 2: space-padded
        raw("AB\0xy"sv),     // 3: bytes after the first NUL
        raw("\x80\xC1\x9F"), // 4: top-bit bytes
        raw("TEXTURE1"),     // 5
        raw("TEXTURE1"),     // 6: exact duplicate, hidden by entry 5
        raw("wall"),         // 7
        raw("F_START"),      // 8
        raw("[0]"),          // 9
    };
    LumpIndex index;
    build_index(index, directory);

    struct Case {
        const char* what;
        LumpName query;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"exact name at index 0", raw("PNAMES"), 0},
        {"lower case finds the earliest twin", raw("pnames"), 0},
        {"mixed case", raw("PnAmEs"), 0},
        {"NUL-padded query finds space-padded name", raw("FLAT1"), 2},
        {"space-padded query", raw("FLAT1   "), 2},
        {"bytes after NUL take part", raw("AB"), -1},
        {"bytes after NUL, other case", raw("AB\0XY"sv), 3},
        {"bytes after NUL, space for NUL", raw("AB XY"), 3},
        {"top-bit twins", raw("\xA0\xE1\xBF"), 4},
        {"top-bit exact", raw("\x80\xC1\x9F"), 4},
        {"top-bit, other than bit 0x20", raw("\x80\xC2\x9F"), -1},
        {"duplicate: earliest wins", raw("TEXTURE1"), 5},
        {"upper-case query for lower-case name", raw("WALL"), 7},
        {"underscore matches DEL", raw("F\x7FSTART"), 8},
        {"brackets and digits match their twins", raw("{\x10}"), 9},
        {"bit 0x10 matters", raw("QNAMES"), -1},
        {"prefix of a name", raw("PNAME"), -1},
        {"absent", raw("MISSING"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found_at(index, c.query), c.expected) << c.what;
        EXPECT_EQ(linear_scan(directory, c.query), c.expected) << c.what << " (linear scan)";
    }
}

TEST(LumpIndex, NodesStartWithoutPatchData) {
    LumpIndex index;
    build_index(index, {raw("PATCH1")});
    const LumpNode* node = index.find(raw("PATCH1"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, raw("PATCH1"));
    EXPECT_EQ(node->patch.width, 0);
    EXPECT_EQ(node->patch.height, 0);
    EXPECT_EQ(node->patch.mask, nullptr);
}

TEST(LumpIndex, EmptyIndexFindsNothing) {
    LumpIndex never_reset;
    EXPECT_EQ(never_reset.find(raw("PNAMES")), nullptr);

    LumpIndex index;
    build_index(index, {});
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(LumpName{}), nullptr);
    EXPECT_EQ(index.find(raw("PNAMES")), nullptr);

    // A reset drops the nodes of an earlier build.
    build_index(index, {raw("PNAMES")});
    index.reset(0);
    EXPECT_EQ(index.find(raw("PNAMES")), nullptr);
}

// All eight positions, NULs and the bytes after them included, take part; a byte
// matches itself and the byte that differs from it only in bit 0x20.
TEST(LumpNamesMatch, EveryByteMatchesOnlyItsBit0x20Twin) {
    for (std::size_t position = 0; position < 8; ++position) {
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                LumpName x = raw("ABCDEFGH");
                LumpName y = x;
                x[position] = static_cast<std::uint8_t>(a);
                y[position] = static_cast<std::uint8_t>(b);
                const bool twins = a == b || (a ^ b) == 0x20;
                ASSERT_EQ(lump_names_match(x, y), twins) << position << ' ' << a << ' ' << b;
                ASSERT_EQ(lump_name_key(x) == lump_name_key(y), twins)
                    << position << ' ' << a << ' ' << b;
            }
        }
    }
}

TEST(LumpNamesMatch, NamedPairs) {
    struct Pair {
        std::uint8_t a;
        std::uint8_t b;
        bool match;
    };
    const Pair pairs[] = {
        {0x00, 0x20, true},  {0x1F, 0x3F, true},  {0x40, 0x60, true},  {0x5F, 0x7F, true},
        {0x80, 0xA0, true},  {0x9F, 0xBF, true},  {0xC0, 0xE0, true},  {0xDF, 0xFF, true},
        {'A', 'a', true},    {0x00, 0x40, false}, {0x00, 0x80, false}, {0x20, 0x60, false},
        {0x41, 0x51, false}, {0x80, 0x00, false}, {0xA0, 0xE0, false},
    };
    for (const Pair& p : pairs) {
        LumpName x{}, y{};
        x[7] = p.a; // the last byte, behind a run of NULs
        y[7] = p.b;
        EXPECT_EQ(lump_names_match(x, y), p.match) << int(p.a) << '~' << int(p.b);
        EXPECT_EQ(lump_names_match(y, x), p.match) << int(p.b) << '~' << int(p.a);
    }
}

// Directory indexes go past the signed 16-bit range: every entry keeps its real index.
TEST(LumpIndex, DirectoryOfMoreThan32768Entries) {
    constexpr int count = 40000;
    std::vector<LumpName> names;
    for (int i = 0; i < count; ++i)
        names.push_back(numbered('L', i));
    names[35000] = raw("L33000"); // a later duplicate past 32,767
    LumpIndex index;
    build_index(index, names);
    EXPECT_EQ(index.size(), static_cast<std::size_t>(count));
    for (int i : {0, 32767, 32768, 32769, 39999})
        EXPECT_EQ(found_at(index, numbered('l', i)), i);
    EXPECT_EQ(found_at(index, raw("L33000")), 33000);
    EXPECT_EQ(found_at(index, raw("L35000")), -1);
    EXPECT_EQ(found_at(index, raw("L40000")), -1);
}

// Random names from an alphabet rich in case- and bit-0x20 twins, so that many
// lookups meet several matching entries; the index must answer the earliest each time.
TEST(LumpIndex, AgreesWithLinearScanOnRandomNames) {
    const std::uint8_t alphabet[] = {'A',  'a',  'B',  0x00, 0x20, 0x40, 0x60, 0x80,
                                     0xA0, 0xC0, 0xE0, '_',  0x7F, '1',  0x11};
    std::mt19937 random(20240501);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    // The first varied bytes from the alphabet, the rest NUL or space at random.
    auto random_name = [&](std::size_t varied) {
        LumpName name{};
        for (std::size_t i = 0; i < 8; ++i)
            name[i] = i < varied ? alphabet[pick(random)] : (random() & 1) ? 0x00 : 0x20;
        return name;
    };
    for (std::size_t size : {1u, 31u, 32u, 33u, 64u, 65u, 500u, 3000u}) {
        for (bool presize : {true, false}) {
            std::vector<LumpName> names;
            for (std::size_t i = 0; i < size; ++i)
                names.push_back(random_name(i % 3 + 1));
            LumpIndex index;
            build_index(index, names, presize);
            for (int q = 0; q < 2000; ++q) {
                const LumpName query = random_name(q % 3 + 1);
                ASSERT_EQ(found_at(index, query), linear_scan(names, query))
                    << "size " << size << (presize ? "" : " grown") << " query " << q;
            }
            for (const LumpName& name : names)
                ASSERT_EQ(found_at(index, name), linear_scan(names, name));
        }
    }
}

// Names that differ only in their last two bytes must spread over the table like any
// others; every one is found, under its own entry, also through its bit-0x20 twin.
TEST(LumpIndex, NamesDifferingOnlyInTheirLastTwoBytes) {
    std::vector<LumpName> names;
    for (const std::string& text : test::clustered_lump_names())
        names.push_back(raw(text));
    ASSERT_EQ(names.size(), 129032u);
    for (bool presize : {true, false}) {
        LumpIndex index;
        build_index(index, names, presize);
        for (std::size_t i = 0; i < names.size(); ++i) {
            LumpName twin = names[i];
            twin[7] ^= 0x20;
            ASSERT_EQ(found_at(index, names[i]), static_cast<std::int32_t>(i)) << i;
            ASSERT_EQ(found_at(index, twin), static_cast<std::int32_t>(i)) << i;
        }
        EXPECT_EQ(found_at(index, raw("CLUST0")), -1);
        EXPECT_EQ(found_at(index, raw("CLUST8AB")), -1);
        EXPECT_EQ(found_at(index, raw("CLUST0\x01 ")), -1); // a space folds to NUL: no tail
    }
}

class PatchLookup : public testing::Test {
  protected:
    PatchLookup() {
        build_index(iwad, {raw("WALL"), raw("DOOR"), raw("SHARED")});
        build_index(pwad, {raw("shared"), raw("NEWONE")});
    }
    std::int32_t iwad_index_of(const char* name) {
        LumpNode* node = patches.find(raw(name));
        if (node == nullptr)
            return -1;
        return node == iwad.find(raw(name)) ? node->directory_index : -2;
    }
    std::int32_t pwad_index_of(const char* name) {
        LumpNode* node = patches.find(raw(name));
        if (node == nullptr)
            return -1;
        return node == pwad.find(raw(name)) ? node->directory_index : -2;
    }
    LumpIndex iwad;
    LumpIndex pwad;
    PatchIndexes patches{nullptr, &iwad, {}};
};

TEST_F(PatchLookup, PwadFirstWhenInUse) {
    patches.pwad = &pwad;
    EXPECT_EQ(pwad_index_of("SHARED"), 0); // the PWAD's lower-case name hides the IWAD's
    EXPECT_EQ(pwad_index_of("NEWONE"), 1);
    EXPECT_EQ(iwad_index_of("DOOR"), 1);
    EXPECT_EQ(patches.find(raw("NOWHERE")), nullptr);
}

TEST_F(PatchLookup, IwadOnlyWithoutPwad) {
    EXPECT_EQ(iwad_index_of("SHARED"), 2);
    EXPECT_EQ(patches.find(raw("NEWONE")), nullptr);
    EXPECT_EQ(found_at(pwad, raw("NEWONE")), 1);
}

} // namespace
} // namespace zov
