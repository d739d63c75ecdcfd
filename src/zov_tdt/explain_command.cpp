/*
 * Works out, for each TEXTURE1 definition asked for (by name, or every one with the all option),
 * whether zov_pre writes a record for it and why, and which patch lump each placement resolves to.
 * It prints the result as aligned text or as a single JSON document. explain_textures opens the
 * configured WADs, Explainer turns each definition into a TextureReport through make_report, and
 * text or json_report renders that report. Found patches are located and decoded again in
 * describe_patch, once per distinct patch within a texture. In JSON mode explain_all writes the
 * document's head, then each report, then the undefined names; the separators between reports
 * depend on written_.
 */
#include "zov_tdt/explain_command.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "base/console.h"
#include "tdt/tdt_layout.h"
#include "texture/patch_table.h"
#include "texture/texture_definitions.h"
#include "texture/texture_explanation.h"
#include "zov_tdt/command_output.h"
#include "zov_tdt/explain_options.h"
#include "zov_tdt/json_text.h"
#include "zov_tdt/texture_sources.h"

namespace zov::tdt_tool {

namespace {

// Where a found patch's lump is, and what its picture holds.
struct FoundPatch {
    // True when the lump was located in the PWAD; the text and JSON print "PWAD" or "IWAD" from
    // this.
    bool in_pwad = false;
    std::string path;
    // The patch's directory_index, printed as "entry".
    std::int32_t entry = 0;
    // Chosen in describe_patch, where damage takes precedence over see-through and see-through
    // over opaque.
    std::string state; // "opaque", "see-through", "empty" or "damaged"
    // Empty when the decode found no damage; JSON then gives null.
    std::string damage;
};

// All that is said of one definition of TEXTURE1.
struct TextureReport {
    std::int32_t k = 0;
    std::optional<TextureDefinition> definition;
    // Set when the texture gets no record (or ends zov_pre's run): why, in words.
    std::string no_record;
    // Set only for an unallocatable size: the text then says "none:" rather than "left out:".
    bool run_ends = false;
    std::optional<TextureExplanation> explanation;
    // Index-matched with explanation->placements; text and json_facts both read found[p] alongside
    // placements[p].
    std::vector<std::optional<FoundPatch>> found; // one per placement of the explanation
};

// Text (a path, a message, a word) as a JSON string of its bytes.
std::string json_text(std::string_view text) {
    // The bytes are copied so that json_string, which takes a byte vector, can encode plain text
    // as well.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return json_string(bytes);
}

std::string size_text(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string origin_text(const ExplainedPlacement& placed) {
    return "at (" + std::to_string(placed.origin_x) + ", " + std::to_string(placed.origin_y) + ")";
}

// What a placement that found no patch says, or nothing for a found one.
std::string outcome_text(const ExplainedPlacement& placed) {
    // An empty result for a found placement: placement_cells then shows size, location and state
    // instead.
    switch (placed.outcome) {
    case PlacementOutcome::found:
        return {};
    case PlacementOutcome::right_of_texture:
        return "right of the texture: skipped";
    case PlacementOutcome::missing:
        return "missing";
    case PlacementOutcome::not_in_patch_names:
        return "number " + std::to_string(placed.patch_index) + " is not in PNAMES";
    }
    // Reached only by a value outside the listed outcomes.
    return {};
}

std::string outcome_word(PlacementOutcome outcome) {
    switch (outcome) {
    case PlacementOutcome::found:
        return "found";
    case PlacementOutcome::right_of_texture:
        return "right of the texture";
    case PlacementOutcome::missing:
        return "missing";
    case PlacementOutcome::not_in_patch_names:
        return "not in PNAMES";
    }
    return {};
}

// "the name SKINEDGE", "a name that begins with SKY2": what made a special name special.
std::string special_text(const LumpName& name) {
    // Only the first four bytes are compared, so the name SKY2 and any name that begins with it
    // both get the first wording.
    if (std::equal(name.begin(), name.begin() + 4, "SKY2"))
        return "a name that begins with SKY2";
    return "the name " + printable_lump_name(name);
}

// Rows of cells joined by two spaces, each cell but a row's last padded to the widest
// cell of its column among the rows that have a cell after it.
std::string aligned(const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
    // Example: rows {"a", "bb", "c"} and {"ddd", "e"} give widths 3 and 2. Each row's last cell is
    // left out of the widths, so "e" does not widen column 1. The rows print as "a    bb  c" and
    // "ddd  e".
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c + 1 < row.size(); ++c) {
            widths.resize(std::max(widths.size(), c + 1));
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        text += indent;
        for (std::size_t c = 0; c < row.size(); ++c) {
            text += row[c];
            if (c + 1 < row.size())
                text += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        text += "\n";
    }
    return text;
}

std::string shared_text(const std::vector<SharedColumns>& shared) {
    if (shared.empty())
        return "none";
    std::string text;
    for (const SharedColumns& run : shared) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(run.first);
        // A single-column run prints one number; a longer run uses an en dash, as in "3–7 (2
        // placements)".
        if (run.last != run.first)
            text += "\u2013" + std::to_string(run.last);
        text += " (" + std::to_string(run.placements) + " placements)";
    }
    return text;
}

std::string record_text(const TextureAnalysis& record) {
    std::string text = "patch_count " + std::to_string(record.patch_count) + ", transparent " +
                       std::to_string(record.transparent) + ", ";
    // A record of at most one patch is described without a map.
    if (record.patch_count <= 1)
        return text + "no column map";
    // The number of 1 bytes in the map, such as "column map: 1,024 of 4,096 columns marked".
    const auto marked = std::count(record.column_map.begin(), record.column_map.end(), 1);
    return text + "column map: " + with_thousands(marked) + " of " +
           with_thousands(static_cast<std::int64_t>(record.column_map.size())) + " columns marked";
}

// The reasons, after the record line, for a texture that has a record.
std::string reasons_text(const TextureReport& report) {
    const TextureExplanation& e = *report.explanation;
    const std::string pixels = with_thousands(e.pixels) + " pixels";
    // With 4,096 pixels of which 96 are see-through this reads "the patches cover 4,000 of 4,096
    // pixels; ".
    const std::string cover =
        "the patches cover " + with_thousands(e.pixels - e.see_through) + " of " + pixels + "; ";
    // The special-name rule returns before the shared-columns and see-through lines: only the rule
    // is shown.
    if (e.rule == RecordRule::special_name)
        return "  rule: " + cover + special_text(report.definition->name) +
               " is recorded as one opaque patch\n";
    std::string text = "  shared columns: " + shared_text(e.shared) + "\n";
    // The origin rule follows the shared-columns line but replaces the see-through line.
    if (e.rule == RecordRule::one_opaque_origin)
        return text + "  rule: " + cover + "one opaque patch at (0, 0) is recorded as opaque\n";
    text += "  see-through: ";
    if (e.see_through == 0)
        return text + "none of " + pixels + "\n";
    text += with_thousands(e.see_through) + " of " + pixels;
    // The first see-through pixel is given as its column, then its row.
    if (e.first_see_through)
        text += "; the first at column " + std::to_string(e.first_see_through->first) + ", row " +
                std::to_string(e.first_see_through->second);
    return text + "\n";
}

std::string json_placement(const ExplainedPlacement& placed, const std::optional<FoundPatch>& found,
                           std::size_t number) {
    // A placement without a name gets "name": null; json_name_members supplies the members for one
    // that has a name.
    std::string text = "{\"number\": " + std::to_string(number) + ", " +
                       (placed.name ? json_name_members(*placed.name) : "\"name\": null") +
                       ", \"patch_index\": " + std::to_string(placed.patch_index) +
                       ", \"x\": " + std::to_string(placed.origin_x) +
                       ", \"y\": " + std::to_string(placed.origin_y) +
                       ", \"outcome\": " + json_text(outcome_word(placed.outcome));
    // With no found patch, size, WAD, entry, state and damage are left out. found is set only when
    // placed.patch is non-null, which guards the dereferences below.
    if (!found)
        return text + "}";
    return text + ", \"width\": " + std::to_string(placed.patch->patch.width) +
           ", \"height\": " + std::to_string(placed.patch->patch.height) +
           ", \"wad\": " + (found->in_pwad ? "\"PWAD\"" : "\"IWAD\"") +
           ", \"path\": " + json_text(found->path) +
           ", \"entry\": " + std::to_string(found->entry) +
           ", \"state\": " + json_text(found->state) +
           ", \"damage\": " + (found->damage.empty() ? "null" : json_text(found->damage)) + "}";
}

std::string json_record(const TextureAnalysis& record) {
    return "{\"patch_count\": " + std::to_string(record.patch_count) +
           ", \"transparent\": " + std::to_string(record.transparent) + ", \"column_map\": " +
           (tdt_layout::has_column_map(record.patch_count) ? json_column_map(record.column_map)
                                                           : "null") +
           "}";
}

std::string json_rule(RecordRule rule) {
    switch (rule) {
    case RecordRule::none:
        return "null";
    case RecordRule::special_name:
        return "\"special name\"";
    case RecordRule::one_opaque_origin:
        return "\"one opaque patch at (0, 0)\"";
    }
    // Reached only by a value outside the listed rules.
    return "null";
}

// The explanation's facts as JSON members, each after ", ".
std::string json_facts(const TextureReport& report) {
    const TextureExplanation& e = *report.explanation;
    std::string text = ",\n      \"placements\": [";
    for (std::size_t p = 0; p < e.placements.size(); ++p)
        text += (p == 0 ? "\n        " : ",\n        ") +
                json_placement(e.placements[p], report.found[p], p + 1);
    // An empty list closes as "[]"; otherwise the bracket goes on its own indented line.
    text += e.placements.empty() ? "]" : "\n      ]";
    const bool has_record = report.no_record.empty();
    // A texture left out still has its placements shown, but its record is null.
    text += ",\n      \"record\": " + (has_record ? json_record(e.record) : "null");
    text += ", \"rule\": " + json_rule(e.rule) + ", \"shared_columns\": [";
    for (std::size_t s = 0; s < e.shared.size(); ++s)
        text += (s == 0 ? "" : ", ") + std::string("{\"first\": ") +
                std::to_string(e.shared[s].first) +
                ", \"last\": " + std::to_string(e.shared[s].last) +
                ", \"placements\": " + std::to_string(e.shared[s].placements) + "}";
    text += "],\n      \"pixels\": " + std::to_string(e.pixels) +
            ", \"see_through\": " + std::to_string(e.see_through) + ", \"first_see_through\": ";
    if (e.first_see_through)
        text += "{\"column\": " + std::to_string(e.first_see_through->first) +
                ", \"row\": " + std::to_string(e.first_see_through->second) + "}";
    else
        text += "null";
    return text;
}

// Explains the definitions of TEXTURE1 asked for, one at a time.
class Explainer {
  public:
    // listed_ is worked out once from the lump. texture1 is held by reference, so the reader it
    // names must outlive the Explainer; explain_textures keeps both on its stack.
    Explainer(Console& console, WadSet& wads, OpenWads& sources, const ExplainOptions& options,
              const ByteReader& texture1)
        : console_(console), wads_(wads), sources_(sources), options_(options), texture1_(texture1),
          listed_(listed_definitions(texture1)),
          texture1_path_(sources.texture_wad().file->path()) {}

