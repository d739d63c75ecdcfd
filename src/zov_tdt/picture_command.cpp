/*
 * Writes one PNG per requested texture, composed from the configured WADs. run_picture_command
 * parses the options and hands make_pictures to run_on_wads. make_pictures opens the sources to
 * get TEXTURE1, makes the output folder, and has a PictureMaker draw each texture. Before the
 * status is returned, require_sources_intact confirms the WADs were not cut short. PictureMaker
 * reads the palette once; for each definition it checks the size and placements, analyses,
 * composes through its drawings_ callbacks, converts to RGBA, writes the PNG and prints one line.
 * The callbacks locate each patch in the WADs and read it on demand.
 */
#include "zov_tdt/picture_command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "base/console.h"
#include "base/fatal_error.h"
#include "inputs/wad_set.h"
#include "texture/texture_analysis.h"
#include "texture/texture_definitions.h"
#include "texture/texture_picture.h"
#include "zov_tdt/command_output.h"
#include "zov_tdt/picture_colours.h"
#include "zov_tdt/picture_options.h"
#include "zov_tdt/png_file.h"
#include "zov_tdt/texture_sources.h"

namespace zov::tdt_tool {

namespace {

// What the pictures are drawn from: the settings, the console, and the WADs.
struct PictureRun {
    // The console is held by reference and must outlive the run; settings and wads are filled in
    // by open_texture_sources.
    explicit PictureRun(Console& console_) : console(console_) {}
    Console& console;
    RunSettings settings;
    WadSet wads;
};

// Draws the pictures of the texture WAD's TEXTURE1.
class PictureMaker {
  public:
    // The palette is read once, before any picture. drawings_ holds lambdas that capture this, so
    // a PictureMaker must stay where it was constructed.
    PictureMaker(PictureRun& run, OpenWads& sources, const PictureOptions& options)
        : run_(run), sources_(sources), options_(options),
          palette_(read_palette(run.wads, sources, run.console)),
          drawings_([this](const LumpNode& patch) { return patch_place(patch); },
                    [this](const LumpNode& patch) { return patch_picture(patch); }) {}

    // Makes every requested picture. Returns whether all were written.
    bool make_all(const ByteReader& texture1) {
        // The number of definitions that TEXTURE1 lists; with --all, each index 0..listed−1 is
        // drawn in turn.
        const std::int32_t listed = listed_definitions(texture1);
        bool all_written = true;
        if (options_.all) {
            std::unordered_set<std::uint64_t> seen;
            for (std::int32_t k = 0; k < listed; ++k)
                all_written = make_listed(texture1, k, seen) && all_written;
            return all_written;
        }
        for (const std::string& requested : options_.names) {
            // A name that is not found gets a warning and makes the result false, but the
            // remaining names are still drawn.
            const std::optional<std::int32_t> k =
                find_texture_definition(texture1, listed, requested);
            if (k)
                all_written = make_picture(texture1, *k) && all_written;
            else {
                run_.console.warning(
                    "texture \"" + requested + "\" is not defined in " + texture1_lump_name +
                    " of " + sources_.texture_wad().file->path() + "; no picture is made of it");
                all_written = false;
            }
        }
        return all_written;
    }

  private:
    // With --all: definition k, unless a definition before it has a matching name
    // (whose picture it would overwrite). seen holds the keys of the names drawn.
    bool make_listed(const ByteReader& texture1, std::int32_t k,
                     std::unordered_set<std::uint64_t>& seen) {
        const auto definition = read_texture_definition(texture1, definition_offset(texture1, k));
        if (definition) {
            // Names with equal lump_name_key count as the same name. A definition that cannot be
            // read is not recorded here; make_picture reports it.
            const std::uint64_t key = lump_name_key(definition->name);
            if (!seen.insert(key).second) {
                run_.console.warning("texture " + std::to_string(k) + " (" +
                                     printable_lump_name(definition->name) +
                                     ") is named as an earlier one, whose picture stands");
                // A skipped duplicate is counted as a success and does not lower the exit status.
                return true;
            }
        }
        return make_picture(texture1, k);
    }

    void refuse(const std::string& what) {
        run_.console.warning(what + "; no picture is made of it");
    }

