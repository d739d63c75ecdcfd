// Runs of the program that show how patches are resolved: a PWAD without PNAMES names
// its patches through the IWAD's table, every patch a texture uses is decoded from its
// own lump whichever WAD's PNAMES lists it, a texture whose patch is missing is said in
// the place of its record, and sizes that can't be allocated end the run in table order.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console_text.h"
#include "program_runner.h"
#include "wad_builder.h"

namespace zov::test {
namespace {

using namespace std::string_literals;

const Bytes empty_lists(20, 0); // the five name list sections, every list empty

// One texture record: its TDT bytes and its listing lines.
struct Record {
    std::string name;
    std::int16_t width;
    std::int16_t height;
    std::int16_t patch_count;
    std::int16_t transparent;
    std::string column_map = {}; // '0' and '1', width of them when patch_count > 1

    void put(Bytes& tdt) const {
        put_name(tdt, name);
        for (std::int16_t value : {width, height, patch_count, transparent})
            put_i16(tdt, value);
        for (char c : column_map)
            tdt.push_back(static_cast<std::uint8_t>(c - '0'));
    }
    std::string listing() const {
        std::string out = name;
        out.resize(8, '\0');
        for (int value : {width, height, patch_count, transparent}) {
            const std::string number = std::to_string(value);
            out += "\t" + std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number;
        }
        return out + "\n" + (column_map.empty() ? "" : column_map + "\n");
    }
};

// What the texture section holds in its place: a record, or a line of the run.
struct Entry {
    std::optional<Record> record;
    std::string line; // "==  Warning: ..." with its line end
};

Entry kept(Record record) {
    return {std::move(record), ""};
}

Entry left_out(const std::string& texture, const std::string& patch) {
    return {std::nullopt, "==  Warning: texture \"" + texture + "\" is left out: patch \"" + patch +
                              "\" is missing\n"};
}

// Runs zov_pre, with -p when listing, on iwad.wad and, when given, pwad.wad.
WadRun run_with(bool listing, const Bytes& iwad, const std::optional<Bytes>& pwad) {
    return run_on_wads(iwad, pwad,
                       listing ? std::vector<std::string>{"-p"} : std::vector<std::string>{});
}

std::string frame(bool with_pwad) {
    return banner + "==     IWAD: iwad.wad\n" + (with_pwad ? "==     PWAD: pwad.wad\n" : "") +
           "==   Output: out.tdt\n";
}

// Runs with and without -p and checks stdout and the TDT file exactly: patch_lines (the
// patch step's warnings) come first, then the entries in offset table order, and the
// texture count is the number of records.
void expect_run(const Bytes& iwad, const std::optional<Bytes>& pwad, const std::string& patch_lines,
                const std::vector<Entry>& entries) {
    Bytes records;
    std::string listed;
    std::string unlisted;
    std::int32_t count = 0;
    for (const Entry& entry : entries) {
        if (entry.record) {
            ++count;
            entry.record->put(records);
            listed += entry.record->listing();
        } else {
            listed += entry.line;
            unlisted += entry.line;
        }
    }
    Bytes tdt;
    put_i32(tdt, count);
    tdt.insert(tdt.end(), records.begin(), records.end());
    tdt.insert(tdt.end(), empty_lists.begin(), empty_lists.end());
    for (bool listing : {true, false}) {
        SCOPED_TRACE(listing ? "with -p" : "without -p");
        const WadRun run = run_with(listing, iwad, pwad);
        const std::string out = listing ? frame(pwad.has_value()) + listing_header + patch_lines +
                                              listed + empty_sections
                                        : frame(pwad.has_value()) + patch_lines + unlisted;
        EXPECT_EQ(run.result.out, out);
        EXPECT_EQ(run.result.err, message_copies(out));
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(run.tdt, tdt);
    }
}

// A TEXTURE1 lump whose offset table names the definitions in the given order, a
// definition any number of times.
Bytes texture1_in_order(const std::vector<TextureDefinition>& definitions,
                        const std::vector<std::size_t>& order) {
    std::vector<std::int32_t> offsets;
    Bytes bodies;
    const auto table_end = static_cast<std::int32_t>(4 + 4 * order.size());
    for (const TextureDefinition& definition : definitions) {
        offsets.push_back(table_end + static_cast<std::int32_t>(bodies.size()));
        const Bytes lump = make_texture1({definition});
        bodies.insert(bodies.end(), lump.begin() + 8, lump.end());
    }
    Bytes out;
    put_i32(out, static_cast<std::int32_t>(order.size()));
    for (std::size_t k : order)
        put_i32(out, offsets[k]);
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}

// width × height, see-through in rows [open_from, height) of every column.
Bytes open_below(std::int16_t width, std::int16_t height, std::uint8_t open_from) {
    return make_picture(width, height,
                        std::vector<Column>(static_cast<std::size_t>(width), {{0, open_from}}));
}

TEST(PatchResolution, AMissingPatchIsSaidWhereTheRecordWouldCome) {
    // LOST is named twice by the offset table; the names of ODD and of its patch hold
    // bytes outside printable ASCII, and bytes after a NUL that are not printed.
    const std::vector<TextureDefinition> definitions = {
        {"KEEP", 64, 128, {{0, 0, 0}}},
        {"LOST", 64, 128, {{0, 0, 0}, {0, 0, 1}}},
        {"SHARED", 64, 128, {{0, 0, 0}, {32, 0, 0}}},
        {"T\x7FX\x01\0YZ"s, 64, 128, {{0, 0, 2}}},
    };
    const Bytes iwad = WadBuilder()
                           .add("PNAMES", make_pnames({"WALL", "GONE", "P\x80Q\0R"s}))
                           .add("TEXTURE1", texture1_in_order(definitions, {0, 1, 2, 1, 3}))
                           .add("WALL", make_solid_picture(64, 128))
                           .build("IWAD");
    expect_run(iwad, std::nullopt, "",
               {kept({"KEEP", 64, 128, 1, 0}), left_out("LOST", "GONE"),
                kept({"SHARED", 64, 128, 2, 0, std::string(32, '0') + std::string(32, '1')}),
                left_out("LOST", "GONE"), left_out("T?X?", "P?Q")});
}

TEST(PatchResolution, APwadWithoutPnamesNamesPatchesThroughTheIwads) {
    const Bytes texture1 = make_texture1({
        {"OWNWALL", 64, 128, {{0, 0, 0}}},            // the PWAD's see-through WALL
        {"IWADTOP", 64, 64, {{0, 0, 1}}},             // the IWAD's TOP, opaque to row 64
        {"BOTH", 64, 128, {{0, 0, 0}, {0, 64, 2}}},   // WALL's rows 64 on filled by SMALL
        {"PAST", 64, 128, {{0, 0, 4}}},               // index past the IWAD's table
        {"NOPATCH", 64, 128, {{0, 0, 1}, {0, 0, 3}}}, // MISSING: in the table, in no WAD
    });
    const Bytes iwad = WadBuilder()
                           .add("PNAMES", make_pnames({"WALL", "TOP", "SMALL", "MISSING"}))
                           .add("TEXTURE1", make_texture1({{"IWADTEX", 64, 128, {{0, 0, 0}}}}))
                           .add("WALL", make_solid_picture(64, 128))
                           .add("TOP", open_below(64, 128, 64))
                           .add("SMALL", make_solid_picture(64, 64))
                           .build("IWAD");
    const Bytes pwad =
        WadBuilder().add("TEXTURE1", texture1).add("WALL", open_below(64, 128, 64)).build("PWAD");
    expect_run(iwad, pwad, "",
               {kept({"OWNWALL", 64, 128, 1, 1}),
                kept({"IWADTOP", 64, 64, 1, 0}),
                kept({"BOTH", 64, 128, 2, 0, std::string(64, '1')}),
                {std::nullopt, "==  Warning: texture \"PAST\" is left out: its patch number 4 "
                               "is not in PNAMES, which lists 4 patches\n"},
                left_out("NOPATCH", "MISSING")});

    // An IWAD without PNAMES leaves the PWAD an empty table too.
    const Bytes iwad_without_pnames = WadBuilder()
                                          .add("TEXTURE1", make_texture1({}))
                                          .add("WALL", make_solid_picture(64, 128))
                                          .build("IWAD");
    const Bytes pwad_one = WadBuilder()
                               .add("TEXTURE1", make_texture1({{"OWNWALL", 64, 128, {{0, 0, 0}}}}))
                               .add("WALL", open_below(64, 128, 64))
                               .build("PWAD");
    expect_run(iwad_without_pnames, pwad_one, "",
               {{std::nullopt, "==  Warning: texture \"OWNWALL\" is left out: its patch number "
                               "0 is not in PNAMES, which lists 0 patches\n"}});
}

TEST(PatchResolution, AnIwadPatchThatOnlyThePwadListsIsDecoded) {
    // RAIL (32 × 128, opaque in rows 0 to 63), EMPTY (no bytes) and CUT (a picture cut in
    // its column table) are IWAD lumps that only the PWAD's PNAMES lists; CUT twice. DENT,
    // cut the same way, both tables list. Each damaged lump is decoded once: one warning.
    Bytes cut = make_solid_picture(64, 128);
    cut.resize(8 + 4 * 2);
    const Bytes iwad = WadBuilder()
                           .add("PNAMES", make_pnames({"WALL", "DENT"}))
                           .add("TEXTURE1", make_texture1({}))
                           .add("WALL", make_solid_picture(64, 128))
                           .add("DENT", cut)
                           .add("RAIL", open_below(32, 128, 64))
                           .add("EMPTY")
                           .add("CUT", cut)
                           .build("IWAD");
    const Bytes pwad =
        WadBuilder()
            .add("PNAMES", make_pnames({"WALL", "RAIL", "EMPTY", "CUT", "cut", "DENT"}))
            .add("TEXTURE1", make_texture1({
                                 {"RAILS", 64, 128, {{0, 0, 1}, {16, 0, 1}}},
                                 {"RAILTOP", 32, 64, {{0, 0, 1}, {0, 0, 1}}},
                                 {"ONRAIL", 32, 128, {{0, 0, 1}}},
                                 {"NOTHING", 64, 128, {{0, 0, 2}, {0, 0, 0}}},
                                 {"CUTWALL", 64, 128, {{0, 0, 3}, {0, 0, 0}}},
                             }))
            .build("PWAD");
    const std::string damaged = " is damaged: its column table is cut short at column 2; it is "
                                "used as far as it goes\n";
    expect_run(iwad, pwad,
               "==  Warning: patch DENT of iwad.wad" + damaged +
                   "==  Warning: patch CUT of iwad.wad" + damaged,
               {kept({"RAILS", 64, 128, 2, 1,
                      std::string(16, '0') + std::string(16, '1') + std::string(32, '0')}),
                kept({"RAILTOP", 32, 64, 2, 0, std::string(32, '1')}),
                kept({"ONRAIL", 32, 128, 1, 1}), kept({"NOTHING", 64, 128, 1, 0}),
                kept({"CUTWALL", 64, 128, 2, 0, std::string(64, '1')})});
}

TEST(PatchResolution, SizesAreCheckedInTableOrderBeforeAnyPatchIsDecoded) {
    // Lumps whose directory sizes are negative. NEGI only the IWAD holds, NEGP only the
    // PWAD; BROKEN, a damaged picture, stands first in the PWAD's file.
    Bytes broken = make_solid_picture(64, 128);
    broken.resize(8 + 4 * 2);
    auto iwad = [](const std::vector<std::string>& pnames) {
        return WadBuilder()
            .add("PNAMES", make_pnames(pnames))
            .add("TEXTURE1", make_texture1({}))
            .add_entry("NEGI", 12, -7)
            .build("IWAD");
    };
    auto pwad = [&](const std::vector<std::string>& pnames) {
        return WadBuilder()
            .add("BROKEN", broken)
            .add("PNAMES", make_pnames(pnames))
            .add("TEXTURE1", make_texture1({}))
            .add_entry("NEGP", 12, -3)
            .build("PWAD");
    };
    struct Case {
        const char* what;
        Bytes iwad;
        Bytes pwad;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"the IWAD lump first", iwad({}), pwad({"NEGI", "NEGP"}), "Can't malloc -7 bytes"},
        {"the PWAD lump first", iwad({}), pwad({"NEGP", "NEGI"}), "Can't malloc -3 bytes"},
        {"a damaged picture earlier in the file, later in the table", iwad({}),
         pwad({"NEGI", "BROKEN"}), "Can't malloc -7 bytes"},
        {"the IWAD's own table, in the IWAD pass", iwad({"NEGI"}), pwad({"NEGP"}),
         "Can't malloc -7 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WadRun run = run_with(true, c.iwad, c.pwad);
        EXPECT_EQ(run.result.out, frame(true) + listing_header + "==    Error: " + c.cause + "\n");
        EXPECT_EQ(run.result.status, 1);
        EXPECT_FALSE(run.tdt.has_value());
    }
}

} // namespace
} // namespace zov::test