    // Explains every texture asked for. Returns whether each name asked was defined.
    bool explain_all() {
        // The JSON head is written before any texture, so the document opens even when no report
        // follows.
        if (options_.json)
            print_out("{\n  \"texture1\": {\"wad\": " +
                      std::string(sources_.pwad ? "\"PWAD\"" : "\"IWAD\"") +
                      ", \"path\": " + json_text(texture1_path_) +
                      ", \"definitions\": " + std::to_string(listed_) + "},\n  \"textures\": [");
        std::vector<std::string> undefined;
        // With the all option and names given together, a named texture is explained twice: once
        // in this loop and again by name.
        if (options_.all) {
            for (std::int32_t k = 0; k < listed_; ++k)
                explain(k);
        }
        for (const std::string& requested : options_.names) {
            const auto k = find_texture_definition(texture1_, listed_, requested);
            if (k) {
                explain(*k);
                continue;
            }
            // The warning goes through console, which writes to standard error in JSON mode,
            // keeping standard output a single document.
            console_.warning("texture \"" + requested + "\" is not defined in " +
                             texture1_lump_name + " of " + texture1_path_);
            undefined.push_back(requested);
        }
        if (options_.json) {
            // Without any report the array closes right after its bracket; otherwise it closes on
            // its own line.
            std::string tail =
                written_ == 0 ? "],\n  \"undefined\": [" : "\n  ],\n  \"undefined\": [";
            for (std::size_t u = 0; u < undefined.size(); ++u)
                tail += (u == 0 ? "" : ", ") + json_text(undefined[u]);
            print_out(tail + "]\n}\n");
        }
        return undefined.empty();
    }