    // Composes definition k and writes its picture and its line. Returns whether the
    // picture was written.
    bool make_picture(const ByteReader& texture1, std::int32_t k) {
        const std::string path = sources_.texture_wad().file->path();
        const std::optional<TextureDefinition> definition =
            read_texture_definition(texture1, definition_offset(texture1, k));
        if (!definition) {
            refuse("texture " + std::to_string(k) + " of " + texture1_lump_name + " in " + path +
                   " lies outside the lump");
            return false;
        }
        const auto& [name, width, height, patch_count, placements] = *definition;
        const std::string label = "texture \"" + printable_lump_name(name) + "\"";
        // rows is 64-bit, so adding the strip cannot overflow. With --columns, a 64x128 texture
        // becomes 64x132.
        const std::int64_t rows = std::int64_t{height} + (options_.columns ? strip_rows : 0);
        // Zero or negative sizes are refused before the area check, so the product below is taken
        // only for positive sizes.
        if (width <= 0 || height <= 0) {
            refuse(label + " is " + std::to_string(width) + "x" + std::to_string(height) +
                   ": it has no pixels");
            return false;
        }
        // The strip rows count toward the limit, so a texture just under it can be refused only
        // when --columns is given.
        if (width * rows > max_texture_picture_pixels) {
            refuse(label + " is " + std::to_string(width) + "x" + std::to_string(height) +
                   ": a picture has at most " + std::to_string(max_texture_picture_pixels) +
                   " pixels");
            return false;
        }
        // placements is empty when the placement list runs past the end of the lump.
        if (!placements) {
            refuse(label + " of " + texture1_lump_name + " in " + path +
                   " has patch placements past the end of the lump");
            return false;
        }
        const std::span<const LumpName> patch_names = sources_.texture_wad().indexed.patches.names;
        const TextureAnalysis analysis = analyze_texture(run_.wads.patch_indexes(), width, height,
                                                         patch_count, *placements, patch_names);
        // A patch_count of zero from the analysis is taken as a missing patch, which
        // missing_patch_index then names.
        if (analysis.patch_count == 0) {
            report_missing_patch(run_.console, name, analysis.missing_patch_index, patch_names);
            return false;
        }
        // Composition gets its patch bytes through drawings_, that is, through patch_place and
        // patch_picture below.
        const ComposedTexture composed =
            compose_texture(run_.wads.patch_indexes(), width, height, patch_count, *placements,
                            patch_names, drawings_);
        if (!composed.picture) {
            refuse(label + ": " + composed.refusal);
            return false;
        }
        // When names are given rather than --all, asking for the same texture twice writes the
        // same file twice.
        const std::string file = picture_file_name(name);
        const std::vector<std::uint8_t> rgba =
            to_rgba(*composed.picture, palette_, options_.columns ? &analysis.column_map : nullptr);
        const std::string trouble =
            write_png(options_.folder / file, width, static_cast<int>(rows), rgba);
        if (!trouble.empty()) {
            refuse("the picture of " + label + " can't be written to " +
                   (options_.folder / file).string() + ": " + trouble);
            return false;
        }
        // The line is printed only after the PNG has been written.
        print_line(file, *definition, analysis);
        return true;
    }

    // "NAME.png  WIDTHxHEIGHT  transparent T  shared columns N", and "  special" for a
    // name whose record carries 1 and 0 by rule instead of what the picture shows.
    void print_line(const std::string& file, const TextureDefinition& definition,
                    const TextureAnalysis& analysis) {
        // Shared columns are the map entries equal to 1.
        const auto shared = std::count(analysis.column_map.begin(), analysis.column_map.end(), 1);
        Console& console = run_.console;
        console.text(file + "  " + std::to_string(definition.width) + "x" +
                     std::to_string(definition.height) + "  transparent " +
                     std::to_string(analysis.transparent) + "  shared columns " +
                     std::to_string(shared));
        // text, then line, ends the output line either with "  special" or with nothing.
        console.line(is_special_texture_name(definition.name) ? "  special" : "");
    }

    // Gives where the patch lies (file, offset, size) without reading its bytes.
    PatchPlace patch_place(const LumpNode& patch) {
        const PatchLump lump = locate_patch(run_.wads, sources_, patch);
        return {lump.wad->file.get(), lump.entry->offset, lump.entry->size};
    }

    // The picture bytes of a found patch.
    ByteReader patch_picture(const LumpNode& patch) {
        const PatchLump lump = locate_patch(run_.wads, sources_, patch);
        // Locates the patch again and reads exactly its lump's bytes.
        return lump.wad->file->read_at(lump.entry->offset, lump.entry->size);
    }

    PictureRun& run_;
    OpenWads& sources_;
    const PictureOptions& options_;
    std::optional<Palette> palette_;
    PatchDrawings drawings_;
};

// Reads the configuration, opens the WADs and makes the pictures. Returns the exit status.
int make_pictures(PictureRun& run, const PictureOptions& options) {
    // sources lives until the end of the run; PictureMaker holds a reference to it.
    OpenWads sources;
    const std::optional<std::vector<std::uint8_t>> texture1 =
        open_texture_sources(options.configuration, run.settings, run.wads, sources, run.console);
    // Without a TEXTURE1 no picture can be made, so the status is exit_finding.
    if (!texture1)
        return exit_finding;

    std::error_code error;
    // An existing folder is not an error; any other failure goes to fail before any picture is
    // drawn.
    std::filesystem::create_directories(options.folder, error);
    if (error)
        fail("Can't make the folder " + options.folder.string() + ": " + error.message());
    PictureMaker maker(run, sources, options);
    // The ByteReader reads from *texture1, which stays alive for the whole loop.
    const bool made = maker.make_all(ByteReader(*texture1));
    // Pictures drawn from a WAD that was cut short meanwhile hold zeros for what it lost.
    require_sources_intact(sources);
    return made ? exit_done : exit_finding;
}

} // namespace

int run_picture_command(const std::vector<std::string>& arguments) {
    PictureOptions options;
    const std::string wrong = parse_picture_options(arguments, options);
    // A wrong command line prints the reason and the usage to standard error and returns before
    // anything is opened.
    if (!wrong.empty()) {
        std::fprintf(stderr, "zov_tdt picture: %s\n%s", wrong.c_str(), picture_usage);
        return exit_trouble;
    }
    Console console(stdout);
    PictureRun run(console);
    // Whatever make_pictures returns, run through run_on_wads, is the exit status.
    return run_on_wads(console, [&] { return make_pictures(run, options); });
}

} // namespace zov::tdt_tool
