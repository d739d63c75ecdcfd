// Writes the fuzzers' seed corpora: make_seeds <corpus dir> [Freedoom IWAD] [second IWAD].
// TDT seeds are small files laid out by hand, with and without a texture section.
// Program seeds are small WADs made with the test WAD builder and, when Freedoom WADs
// are given, small WADs cut from them (a few real textures with their patches and
// a few flats). The layout of a program seed is described in fuzz_input.h.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "wad_builder.h"

using namespace zov::test;
namespace fs = std::filesystem;

namespace {

// These bytes match pwad_separator in fuzz_input.h. run_on_input splits a seed at their first
// occurrence, so an IWAD holding these bytes would be cut there.
const std::string separator = "ZOV_PWAD";

// The program reads only the names of flats: a few bytes stand for the 4096.
Bytes flat(std::uint8_t colour = 0x60) {
    // The default colour is used by every flat except NUKAGE1, which passes 0x70 so the two flats'
    // bytes differ.
    return Bytes(16, colour);
}

// A 16 × 32 picture with a hole in rows 8 to 23 of columns 4 to 11.
Bytes window_picture() {
    // Posts are a start row and a length: columns 4–11 cover rows 0–7 and 24–31, and every other
    // column covers all 32 rows.
    std::vector<Column> columns;
    for (int x = 0; x < 16; ++x)
        columns.push_back(x >= 4 && x < 12 ? Column{{0, 8}, {24, 8}} : Column{{0, 32}});
    return make_picture(16, 32, columns);
}

// A picture taller than 256 rows whose posts wrap past row 255.
Bytes tall_picture() {
    // Each of the 8 columns has a post over rows 0–199 and a second that starts at row 250 and
    // runs 60 rows, crossing row 255.
    return make_picture(8, 300, std::vector<Column>(8, Column{{0, 200}, {250, 60}}));
}

// Every column offset points at the same post.
Bytes shared_columns_picture() {
    // The picture is laid out by hand: a header of four 16-bit fields (width 16, height 64, then
    // two zero offsets), then 16 column offsets. Each offset is 72, the byte just past the 8-byte
    // header and the 64 bytes of offsets. At 72 there is a single post: start 0, length 64, a pad
    // byte, 64 pixels, a pad byte, then the 0xFF end marker.
    Bytes out;
    for (std::int32_t field : {16, 64, 0, 0})
        put_i16(out, field);
    for (int c = 0; c < 16; ++c)
        put_i32(out, 8 + 4 * 16);
    out.insert(out.end(), {0, 64, 0});
    out.insert(out.end(), 64, 0);
    out.insert(out.end(), {0, 0xFF});
    return out;
}

// Passing nullopt yields the IWAD alone, so the run configures no PWAD. An empty PWAD still adds
// the separator, and then the run gets a PWAD with no lumps.
Bytes join(const Bytes& iwad, const std::optional<Bytes>& pwad) {
    Bytes out = iwad;
    if (pwad) {
        out.insert(out.end(), separator.begin(), separator.end());
        out.insert(out.end(), pwad->begin(), pwad->end());
    }
    return out;
}

// The builder is returned by value, so each caller gets a fresh copy to finish. OVERLAP places
// WINDOW at (-4, -8) and WALL00_1 at (10, 16); these reach past every edge of the 24×32 texture.
// TALLTEX is 320 rows and uses the 300-row TALL. SKY2 is 256 wide but has only one 16-wide patch.
WadBuilder base_iwad() {
    WadBuilder wad;
    wad.add("PNAMES", make_pnames({"WALL00_1", "WALL00_2", "WINDOW", "TALL", "SHARED"}))
        .add("TEXTURE1", make_texture1({
                             {"BRICK", 16, 32, {{0, 0, 0}}},
                             {"BIGBRICK", 32, 32, {{0, 0, 0}, {16, 0, 1}}},
                             {"OVERLAP", 24, 32, {{-4, -8, 2}, {10, 16, 0}}},
                             {"TALLTEX", 16, 320, {{0, 0, 3}, {8, 10, 4}}},
                             {"SKY2", 256, 128, {{0, 0, 0}}},
                             {"SKINEDGE", 8, 8, {{0, 0, 2}}},
                         }))
        .add("WALL00_1", make_solid_picture(16, 32))
        .add("WALL00_2", make_solid_picture(16, 32))
        .add("WINDOW", window_picture())
        .add("TALL", tall_picture())
        .add("SHARED", shared_columns_picture());
    return wad;
}

// BIGLUMP's entry is written through add_entry with the numbers 0 and 65536, not built from data
// like the other lumps.
Bytes base_flats_and_colormaps(WadBuilder wad) {
    return wad.add("F_START")
        .add("FLOOR0_1", flat())
        .add("NUKAGE1", flat(0x70))
        .add("F_END")
        .add("C_START")
        .add("FOGMAP", Bytes(256, 0))
        .add("C_END")
        .add_entry("BIGLUMP", 0, 65536)
        .build("IWAD");
}

// PNAMES lists "pwadpat" in lower case while its lump is PWADPAT. DOUBLE is 40 wide: WALL00_1 is
// at x 0, and the 32-wide PWADPAT at x 8 reaches column 39. LOST names index 3, past the three
// names. LAVA1 sits between F1 markers nested inside the FF markers.
Bytes pwad_with_own_patches() {
    return WadBuilder()
        .add("PNAMES", make_pnames({"WALL00_1", "WINDOW", "pwadpat"}))
        .add("TEXTURE1", make_texture1({
                             {"BRICK", 16, 32, {{0, 0, 0}}},
                             {"DOUBLE", 40, 32, {{0, 0, 0}, {8, 0, 2}}},
                             {"LOST", 16, 16, {{0, 0, 0}, {0, 0, 3}}},
                         }))
        .add("PWADPAT", make_picture(32, 32, std::vector<Column>(32, Column{{8, 20}})))
        .add("FF_START")
        .add("F1_START")
        .add("LAVA1", flat())
        .add("F1_END")
        .add("FF_END")
        .build("PWAD");
}

// The map's keys become the seed file names under the program corpus.
std::map<std::string, Bytes> builder_seeds() {
    std::map<std::string, Bytes> seeds;
    seeds["iwad_only"] = join(base_flats_and_colormaps(base_iwad()), {});
    seeds["iwad_and_pwad"] = join(base_flats_and_colormaps(base_iwad()), pwad_with_own_patches());
    // build is called with a second argument of true, the case this seed is named for.
    seeds["directory_first"] =
        join(WadBuilder()
                 .add("PNAMES", make_pnames({"P1"}))
                 .add("TEXTURE1", make_texture1({{"ONE", 8, 8, {{0, 0, 0}}}}))
                 .add("P1", make_solid_picture(8, 8))
                 .build("IWAD", true),
             {});
    seeds["iwad_without_textures"] =
        join(WadBuilder().add("F_START").add("FLAT1", flat()).add("F_END").build("IWAD"),
             pwad_with_own_patches());
    // make_pnames and the definition get extra numbers, 9 and 5, beside the one name and two
    // placements actually supplied. OUTSIDE's entry carries the numbers 100000 and 64.
    seeds["counts_past_the_data"] =
        join(WadBuilder()
                 .add("PNAMES", make_pnames(9, {"P1"}))
                 .add("TEXTURE1", make_texture1({{"ONE", 8, 8, {{0, 0, 0}, {4, 0, 0}}, 5}}))
                 .add("P1", make_solid_picture(8, 8))
                 .add_entry("OUTSIDE", 100000, 64)
                 .build("IWAD"),
             {});
    // The lump names here are lower case, C_END comes before C_START, and CMAP follows both
    // markers. The PWAD is built with no lumps.
    seeds["lowercase_names"] =
        join(WadBuilder()
                 .add("pnames", make_pnames({"p1"}))
                 .add("texture1", make_texture1({{"low", 8, 8, {{0, 0, 0}, {2, 2, 0}}}}))
                 .add("P1", make_picture(8, 8, std::vector<Column>(8, Column{{1, 6}})))
                 .add("C_END")
                 .add("C_START")
                 .add("CMAP", Bytes(16, 0))
                 .build("IWAD"),
             WadBuilder().build("PWAD"));
    seeds["empty_iwad"] = join(WadBuilder().build("IWAD"), {});
    return seeds;
}

// A WAD read whole: its lumps in directory order.
struct Wad {
    // Duplicate names are kept as they appear, and find returns the first one.
    std::vector<std::pair<std::string, Bytes>> lumps;