  private:
    void explain(std::int32_t k) {
        const TextureReport report = make_report(k);
        // Every report after the first is preceded by a comma in JSON and by a blank line in text.
        if (options_.json)
            print_out((written_ == 0 ? "\n    " : ",\n    ") + json_report(report));
        else
            console_.text((written_ == 0 ? "" : "\n") + text(report));
        ++written_;
    }

    TextureReport make_report(std::int32_t k) {
        TextureReport report;
        report.k = k;
        // The k-th definition is read from its offset; on failure the report carries only its
        // number and the header shows "?".
        report.definition = read_texture_definition(texture1_, definition_offset(texture1_, k));
        if (!report.definition) {
            report.no_record = "it lies outside the lump";
            return report;
        }
        TextureDefinition definition = *report.definition;
        const bool special = is_special_texture_name(definition.name);
        // Special names skip the size check, so they never end the run here.
        const auto unallocatable =
            special ? std::nullopt
                    : unallocatable_texture_size(definition.width, definition.height);
        if (unallocatable) {
            report.no_record = "zov_pre ends its run here with \"Can't malloc " +
                               std::to_string(*unallocatable) + " bytes\"";
            report.run_ends = true;
            return report;
        }
        // Missing placements mean they run past the end of the lump. A special name still gets a
        // record, explained with no placements.
        if (!definition.placements) {
            if (!special) {
                report.no_record = "it has patch placements past the end of the lump";
                return report;
            }
            // Its record needs no placement; none can be shown.
            definition.patch_count = 0;
            definition.placements = ByteReader();
        }
        const std::span<const LumpName> patch_names = sources_.texture_wad().indexed.patches.names;
        report.explanation = explain_texture(wads_.patch_indexes(), definition, patch_names);
        const TextureAnalysis& record = report.explanation->record;
        // A record with patch_count 0 means a placement failed to resolve; missing_patch_reason
        // puts that into words.
        if (record.patch_count == 0)
            report.no_record = missing_patch_reason(record.missing_patch_index, patch_names);
        // Caches by node, so a patch placed several times in this texture is located and decoded
        // only once.
        std::map<const LumpNode*, FoundPatch> known;
        for (const ExplainedPlacement& placed : report.explanation->placements) {
            std::optional<FoundPatch> found;
            if (placed.patch != nullptr) {
                auto [at, added] = known.try_emplace(placed.patch);
                // Only a newly added entry is filled in; a repeat placement reuses the earlier
                // result.
                if (added)
                    at->second = describe_patch(*placed.patch);
                found = at->second;
            }
            report.found.push_back(std::move(found));
        }
        return report;
    }

