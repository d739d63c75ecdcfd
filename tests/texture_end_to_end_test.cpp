// Runs of the program on built WADs, seen from the texture section of the TDT file and
// the texture lines of the listing: which WAD's TEXTURE1 is read, special names, the
// count, the order of the records, and damaged TEXTURE1 and PNAMES lumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console_text.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

using namespace std::string_literals;

const std::string lists_heading = "\nFLATS\n\n";

// One texture record of the TDT file.
struct Record {
    std::string name; // 8 bytes
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t patch_count = 0;
    std::int16_t transparent = 0;
    Bytes column_map;
    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
    out << '"';
    for (char c : r.name)
        out << (c == '\0' ? '.' : c);
    out << "\" " << r.width << 'x' << r.height << " count " << r.patch_count << " transparent "
        << r.transparent;
    if (!r.column_map.empty()) {
        out << " map ";
        for (std::uint8_t b : r.column_map)
            out << int{b};
    }
    return out;
}

std::string name8(std::string_view text) {
    std::string out(text.substr(0, 8));
    out.resize(8, '\0');
    return out;
}

Record record(std::string_view name, std::int16_t width, std::int16_t height,
              std::int16_t patch_count, std::int16_t transparent, Bytes column_map = {}) {
    return {name8(name), width, height, patch_count, transparent, std::move(column_map)};
}

// Reads little-endian fields from the start of a TDT file.
class TdtReader {
  public:
    explicit TdtReader(const Bytes& bytes) : bytes_(bytes) {}
    bool has(std::size_t n) const { return at_ + n <= bytes_.size(); }
    std::int32_t i32() {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | take(at_ + static_cast<std::size_t>(i));
        at_ += 4;
        return static_cast<std::int32_t>(v);
    }
    std::int16_t i16() {
        const auto v = static_cast<std::uint16_t>(take(at_) | take(at_ + 1) << 8);
        at_ += 2;
        return static_cast<std::int16_t>(v);
    }
    std::string bytes(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += static_cast<char>(take(at_ + i));
        at_ += n;
        return out;
    }
    Bytes rest() const {
        return Bytes(bytes_.begin() + static_cast<long>(std::min(at_, bytes_.size())),
                     bytes_.end());
    }

  private:
    std::uint8_t take(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : 0; }
    const Bytes& bytes_;
    std::size_t at_ = 0;
};

struct TextureSection {
    std::int32_t count = 0;
    std::vector<Record> records;
    Bytes rest; // the name list sections that follow
};

// The texture section at the start of tdt, as many records as its count says.
TextureSection read_texture_section(const Bytes& tdt) {
    TdtReader reader(tdt);
    TextureSection section;
    section.count = reader.i32();
    for (std::int32_t k = 0; k < section.count && reader.has(16); ++k) {
        Record r;
        r.name = reader.bytes(8);
        r.width = reader.i16();
        r.height = reader.i16();
        r.patch_count = reader.i16();
        r.transparent = reader.i16();
        if (r.patch_count > 1) {
            const std::string map = reader.bytes(static_cast<std::size_t>(r.width));
            r.column_map.assign(map.begin(), map.end());
        }
        section.records.push_back(r);
    }
    section.rest = reader.rest();
    return section;
}

// The five name list sections when every list is empty.
const Bytes empty_lists(20, 0);

// The listing lines of the records, as -p prints them.
std::string texture_lines(const std::vector<Record>& records) {
    std::string out;
    for (const Record& r : records) {
        out += r.name;
        for (int value : {r.width, r.height, r.patch_count, r.transparent}) {
            std::string number = std::to_string(value);
            out += "\t" + std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number;
        }
        out += "\n";
        if (r.patch_count > 1) {
            for (std::uint8_t b : r.column_map)
                out += static_cast<char>('0' + b);
            out += "\n";
        }
    }
    return out;
}

struct Outcome {
    ProgramResult result;
    std::optional<Bytes> tdt;