    const Bytes* find(const std::string& name) const {
        for (const auto& [lump, data] : lumps)
            if (lump == name)
                return &data;
        return nullptr;
    }
};

// Reads a little-endian value with no bounds check, so at + 3 must lie inside b. The top byte is
// widened to unsigned before the shift by 24, so a byte of 0x80 or more cannot overflow a signed
// int. For example, the bytes 01 00 00 80 give -2147483647.
std::int32_t get_i32(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Reads two little-endian bytes as a signed value, so FF FF gives -1.
std::int16_t get_i16(const Bytes& b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// Takes 8 bytes, cuts them at the first NUL and upper-cases the rest: "wall\0\0\0\0" becomes
// "WALL". A name with no NUL keeps all 8 characters, because the std::string's own terminator ends
// strlen.
std::string get_name(const Bytes& b, std::size_t at) {
    std::string name(reinterpret_cast<const char*>(&b[at]), 8);
    name.resize(std::strlen(name.c_str()));
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    return name;
}

// Expects a well-formed WAD. The lump count is at byte 4 and the directory offset at byte 8, and
// each 16-byte directory entry holds an offset, a size and an 8-byte name. None of these are
// checked against the file's length.
Wad read_wad(const fs::path& path) {
    const Bytes file = read_file(path);
    Wad wad;
    const std::int32_t count = get_i32(file, 4);
    const std::int32_t directory = get_i32(file, 8);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(directory) + 16 * i;
        const auto offset = static_cast<std::size_t>(get_i32(file, at));
        const auto size = static_cast<std::size_t>(get_i32(file, at + 4));
        wad.lumps.emplace_back(get_name(file, at + 8),
                               Bytes(file.begin() + offset, file.begin() + offset + size));
    }
    return wad;
}

// A small WAD cut from a real one: textures from the skip-th on whose patches fit in
// budget bytes, preferring textures of several patches, and three flats. Without
// patches, the cut lists the patches in PNAMES but leaves their pictures out.
Bytes cut_wad(const Wad& source, std::size_t skip, std::size_t budget, bool patches,
              const char* tag) {
    // Both lumps must exist in source, since find's result is dereferenced unchecked.
    const Bytes& pnames = *source.find("PNAMES");
    const Bytes& texture1 = *source.find("TEXTURE1");
    std::vector<std::string> patch_names;
    for (std::int32_t i = 0; i < get_i32(pnames, 0); ++i)
        patch_names.push_back(get_name(pnames, 4 + 8 * static_cast<std::size_t>(i)));

    std::vector<std::string> kept_patches;
    std::vector<Bytes> kept_definitions;
    std::size_t used = 0;
    const std::int32_t count = get_i32(texture1, 0);
    // The first pass keeps definitions with two or more placements; the second keeps the rest,
    // including any with none. Six definitions in total end both passes.
    for (int wanted_patches : {2, 1}) {
        for (std::int32_t k = static_cast<std::int32_t>(skip); k < count; ++k) {
            if (kept_definitions.size() >= 6)
                break;
            // A definition's placement count is the 16-bit field at byte 20, after its 22-byte
            // head. Each 10-byte placement holds its patch index at byte 4.
            const auto at = static_cast<std::size_t>(get_i32(texture1, 4 + 4 * k));
            const std::int16_t placements = get_i16(texture1, at + 20);
            if ((wanted_patches == 2) != (placements >= 2))
                continue;
            Bytes definition(texture1.begin() + static_cast<std::ptrdiff_t>(at),
                             texture1.begin() +
                                 static_cast<std::ptrdiff_t>(at + 22 + 10 * placements));
            // Patches are added to a trial copy of the kept list. A definition using B then A,
            // with only A kept, gives the list [A, B] and rewrites its indices to 1 and 0. Only
            // patches not yet kept add their picture size to cost, and a patch missing from source
            // costs nothing.
            std::vector<std::string> added = kept_patches;
            std::size_t cost = 0;
            for (std::int16_t p = 0; p < placements; ++p) {
                const auto index = static_cast<std::size_t>(get_i16(definition, 22 + 10 * p + 4));
                const std::string& name = patch_names.at(index);
                auto found = std::find(added.begin(), added.end(), name);
                if (found == added.end()) {
                    const Bytes* picture = source.find(name);
                    cost += picture ? picture->size() : 0;
                    added.push_back(name);
                    found = added.end() - 1;
                }
                const auto remapped = static_cast<std::int16_t>(found - added.begin());
                std::memcpy(&definition[22 + 10 * static_cast<std::size_t>(p) + 4], &remapped, 2);
            }
            // Skipping rather than stopping lets a later, cheaper texture still fit the remaining
            // budget.
            if (used + cost > budget)
                continue;
            used += cost;
            kept_patches = added;
            kept_definitions.push_back(definition);
        }
    }

    // The rebuilt TEXTURE1 holds a count, one offset per definition, then the definitions. With
    // three definitions the first starts at 4 + 4 × 3 = 16, and each next one starts past the
    // previous one's size.
    Bytes texture_lump;
    put_i32(texture_lump, static_cast<std::int32_t>(kept_definitions.size()));
    std::int32_t offset = 4 + 4 * static_cast<std::int32_t>(kept_definitions.size());
    for (const Bytes& definition : kept_definitions) {
        put_i32(texture_lump, offset);
        offset += static_cast<std::int32_t>(definition.size());
    }
    for (const Bytes& definition : kept_definitions)
        texture_lump.insert(texture_lump.end(), definition.begin(), definition.end());

    WadBuilder wad;
    wad.add("PNAMES", make_pnames(kept_patches)).add("TEXTURE1", texture_lump);
    // Without patches, PNAMES still names every kept patch but no pictures are added, so another
    // WAD must supply them.
    if (patches) {
        wad.add("P_START");
        for (const std::string& name : kept_patches)
            if (const Bytes* picture = source.find(name))
                wad.add(name, *picture);
        wad.add("P_END");
    }
    wad.add("F_START");
    std::size_t flats = 0;
    bool in_flats = false;
    // Once F_START or FF_START is seen, in_flats stays set to the end, so the first three
    // 4096-byte lumps after it are taken wherever they lie.
    for (const auto& [name, data] : source.lumps) {
        if (name == "F_START" || name == "FF_START")
            in_flats = true;
        else if (in_flats && data.size() == 4096 && flats++ < 3)
            wad.add(name, flat()); // their names are what the program reads
    }
    return wad.add("F_END").build(tag);
}

// Creates the directory first, so nested corpus folders need not exist, then reports each path
// with its size.
void write_seed(const fs::path& directory, const std::string& name, const Bytes& bytes) {
    fs::create_directories(directory);
    write_file(directory / name, bytes);
    std::printf("%s: %zu bytes\n", (directory / name).c_str(), bytes.size());
}

void write_text_seed(const fs::path& directory, const std::string& name, const std::string& text) {
    write_seed(directory, name, Bytes(text.begin(), text.end()));
}

void write_configuration_seeds(const fs::path& directory) {
    // The same configuration text that run_on_input writes, with placeholder file names.
    write_text_seed(directory, "plain.ini",
                    "IWAD_FILE=doom2.wad\nPWAD_FILE=my.wad\nTDT_FILE=out.tdt\n"
                    "[PAIN]\nNUKAGE1\nLAVA1\n[64x64]\nFLOOR0_1\n");
    // Exercises a ':' comment line, spaces and tabs around '=', CRLF endings, a 12-character name,
    // a blank line, and text following a 0x1A byte.
    write_text_seed(directory, "crlf_comments.ini",
                    ": comment\r\nIWAD_FILE = a.wad\r\nTDT_FILE\t=\tb.tdt\r\n[PAIN]\r\n"
                    "TOOLONGNAME9\r\n\r\n[64x64]\r\nX\r\n\x1aIWAD_FILE=ignored\n");
    write_text_seed(directory, "no_equals.ini",
                    "IWAD_FILE a.wad\nTDT_FILEX=b\nPWAD_FILE=\n[pain]\n[64x64]\n" +
                        std::string(300, 'F') + "\n");
}

// Arguments are separated by NUL bytes as split_arguments expects, the first being the program's
// name. The s suffix keeps the embedded NULs, which a plain literal would cut off at the first
// one.
void write_option_seeds(const fs::path& directory) {
    using namespace std::string_literals;
    write_text_seed(directory, "listing_and_file", "zov_pre\0-p\0-i\0my.ini"s);
    write_text_seed(directory, "grouped", "/usr/bin/zov_pre\0-pimy.ini\0-i\0other.ini"s);
    write_text_seed(directory, "unknown_and_missing", "./zov_pre\0-xp\0-i"s);
    write_text_seed(directory, "stops", "zov_pre\0-p\0--\0-i\0a\0-\0-p"s);
}

// A TDT file: texture_count and records when textures is given, then the five lists.
struct TdtRecord {
    std::string name;
    std::int16_t width;
    std::int16_t patch_count;
    std::int16_t transparent;
    // Written as-is after the four 16-bit fields, so its length is left to the caller.
    Bytes column_map;
};

// The texture count is passed apart from the records so it can differ from their number. Each
// record is an 8-byte name, four 16-bit fields (the second always 64) and its column map. Each
// list is then a 32-bit count followed by 8-byte names.
Bytes tdt_file(const std::optional<std::pair<std::int32_t, std::vector<TdtRecord>>>& textures,
               const std::vector<std::vector<std::string>>& lists) {
    Bytes out;
    if (textures) {
        put_i32(out, textures->first);
        for (const TdtRecord& record : textures->second) {
            put_name(out, record.name);
            for (const std::int32_t field :
                 {record.width, std::int16_t{64}, record.patch_count, record.transparent})
                put_i16(out, field);
            out.insert(out.end(), record.column_map.begin(), record.column_map.end());
        }
    }
    for (const auto& names : lists) {
        put_i32(out, static_cast<std::int32_t>(names.size()));
        for (const std::string& name : names)
            put_name(out, name);
    }
    return out;
}

void write_tdt_seeds(const fs::path& directory) {
    using namespace std::string_literals;
    const std::vector<std::vector<std::string>> lists = {
        {"FLOOR0_1", "NUKAGE1"}, {"NUKAGE1"}, {"FLOOR0_1"}, {"TITLEPIC"}, {"COLORMAP"}};
    write_seed(directory, "empty_lists", tdt_file(std::nullopt, {{}, {}, {}, {}, {}}));
    write_seed(directory, "lists", tdt_file(std::nullopt, lists));
    // DOUBLE's column map has 4 bytes, one for each unit of its width of 4.
    write_seed(directory, "textures",
               tdt_file(std::pair{3, std::vector<TdtRecord>{{"BRICK", 64, 1, 0, {}},
                                                            {"WINDOW", 16, 1, 1, {}},
                                                            {"DOUBLE", 4, 3, 0, {0, 1, 1, 0}}}},
                        lists));
    // The count of 10 stands beside a single record, and the record's name holds an embedded NUL.
    write_seed(directory, "dropped_textures",
               tdt_file(std::pair{10, std::vector<TdtRecord>{{"A\0x"s, 2, 2, 1, {1, 1}}}},
                        {{"F"}, {}, {}, {}, {}}));
    // Reads with a texture section and without one.
    Bytes both;
    for (const std::int32_t word : {2, 0, 0, 4, 2, 1, 0, 0, 0, 0, 0})
        put_i32(both, word);
    write_seed(directory, "both_readings", both);
}

// IWADs for the composition of texture pictures: overlapping placements, posts shared
// along one chain, placements piled on one spot, a picture cut short.
void write_picture_seeds(const fs::path& directory) {
    // Posts are a start row, a length and a third value: each column covers rows 0–2 and 5–7,
    // leaving rows 3–4 open.
    const Column grate_column{{0, 3, 20}, {5, 3, 21}};
    const Bytes grate = make_picture(8, 8, std::vector<Column>(8, grate_column));
    Bytes cut = make_solid_picture(8, 8, 7);
    // Halving the bytes cuts the picture's data off partway.
    cut.resize(cut.size() / 2);
    // PNAMES follows the order of patches, so a placement's index i names patches[i].
    auto wad_of = [](const std::vector<std::pair<std::string, Bytes>>& patches,
                     const std::vector<TextureDefinition>& textures) {
        WadBuilder wad;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : patches)
            names.push_back(name);
        wad.add("PNAMES", make_pnames(names)).add("TEXTURE1", make_texture1(textures));
        for (const auto& [name, bytes] : patches)
            wad.add(name, bytes);
        return wad.build("IWAD");
    };
    // OVER lays GRATE over WALL at x 4 and again at (-4, -2), past the top-left corner. TALL
    // places WALL at row 250 of 300, and GRATE at row -3.
    write_seed(directory, "overlapping",
               wad_of({{"WALL", make_solid_picture(8, 8, 9)}, {"GRATE", grate}},
                      {{"OVER", 16, 8, {{0, 0, 0}, {4, 0, 1}, {-4, -2, 1}}},
                       {"TALL", 8, 300, {{0, 250, 0}, {0, -3, 1}}}}));
    // The two patches differ only in make_chained_picture's last argument.
    write_seed(directory, "chains",
               wad_of({{"SHARED", make_chained_picture(64, 16, 40, 8, false)},
                       {"STAGGER", make_chained_picture(64, 16, 40, 8, true)}},
                      {{"SHARED", 64, 16, {{0, 0, 0}}}, {"STAGGER", 64, 16, {{0, 0, 1}}}}));
    // The 200 default Placement values all have the same position and patch.
    write_seed(directory, "piled",
               wad_of({{"WALL", make_solid_picture(16, 16, 3)}},
                      {{"PILED", 16, 16, std::vector<Placement>(200)}}));
    write_seed(directory, "cut_short", wad_of({{"CUT", cut}}, {{"CUT", 8, 8, {{0, 0, 0}}}}));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus dir> [Freedoom IWAD] [second IWAD]\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    // The builder seeds need no input files. The Freedoom cuts below are added only when at least
    // one IWAD path is given.
    for (const auto& [name, bytes] : builder_seeds())
        write_seed(corpus / "program", name, bytes);
    if (argc >= 3) {
        const Wad first = read_wad(argv[2]);
        // With no second IWAD, the first one also supplies the PWAD cut.
        const Wad second = argc >= 4 ? read_wad(argv[3]) : first;
        write_seed(corpus / "program", "freedoom_iwad",
                   join(cut_wad(first, 0, 16000, true, "IWAD"), {}));
        write_seed(
            corpus / "program", "freedoom_iwad_pwad",
            join(cut_wad(first, 40, 8000, true, "IWAD"), cut_wad(second, 80, 8000, true, "PWAD")));
        // Both cuts use the same source, skip and budget, and picking textures does not depend on
        // the patches flag. So the PWAD's PNAMES and TEXTURE1 match the IWAD's, and its patch
        // pictures come only from the IWAD.
        write_seed(corpus / "program", "freedoom_pwad_uses_iwad_patches",
                   join(cut_wad(first, 120, 12000, true, "IWAD"),
                        cut_wad(first, 120, 12000, false, "PWAD")));
    }
    write_configuration_seeds(corpus / "configuration");
    write_option_seeds(corpus / "options");
    write_tdt_seeds(corpus / "tdt");
    write_picture_seeds(corpus / "picture");
    return 0;
}