    // Where a found patch is, and what its picture holds: decoded again for its damage,
    // which the patch step only warned of.
    FoundPatch describe_patch(const LumpNode& patch) {
        const PatchLump lump = locate_patch(wads_, sources_, patch);
        FoundPatch found{lump.in_pwad, lump.wad->file->path(), patch.directory_index, "", ""};
        // An empty lump is not decoded and gets the state "empty" with no damage.
        if (lump.entry->size == 0) {
            found.state = "empty";
            return found;
        }
        found.damage =
            patch_picture_damage(lump.wad->file->read_at(lump.entry->offset, lump.entry->size));
        // Damage takes precedence, so a damaged see-through patch is reported as "damaged".
        found.state = !found.damage.empty()       ? "damaged"
                      : patch.patch.see_through() ? "see-through"
                                                  : "opaque";
        return found;
    }

    std::string header(const TextureReport& report) const {
        // k counts from 0, so the first definition is shown as "definition 1 of N".
        const std::string where = std::string(texture1_lump_name) + " of " + texture1_path_ +
                                  ", definition " + std::to_string(report.k + 1) + " of " +
                                  std::to_string(listed_);
        if (!report.definition)
            return "?  " + where;
        const TextureDefinition& d = *report.definition;
        return printable_lump_name(d.name) + "  " + size_text(d.width, d.height) + "  " + where;
    }