    // The lines printed between the listing header and the list sections, without
    // warning lines.
    std::string texture_part() const {
        const auto begin = result.out.find(listing_header);
        const auto end = result.out.find(lists_heading);
        if (begin == std::string::npos || end == std::string::npos)
            return result.out;
        const std::string part =
            result.out.substr(begin + listing_header.size(), end - begin - listing_header.size());
        std::string out;
        for (std::size_t at = 0; at < part.size();) {
            const std::size_t next = std::min(part.find('\n', at), part.size() - 1) + 1;
            if (part.compare(at, 13, "==  Warning: ") != 0)
                out += part.substr(at, next - at);
            at = next;
        }
        return out;
    }
    int warnings() const {
        int n = 0;
        for (auto at = result.out.find("==  Warning: "); at != std::string::npos;
             at = result.out.find("==  Warning: ", at + 1))
            ++n;
        return n;
    }
};

// Runs zov_pre -p with iwad.wad and, when given, pwad.wad.
Outcome run_with(const Bytes& iwad, const std::optional<Bytes>& pwad = std::nullopt) {
    WadRun run = run_on_wads(iwad, pwad, {"-p"});
    return {std::move(run.result), std::move(run.tdt)};
}

// Checks a run that ends normally with the given records and empty name lists.
void expect_textures(const Outcome& run, std::int32_t count, const std::vector<Record>& records) {
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    ASSERT_TRUE(run.tdt.has_value());
    const TextureSection section = read_texture_section(*run.tdt);
    EXPECT_EQ(section.count, count);
    EXPECT_EQ(section.records, records);
    EXPECT_EQ(section.rest, empty_lists);
    EXPECT_EQ(run.texture_part().find(texture_lines(records)), 0u) << run.texture_part();
}

// 64 × 128 with a window: rows 32 to 95 of columns 16 to 47 are see-through.
Bytes window_picture() {
    std::vector<Column> columns;
    for (int x = 0; x < 64; ++x)
        columns.push_back(x >= 16 && x < 48 ? Column{{0, 32}, {96, 32}} : Column{{0, 128}});
    return make_picture(64, 128, columns);
}

// Patch indexes of the patch table that iwad_with gives.
enum : std::int16_t { wall, grate, small, nosuch };

// An IWAD whose PNAMES lists WALL (opaque 64 × 128), GRATE (64 × 128 with a window),
// SMALL (opaque 16 × 16) and NOSUCH (held by no WAD), with the given TEXTURE1.
Bytes iwad_with(const Bytes& texture1) {
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL", "GRATE", "SMALL", "NOSUCH"}))
        .add("TEXTURE1", texture1)
        .add("WALL", make_solid_picture(64, 128))
        .add("GRATE", window_picture())
        .add("SMALL", make_solid_picture(16, 16))
        .build("IWAD");
}

// The body of one definition, as make_texture1 lays it out.
Bytes definition_body(const TextureDefinition& definition) {
    const Bytes lump = make_texture1({definition});
    return Bytes(lump.begin() + 8, lump.end());
}

// A TEXTURE1 lump of count, offsets and then bodies: offsets count from the lump's start.
Bytes raw_texture1(std::int32_t count, const std::vector<std::int32_t>& offsets,
                   const Bytes& bodies = {}) {
    Bytes out;
    put_i32(out, count);
    for (std::int32_t offset : offsets)
        put_i32(out, offset);
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}

// Bodies laid one after another behind an offset table of table_entries; returns each
// body's offset through offsets.
Bytes bodies_after_table(const std::vector<TextureDefinition>& definitions,
                         std::size_t table_entries, std::vector<std::int32_t>& offsets) {
    Bytes bodies;
    const auto start = static_cast<std::int32_t>(4 + 4 * table_entries);
    for (const TextureDefinition& d : definitions) {
        offsets.push_back(start + static_cast<std::int32_t>(bodies.size()));
        const Bytes body = definition_body(d);
        bodies.insert(bodies.end(), body.begin(), body.end());
    }
    return bodies;
}

TEST(TexturePass, SpecialNamesAreRecordedWithoutAnalysis) {
    // Every definition names a patch that no WAD holds: only special names keep a record.
    auto missing = [](std::string name) {
        return TextureDefinition{name, 64, 128, {{0, 0, nosuch}, {32, 0, nosuch}}};
    };
    const Outcome run = run_with(iwad_with(make_texture1({
        missing("SKY2"),
        missing("SKY2TALL"),
        missing("sky2"),
        missing("SKY1"),
        missing("SKINEDGE"),
        missing("SKINEDG"),
        missing("skinedge"),
        missing("ZZZFACE3"),
        missing("ZZZFACE"),
        missing(std::string("SKY\0"
                            "2",
                            5)),
        {"SKY2NEG", -5, -7, {{0, 0, nosuch}}}, // not analysed, so its sizes are no error
    })));
    expect_textures(run, 5,
                    {record("SKY2", 64, 128, 1, 0), record("SKY2TALL", 64, 128, 1, 0),
                     record("SKINEDGE", 64, 128, 1, 0), record("ZZZFACE3", 64, 128, 1, 0),
                     record("SKY2NEG", -5, -7, 1, 0)});
}

