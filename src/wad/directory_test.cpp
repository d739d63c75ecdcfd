/*
 * Tests loading a WAD directory from temporary files built with WadBuilder. Some tests check that
 * entries are parsed exactly as stored. Others check that the lump index is filled from them and
 * that find_lump matches names only up to the first NUL. The rest check that any header or
 * directory not lying wholly inside the file ends the run with a one-line FatalError naming the
 * file.
 */
#include "wad/directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "wad_builder.h"

namespace zov {
namespace {

using test::Bytes;
using test::WadBuilder;
using namespace std::string_view_literals;

// A file in a fresh temporary directory, removed with it.
class TempWad {
  public:
    // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable buffer. A failure
    // throws, so no test ever runs without its own directory.
    TempWad() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zov_directory_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        directory_ = pattern;
        path_ = (directory_ / "test.wad").string();
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~TempWad() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    // Each call overwrites the same test.wad and returns its path for opening.
    const std::string& write(const Bytes& bytes) {
        test::write_file(path_, bytes);
        return path_;
    }

  private:
    std::filesystem::path directory_;
    std::string path_;
};

class LoadDirectory : public testing::Test {
  protected:
    Directory load(const Bytes& bytes) {
        WadFile wad(file.write(bytes));
        return load_directory(wad, index);
    }
    // The line of the FatalError that loading throws, or "" when it loads.
    std::string failure(const Bytes& bytes) {
        // Only FatalError is caught; any other exception escapes and fails the test.
        try {
            load(bytes);
        } catch (const FatalError& error) {
            return error.what();
        }
        return "";
    }
    // The directory index of the node found for name, or -1 for none.
    std::int32_t indexed_at(const char* name) {
        const LumpNode* node = index.find(make_lump_name(name));
        return node == nullptr ? -1 : node->directory_index;
    }
    TempWad file;
    LumpIndex index;
};

// Writes the tag's bytes as given, then count and offset; a 4-byte tag gives the 12-byte header.
Bytes header(std::string_view tag, std::int32_t count, std::int32_t offset) {
    Bytes out(tag.begin(), tag.end());
    test::put_i32(out, count);
    test::put_i32(out, offset);
    return out;
}

// ODD has offset -5 and size -1, showing that loading does not check entries against the file.
WadBuilder sample() {
    return WadBuilder()
        .add("PNAMES", Bytes(12, 1))
        .add("F_START")
        .add("FLAT1", Bytes(4096, 2))
        .add_entry("ODD", -5, -1) // read as stored, however odd
        .add("F_END");
}

void expect_sample(const Directory& directory, const Bytes& bytes) {
    ASSERT_EQ(directory.entries.size(), 5u);
    const char* names[] = {"PNAMES", "F_START", "FLAT1", "ODD", "F_END"};
    // Markers are stored with size 0.
    const std::int32_t sizes[] = {12, 0, 4096, -1, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(directory.entries[i].name, make_lump_name(names[i])) << i;
        EXPECT_EQ(directory.entries[i].size, sizes[i]) << i;
    }
    EXPECT_EQ(directory.entries[3].offset, -5);
    // The data offsets point at the lumps' bytes.
    EXPECT_EQ(bytes[static_cast<std::size_t>(directory.entries[0].offset)], 1);
    EXPECT_EQ(bytes[static_cast<std::size_t>(directory.entries[2].offset)], 2);
}

TEST_F(LoadDirectory, DirectoryAfterTheData) {
    const Bytes bytes = sample().build("IWAD");
    const Directory directory = load(bytes);
    expect_sample(directory, bytes);
    // The lowercase query finds FLAT1 in the index, while find_lump is case-sensitive.
    EXPECT_EQ(indexed_at("flat1"), 2);
    // There is one index node per entry, five in all.
    EXPECT_EQ(index.size(), 5u);
}

// The type tag is never examined.
TEST_F(LoadDirectory, DirectoryBeforeTheDataAnyTag) {
    // The second argument puts the directory right after the header.
    const Bytes bytes = sample().build("JUNK", true);
    const Directory directory = load(bytes);
    expect_sample(directory, bytes);
    EXPECT_EQ(indexed_at("F_END"), 4);
}

TEST_F(LoadDirectory, EmptyDirectory) {
    // A count of 0 makes the directory 0 bytes long, so it fits at offset 12, the file's end, and
    // equally at offset 0.
    for (const Bytes& bytes : {header("PWAD", 0, 12), header("PWAD", 0, 0)}) {
        const Directory directory = load(bytes);
        EXPECT_TRUE(directory.entries.empty());
        EXPECT_EQ(directory.find_lump(""), -1);
        EXPECT_EQ(directory.find_lump("F_START"), -1);
        EXPECT_EQ(indexed_at("PNAMES"), -1);
    }
}

TEST_F(LoadDirectory, ReleaseKeepsTheIndex) {
    Directory directory = load(sample().build());
    release_directory(directory);
    // Only the entries go; the index built at load still answers.
    EXPECT_TRUE(directory.entries.empty());
    EXPECT_NE(indexed_at("PNAMES"), -1);
}

TEST_F(LoadDirectory, FindLumpComparesExactlyUpToTheFirstNul) {
    const Directory directory = load(WadBuilder()
                                         .add("F_START") // 0
                                         .add("f_start")
                                         .add("FLAT1   ")
                                         .add("AB\0junk"sv)
                                         .add("EIGHTCHR")
                                         .add("F_START") // 5: a later duplicate
                                         .add("\0XYZ"sv) // 6: empty name with bytes after
                                         .add("C_END\0\xFF"sv)
                                         .build());
    struct Case {
        std::string_view query;
        std::int32_t expected;
    };
    // Traces: "AB" matches "AB\0junk" because the mask covers A, B and the NUL. "FLAT1" misses
    // "FLAT1   " because byte 5 is a space, not a NUL. "" matches entry 6 on its leading NUL
    // alone. Queries longer than 8 bytes or holding a NUL give -1. "F_START" gives 0, not the
    // later duplicate 5.
    const Case cases[] = {
        {"F_START", 0}, {"f_start", 1},     {"F_Start", -1}, {"FLAT1", -1},   {"FLAT1   ", 2},
        {"AB", 3},      {"AB\0junk"sv, -1}, {"EIGHTCHR", 4}, {"EIGHTCH", -1}, {"EIGHTCHRX", -1},
        {"", 6},        {"XYZ", -1},        {"C_END", 7},    {"C_END ", -1},  {"ABSENT", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(directory.find_lump(c.query), c.expected) << c.query;
}

TEST_F(LoadDirectory, HeaderOrDirectoryOutsideTheFileEndsTheRun) {
    const Bytes lump(40, 0);
    auto with_data = [&](Bytes bytes) {
        bytes.insert(bytes.end(), lump.begin(), lump.end());
        return bytes; // 52 bytes: a 12-byte header and 40 more
    };
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Traces: count 3 at offset 5 needs 48 bytes, but 52 - 5 leaves 47. Count 1 at offset 52 needs
    // 16 bytes where none remain. Count 0x10000000 times 16 is computed in 64 bits as 2^32, far
    // past 40, so it cannot wrap to 0.
    const Case cases[] = {
        {"empty file", {}},
        {"shorter than a header", Bytes(11, 0)},
        {"negative count", with_data(header("IWAD", -1, 12))},
        {"most negative count", with_data(header("IWAD", min, 12))},
        {"negative offset", with_data(header("IWAD", 1, -1))},
        {"most negative offset", with_data(header("IWAD", 1, min))},
        {"offset past the end", with_data(header("IWAD", 1, 53))},
        {"largest offset", with_data(header("IWAD", 1, max))},
        {"directory at the very end", with_data(header("IWAD", 1, 52))},
        {"one byte of the directory missing", with_data(header("IWAD", 3, 5))},
        {"count 0x7fffffff", with_data(header("IWAD", max, 12))},
        {"count x16 wraps 32 bits to 0", with_data(header("IWAD", 0x10000000, 12))},
        {"count x16 overflows int32", with_data(header("IWAD", 0x08000000, 12))},
        {"count x16 + offset overflows int32", with_data(header("IWAD", 0x07FFFFFF, 20))},
    };
    for (const Case& c : cases) {
        const std::string line = failure(c.bytes);
        // Every refusal starts with the fatal-error prefix, names the file and stays on one line.
        EXPECT_EQ(line.rfind("==    Error: ", 0), 0u) << c.what << ": " << line;
        EXPECT_NE(line.find("test.wad"), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << c.what << ": " << line;
    }
    // The boundary: a directory that ends exactly at the end of the file is whole.
    EXPECT_EQ(failure(with_data(header("IWAD", 2, 20))), "");
}

// Every prefix of a valid WAD either loads or ends the run cleanly; it loads exactly
// when the header and the whole directory lie inside the prefix.
TEST_F(LoadDirectory, CutAtEveryLength) {
    for (bool directory_first : {false, true}) {
        const Bytes whole = WadBuilder()
                                .add("PNAMES", Bytes(7, 1))
                                .add("F_START")
                                .add("FLAT", Bytes(9, 2))
                                .add("F_END")
                                .build("PWAD", directory_first);
        // With the directory first, the header and 4 entries end at 12 + 64 = 76, so a prefix cut
        // inside the lump data still loads. Otherwise the directory ends the file, and only the
        // whole file loads.
        const std::size_t directory_end = directory_first ? 12 + 4 * 16 : whole.size();
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            const std::string line = failure(prefix);
            // A prefix loads from exactly the directory's end onward, and at no length below it.
            if (length >= directory_end) {
                EXPECT_EQ(line, "") << "length " << length;
            } else {
                EXPECT_EQ(line.rfind("==    Error: ", 0), 0u) << "length " << length;
            }
        }
    }
}

} // namespace
} // namespace zov