    std::string text(const TextureReport& report) const {
        std::string out = header(report) + "\n";
        if (report.explanation) {
            const auto& placements = report.explanation->placements;
            std::vector<std::vector<std::string>> rows;
            for (std::size_t p = 0; p < placements.size(); ++p)
                rows.push_back(
                    placement_cells(placements[p], report.found[p], p + 1, placements.size()));
            out += aligned(rows, "  ");
        }
        // A report with a reason goes down this path. Every other report reached make_report's
        // final step, so its explanation is present below.
        if (!report.no_record.empty())
            return out + "  record: " + (report.run_ends ? "none: " : "left out: ") +
                   report.no_record + "\n";
        return out + "  record: " + record_text(report.explanation->record) + "\n" +
               reasons_text(report);
    }

    static std::vector<std::string> placement_cells(const ExplainedPlacement& placed,
                                                    const std::optional<FoundPatch>& found,
                                                    std::size_t number, std::size_t count) {
        std::vector<std::string> cells{
            "patch " + std::to_string(number) + " of " + std::to_string(count),
            placed.name ? printable_lump_name(*placed.name) : "-", origin_text(placed)};
        if (!found) {
            cells.push_back(outcome_text(placed));
            return cells;
        }
        // found implies a non-null placed.patch, so its size can be read.
        cells.push_back(size_text(placed.patch->patch.width, placed.patch->patch.height));
        cells.push_back(std::string(found->in_pwad ? "PWAD " : "IWAD ") + found->path + ", entry " +
                        std::to_string(found->entry));
        cells.push_back(found->damage.empty() ? found->state : "damaged: " + found->damage);
        return cells;
    }

    std::string json_report(const TextureReport& report) const {
        std::string text = "{\"definition\": " + std::to_string(report.k + 1);
        if (report.definition) {
            const TextureDefinition& d = *report.definition;
            text += ", " + json_name_members(d.name) + ", \"width\": " + std::to_string(d.width) +
                    ", \"height\": " + std::to_string(d.height);
        }
        text +=
            ", \"left_out\": " + (report.no_record.empty() ? "null" : json_text(report.no_record));
        if (report.explanation)
            text += json_facts(report);
        return text + "}";
    }

    Console& console_;
    WadSet& wads_;
    OpenWads& sources_;
    const ExplainOptions& options_;
    const ByteReader& texture1_;
    const std::int32_t listed_;
    const std::string texture1_path_;
    // The number of reports printed so far; it decides the separators in explain and the array's
    // closing in explain_all.
    std::size_t written_ = 0;
};

// Reads the configuration, opens the WADs and explains. Returns the exit status.
int explain_textures(const ExplainOptions& options, Console& console) {
    RunSettings settings;
    WadSet wads;
    OpenWads sources;
    const std::optional<std::vector<std::uint8_t>> texture1 =
        open_texture_sources(options.configuration, settings, wads, sources, console);
    // A configuration or WAD that cannot be opened gives status 1, not 2.
    if (!texture1)
        return exit_finding;
    const ByteReader lump(*texture1);
    Explainer explainer(console, wads, sources, options, lump);
    const bool all_defined = explainer.explain_all();
    require_sources_intact(sources);
    return all_defined ? exit_done : exit_finding;
}

} // namespace

// Example: -1234567 gives digits "1234567" (7 long). A comma goes before i = 1 and i = 4, where
// the remaining length 6 or 3 is a multiple of 3, giving "-1,234,567".
std::string with_thousands(std::int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return (n < 0 ? "-" : "") + text;
}

int run_explain_command(const std::vector<std::string>& arguments) {
    ExplainOptions options;
    // An empty string means the options parsed; otherwise it describes what was wrong and is
    // printed with the usage text.
    const std::string wrong = parse_explain_options(arguments, options);
    if (!wrong.empty()) {
        std::fprintf(stderr, "zov_tdt explain: %s\n%s", wrong.c_str(), explain_usage);
        return exit_trouble;
    }
    // With --json standard output holds the document alone; what is said of the
    // configuration and the WADs goes to standard error.
    Console console(options.json ? stderr : stdout);
    return run_on_wads(console, [&] { return explain_textures(options, console); });
}

} // namespace zov::tdt_tool