TEST(TexturePass, RecordsFollowTheAnalysis) {
    const Outcome run = run_with(iwad_with(make_texture1({
        {"PLAIN", 64, 128, {{0, 0, wall}}},
        {"WINDOW", 64, 128, {{0, 0, grate}}},
        {"LOST", 64, 128, {{0, 0, wall}, {0, 0, nosuch}}},
        {"SHARED", 96, 128, {{0, 0, wall}, {32, 0, wall}, {48, 40, small}}},
        {"EMPTY", 32, 32, {}},
        {"NOSIZE", 0, 0, {{0, 0, nosuch}}},
    })));
    Bytes shared_map(96, 0);
    for (int x = 32; x < 64; ++x)
        shared_map[static_cast<std::size_t>(x)] = 1;
    expect_textures(run, 5,
                    {record("PLAIN", 64, 128, 1, 0), record("WINDOW", 64, 128, 1, 1),
                     record("SHARED", 96, 128, 3, 0, shared_map), record("EMPTY", 32, 32, 1, 1),
                     record("NOSIZE", 0, 0, 1, 0)});
    // The exact listing lines of one record and its column map.
    EXPECT_NE(run.result.out.find("SHARED\0\0\t  96\t 128\t   3\t   0\n"s + std::string(32, '0') +
                                  std::string(32, '1') + std::string(32, '0') + "\n"),
              std::string::npos);
}

TEST(TexturePass, DefinitionsFollowTheOffsetTable) {
    const std::vector<TextureDefinition> definitions = {
        {"FIRST", 64, 128, {{0, 0, wall}}},
        {"SECOND", 64, 128, {{0, 0, grate}}},
        {"THIRD", 16, 16, {{0, 0, small}}},
    };
    std::vector<std::int32_t> at;
    const Bytes bodies = bodies_after_table(definitions, 4, at);
    // Third, first, first again, second.
    const Outcome run = run_with(iwad_with(raw_texture1(4, {at[2], at[0], at[0], at[1]}, bodies)));
    expect_textures(run, 4,
                    {record("THIRD", 16, 16, 1, 0), record("FIRST", 64, 128, 1, 0),
                     record("FIRST", 64, 128, 1, 0), record("SECOND", 64, 128, 1, 1)});
    EXPECT_EQ(run.warnings(), 0) << run.result.out;
}

TEST(TexturePass, CountsOfZeroOrLessAreWrittenAsGiven) {
    for (std::int32_t count : {0, -1, -5}) {
        SCOPED_TRACE(count);
        // Offsets and a body stand behind the count, but no definition is read.
        std::vector<std::int32_t> at;
        const Bytes bodies = bodies_after_table({{"UNREAD", 64, 128, {{0, 0, wall}}}}, 1, at);
        const Outcome run = run_with(iwad_with(raw_texture1(count, at, bodies)));
        expect_textures(run, count, {});
        EXPECT_EQ(run.texture_part(), "");
    }
}

TEST(TexturePass, DroppedTexturesAreSaidInPlace) {
    const Outcome run = run_with(iwad_with(make_texture1({
        {"KEPT1", 64, 128, {{0, 0, wall}}},
        {"GONE1", 64, 128, {{0, 0, nosuch}}},
        {"KEPT2", 64, 128, {{0, 0, grate}, {0, 0, wall}}},
        {"GONE2", 64, 128, {{0, 0, wall}, {0, 0, 4}}}, // index past the patch table
        {"GONE3", 64, 128, {{0, 0, -1}}},
    })));
    expect_textures(run, 2,
                    {record("KEPT1", 64, 128, 1, 0), record("KEPT2", 64, 128, 2, 0, Bytes(64, 1))});
    const std::string left_out = "==  Warning: texture \"GONE";
    EXPECT_NE(run.result.out.find(texture_lines({record("KEPT1", 64, 128, 1, 0)}) + left_out +
                                  "1\" is left out: patch \"NOSUCH\" is missing\n" +
                                  texture_lines({record("KEPT2", 64, 128, 2, 0, Bytes(64, 1))}) +
                                  left_out +
                                  "2\" is left out: its patch number 4 is not in PNAMES, which "
                                  "lists 4 patches\n" +
                                  left_out +
                                  "3\" is left out: its patch number -1 is not in PNAMES, which "
                                  "lists 4 patches\n"),
              std::string::npos)
        << run.result.out;
}

TEST(TexturePass, TheTextureWadIsThePwad) {
    // The IWAD lists WALL, GRATE, SMALL; it also holds UNLISTED, which only the PWAD's
    // PNAMES names: the PWAD pass decodes it.
    const Bytes iwad = WadBuilder()
                           .add("PNAMES", make_pnames({"WALL", "GRATE", "SMALL"}))
                           .add("TEXTURE1", make_texture1({{"IWADTEX", 64, 128, {{0, 0, 0}}}}))
                           .add("WALL", make_solid_picture(64, 128))
                           .add("GRATE", window_picture())
                           .add("SMALL", make_solid_picture(16, 16))
                           .add("UNLISTED", make_solid_picture(64, 128))
                           .build("IWAD");
    // The PWAD's own WALL is 16 wide; OWN only the PWAD holds; its SMALL is empty, so the
    // PWAD pass leaves it undecoded, and it hides the IWAD's.
    const Bytes pwad =
        WadBuilder()
            .add("PNAMES", make_pnames({"wall", "GRATE", "OWN", "UNLISTED", "SMALL"}))
            .add("TEXTURE1", make_texture1({
                                 {"SHADOW", 64, 128, {{0, 0, 0}, {0, 0, 0}}},
                                 {"FROMIWAD", 64, 128, {{0, 0, 1}}},
                                 {"OWNPATCH", 64, 128, {{0, 0, 2}}},
                                 {"UNLIST1", 64, 128, {{0, 0, 3}}},
                                 {"UNLIST2", 16, 16, {{0, 0, 3}, {0, 0, 0}}},
                                 {"HIDDEN", 16, 16, {{0, 0, 4}, {0, 0, 4}}},
                             }))
            .add("WALL", make_solid_picture(16, 128))
            .add("OWN", window_picture())
            .add("SMALL")
            .build("PWAD");
    const Outcome run = run_with(iwad, pwad);
    Bytes shadow_map(64, 0);
    for (int x = 0; x < 16; ++x)
        shadow_map[static_cast<std::size_t>(x)] = 1;
    expect_textures(run, 6,
                    {record("SHADOW", 64, 128, 2, 1, shadow_map), record("FROMIWAD", 64, 128, 1, 1),
                     record("OWNPATCH", 64, 128, 1, 1), record("UNLIST1", 64, 128, 1, 0),
                     record("UNLIST2", 16, 16, 2, 0, Bytes(16, 1)),
                     record("HIDDEN", 16, 16, 1, 1)});
    EXPECT_EQ(run.result.out.find("IWADTEX"), std::string::npos);
}

TEST(TexturePass, TextureTwoIsNeverRead) {
    const Bytes iwad = WadBuilder()
                           .add("PNAMES", make_pnames({"WALL"}))
                           .add("TEXTURE1", make_texture1({{"ONE", 64, 128, {{0, 0, 0}}}}))
                           .add("TEXTURE2", make_texture1({{"TWO", 64, 128, {{0, 0, 0}}}}))
                           .add("WALL", make_solid_picture(64, 128))
                           .build("IWAD");
    expect_textures(run_with(iwad), 1, {record("ONE", 64, 128, 1, 0)});
}

// A WAD with one flat, so that whether its lists were collected shows.
Bytes wad_with_flat(std::string_view flat, const std::optional<Bytes>& texture1,
                    std::string_view tag) {
    WadBuilder wad;
    wad.add("PNAMES", make_pnames({"WALL"})).add("WALL", make_solid_picture(64, 128));
    if (texture1)
        wad.add("TEXTURE1", *texture1);
    wad.add("F_START").add(flat, Bytes(4096, 0)).add("F_END");
    return wad.build(tag);
}

// The name list sections when the flats are the given names and the rest is empty.
Bytes lists_with_flats(const std::vector<std::string>& flats) {
    Bytes out;
    put_i32(out, static_cast<std::int32_t>(flats.size()));
    for (const std::string& flat : flats)
        put_name(out, flat);
    out.resize(out.size() + 16, 0);
    return out;
}

TEST(TexturePass, AWadWithoutTexturesEndsItsPass) {
    const Bytes texture1 = make_texture1({{"TEX", 64, 128, {{0, 0, 0}}}});
    const std::string no_iwad_textures = "==  Error: There are no textures in iwad.wad!\n";
    const std::string no_pwad_textures = "==  Error: There are no textures in pwad.wad!\n";

    struct Case {
        const char* what;
        std::optional<Bytes> iwad_texture1;
        bool with_pwad;
        std::optional<Bytes> pwad_texture1;
        bool texture_section;
        std::vector<std::string> flats;
        std::string messages;
    };
    const std::vector<Case> cases = {
        {"IWAD alone without TEXTURE1",
         std::nullopt,
         false,
         std::nullopt,
         false,
         {},
         no_iwad_textures},
        {"IWAD alone with an empty TEXTURE1",
         Bytes{},
         false,
         std::nullopt,
         false,
         {},
         no_iwad_textures},
        {"PWAD without TEXTURE1", texture1, true, std::nullopt, false, {"IFLAT"}, no_pwad_textures},
        {"IWAD without TEXTURE1 under a PWAD",
         std::nullopt,
         true,
         texture1,
         true,
         {"PFLAT"},
         no_iwad_textures},
        {"both without TEXTURE1",
         std::nullopt,
         true,
         std::nullopt,
         false,
         {},
         no_iwad_textures + no_pwad_textures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes iwad = wad_with_flat("IFLAT", c.iwad_texture1, "IWAD");
        std::optional<Bytes> pwad;
        if (c.with_pwad)
            pwad = wad_with_flat("PFLAT", c.pwad_texture1, "PWAD");
        const Outcome run = run_with(iwad, pwad);
        ASSERT_EQ(run.result.status, 0) << run.result.out;
        ASSERT_TRUE(run.tdt.has_value());
        Bytes want;
        if (c.texture_section) {
            put_i32(want, 1);
            put_name(want, "TEX");
            for (std::int16_t v : {64, 128, 1, 0})
                put_i16(want, v);
        }
        const Bytes lists = lists_with_flats(c.flats);
        want.insert(want.end(), lists.begin(), lists.end());
        EXPECT_EQ(*run.tdt, want);
        // The messages stand between the listing header and any texture line.
        EXPECT_EQ(run.texture_part().substr(0, c.messages.size()), c.messages) << run.result.out;
    }
}

TEST(TexturePass, DamagedTextureLumpsDropWhatLiesOutside) {
    const TextureDefinition good = {"GOOD", 64, 128, {{0, 0, wall}}};
    const TextureDefinition also = {"ALSO", 64, 128, {{0, 0, grate}}};
    struct Case {
        const char* what;
        Bytes texture1;
        std::vector<Record> records;
    };
    std::vector<Case> cases;
    {
        // The count says 10 but the lump ends after 7 offsets. Its one definition, at 12,
        // overlaps the table: every 4 bytes of it that the table covers read as 12, so
        // the 7 offsets held all name it.
        Bytes lump;
        put_i32(lump, 10);
        put_i32(lump, 12);
        put_i32(lump, 12);
        put_i32(lump, 12); // name, bytes 0-3
        put_i32(lump, 12); // name, bytes 4-7
        put_i32(lump, 12); // unread
        put_i16(lump, 12); // width
        put_i16(lump, 0);  // height
        put_i32(lump, 12); // unread
        put_i16(lump, 0);  // patch count
        const Record overlapping{"\x0C\0\0\0\x0C\0\0\0"s, 12, 0, 1, 0, {}};
        cases.push_back({"offset table cut short", lump, std::vector<Record>(7, overlapping)});
    }
    {
        std::vector<std::int32_t> at;
        const Bytes bodies = bodies_after_table({good, also}, 3, at);
        const auto size = static_cast<std::int32_t>(4 + 12 + bodies.size());
        cases.push_back({"a definition past the end",
                         raw_texture1(3, {at[0], size + 100, at[1]}, bodies),
                         {record("GOOD", 64, 128, 1, 0), record("ALSO", 64, 128, 1, 1)}});
        cases.push_back({"a definition at a negative offset",
                         raw_texture1(3, {at[0], -4, at[1]}, bodies),
                         {record("GOOD", 64, 128, 1, 0), record("ALSO", 64, 128, 1, 1)}});
        // A header of 22 bytes cut off by the end of the lump.
        cases.push_back({"a definition header cut short",
                         raw_texture1(3, {at[0], at[1], size - 10}, bodies),
                         {record("GOOD", 64, 128, 1, 0), record("ALSO", 64, 128, 1, 1)}});
    }
    {
        // The last definition counts 3 placements but the lump ends after 2.
        std::vector<std::int32_t> at;
        Bytes bodies = bodies_after_table(
            {good, {"SHORT", 64, 128, {{0, 0, wall}, {0, 0, wall}, {0, 0, wall}}}}, 2, at);
        bodies.resize(bodies.size() - 1);
        cases.push_back({"placements past the end",
                         raw_texture1(2, at, bodies),
                         {record("GOOD", 64, 128, 1, 0)}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = run_with(iwad_with(c.texture1));
        expect_textures(run, static_cast<std::int32_t>(c.records.size()), c.records);
        EXPECT_EQ(run.warnings(), 1) << run.result.out;
        EXPECT_NE(run.result.out.find("TEXTURE1"), std::string::npos) << run.result.out;
        EXPECT_NE(run.result.out.find("iwad.wad"), std::string::npos) << run.result.out;
    }
}

TEST(TexturePass, PatchNameTables) {
    const Bytes texture1 = make_texture1({
        {"FIRST", 64, 128, {{0, 0, 0}}},
        {"SECOND", 64, 128, {{0, 0, 1}}},
        {"SKY2", 64, 128, {{0, 0, 1}}},
        {"NONE", 8, 8, {}},
    });
    auto iwad = [&](std::optional<Bytes> pnames) {
        WadBuilder wad;
        if (pnames)
            wad.add("PNAMES", *pnames);
        return wad.add("TEXTURE1", texture1)
            .add("WALL", make_solid_picture(64, 128))
            .add("GRATE", window_picture())
            .build("IWAD");
    };

    // PNAMES says 2 names but holds 1: the one it holds is used, with one warning, and
    // SECOND, whose index lies past it, is said to be left out.
    const Outcome short_table = run_with(iwad(make_pnames(2, {"WALL"})));
    expect_textures(short_table, 3,
                    {record("FIRST", 64, 128, 1, 0), record("SKY2", 64, 128, 1, 0),
                     record("NONE", 8, 8, 1, 1)});
    EXPECT_EQ(short_table.warnings(), 2) << short_table.result.out;
    EXPECT_NE(short_table.result.out.find("PNAMES"), std::string::npos);

    // A count whose 8 × count passes 2^31 is a count past the lump too, not a failure.
    const Outcome huge_count = run_with(iwad(make_pnames(0x10000000, {"WALL"})));
    expect_textures(huge_count, 3,
                    {record("FIRST", 64, 128, 1, 0), record("SKY2", 64, 128, 1, 0),
                     record("NONE", 8, 8, 1, 1)});
    EXPECT_EQ(huge_count.warnings(), 2) << huge_count.result.out;

    // Without PNAMES the table is empty: every patch index lies outside it.
    const Outcome no_table = run_with(iwad(std::nullopt));
    expect_textures(no_table, 2, {record("SKY2", 64, 128, 1, 0), record("NONE", 8, 8, 1, 1)});
    EXPECT_NE(no_table.result.out.find("==  Warning: texture \"FIRST\" is left out: its patch "
                                       "number 0 is not in PNAMES, which lists 0 patches\n"),
              std::string::npos)
        << no_table.result.out;

    // Count 0: likewise, and no failure.
    const Outcome empty_table = run_with(iwad(make_pnames(0, {"WALL", "GRATE"})));
    expect_textures(empty_table, 2, {record("SKY2", 64, 128, 1, 0), record("NONE", 8, 8, 1, 1)});
}

TEST(TexturePass, SizesThatCannotBeAllocatedEndTheRun) {
    auto with_pnames = [](std::int32_t count) {
        return WadBuilder()
            .add("PNAMES", make_pnames(count, {"WALL"}))
            .add("TEXTURE1", make_texture1({{"TEX", 64, 128, {{0, 0, 0}}}}))
            .add("WALL", make_solid_picture(64, 128))
            .build("IWAD");
    };
    auto with_texture = [](TextureDefinition definition) {
        return iwad_with(make_texture1({{"BEFORE", 64, 128, {{0, 0, wall}}}, definition}));
    };
    // A definition whose placements run past the lump: the sizes fail first.
    std::vector<std::int32_t> at;
    Bytes past_end = bodies_after_table({{"BAD", -3, 128, {{0, 0, wall}, {0, 0, wall}}}}, 1, at);
    past_end.resize(past_end.size() - 5);

    const std::vector<std::pair<Bytes, std::string>> runs = {
        {with_pnames(-1), "Can't malloc -8 bytes"},
        {with_pnames(-3), "Can't malloc -24 bytes"},
        {with_texture({"BAD", -64, 128, {{0, 0, wall}}}), "Can't malloc -64 bytes"},
        {with_texture({"BAD", -64, -2, {{0, 0, nosuch}}}), "Can't malloc -64 bytes"},
        {with_texture({"BAD", 5, -3, {}}), "Can't malloc -15 bytes"},
        {iwad_with(raw_texture1(1, at, past_end)), "Can't malloc -3 bytes"},
    };
    for (const auto& [iwad, cause] : runs) {
        SCOPED_TRACE(cause);
        const Outcome run = run_with(iwad);
        EXPECT_EQ(run.result.status, 1);
        EXPECT_FALSE(run.tdt.has_value()) << "an unfinished TDT file is dropped";
        EXPECT_EQ(run.warnings(), 0) << run.result.out;
        const std::string line = "==    Error: " + cause + "\n";
        ASSERT_GE(run.result.out.size(), line.size());
        EXPECT_EQ(run.result.out.substr(run.result.out.size() - line.size()), line)
            << run.result.out;
    }
    // Width 0 with a negative height takes no memory: no error.
    expect_textures(run_with(with_texture({"ZERO", 0, -3, {{0, 0, wall}}})), 2,
                    {record("BEFORE", 64, 128, 1, 0), record("ZERO", 0, -3, 1, 0)});
}

TEST(TexturePass, DamagedPatchesAreUsedAsFarAsTheyGo) {
    // GRATE's picture is cut in its second column's posts; CUT's column table is cut
    // after 2 of 64 columns. Each gets one warning naming the patch and the WAD.
    Bytes cut_posts = make_solid_picture(64, 128);
    cut_posts.resize(8 + 4 * 64 + 133 + 2); // column 0 whole, of column 1 its top and length
    Bytes cut_table = make_solid_picture(64, 128);
    cut_table.resize(8 + 4 * 2);
    const Bytes iwad = WadBuilder()
                           .add("PNAMES", make_pnames({"POSTS", "TABLE", "WALL"}))
                           .add("TEXTURE1", make_texture1({
                                                {"POSTS", 2, 128, {{0, 0, 0}}},
                                                {"TABLE", 64, 128, {{0, 0, 1}}},
                                                {"MENDED", 64, 128, {{0, 0, 1}, {0, 0, 2}}},
                                            }))
                           .add("POSTS", cut_posts)
                           .add("TABLE", cut_table)
                           .add("WALL", make_solid_picture(64, 128))
                           .build("IWAD");
    const Outcome run = run_with(iwad);
    // POSTS: columns 0 and 1 keep their rows, the others are empty, so the texture of
    // its first two columns is whole but the patch is see-through.
    expect_textures(run, 3,
                    {record("POSTS", 2, 128, 1, 0), record("TABLE", 64, 128, 1, 1),
                     record("MENDED", 64, 128, 2, 0, Bytes(64, 1))});
    EXPECT_EQ(run.warnings(), 2) << run.result.out;
    for (const char* patch :
         {"==  Warning: patch POSTS of iwad.wad", "==  Warning: patch TABLE of iwad.wad"})
        EXPECT_NE(run.result.out.find(patch), std::string::npos) << run.result.out;
}

} // namespace
} // namespace zov::test
