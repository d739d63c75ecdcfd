/*
 * Compares two loaded TDT files and produces one line per difference. tdt_differences first
 * compares the texture sections, pairing records by name and occurrence through by_occurrence. It
 * then compares each list section in tdt_layout::list_sections order, pairing names the same way.
 * Both steps also report when the same names, with the same counts, appear in a different
 * sequence. run_diff_command loads A and then B, stops with status 2 at the first file that fails
 * to load, and returns 1 when any line was produced.
 */
#include "zov_tdt/diff_command.h"

#include <algorithm>
#include <map>

#include "zov_tdt/tdt_input.h"

namespace zov::tdt_tool {

namespace {

using tdt_layout::ListSection;

// Each occurrence of a name: the name with how many times it came before, so that a
// name given twice pairs first with first.
template <typename T, typename NameOf>
std::map<std::pair<LumpName, int>, const T*> by_occurrence(const std::vector<T>& items,
                                                           NameOf name_of) {
    // For names A, B, A the keys are (A, 0), (B, 0), (A, 1), so the second A of one file is
    // compared with the second A of the other. The mapped pointers point into items, which must
    // outlive the map.
    std::map<std::pair<LumpName, int>, const T*> keyed;
    std::map<LumpName, int> seen;
    for (const T& item : items) {
        const LumpName& name = name_of(item);
        // seen[name]++ gives the number of earlier items with this name, then counts this one.
        keyed[{name, seen[name]++}] = &item;
    }
    return keyed;
}

std::string summary(const TextureRecord& record) {
    const TextureRecordFields& f = record.fields;
    return display_name(f.name) + " (" + std::to_string(f.width) + "x" + std::to_string(f.height) +
           ", patch_count " + std::to_string(f.patch_count) + ", transparent " +
           std::to_string(f.transparent) + ")";
}

// Columns whose byte differs; a map that is absent or shorter counts as 0 there.
std::size_t changed_columns(const std::vector<std::uint8_t>& a,
                            const std::vector<std::uint8_t>& b) {
    std::size_t changed = 0;
    // The loop runs over the longer map. Example: {0, 1, 1} against {0, 0} gives 2: column 1 holds
    // 1 against 0, and column 2 holds 1 against the missing byte, which is read as 0.
    for (std::size_t x = 0; x < std::max(a.size(), b.size()); ++x) {
        const std::uint8_t before = x < a.size() ? a[x] : 0;
        const std::uint8_t after = x < b.size() ? b[x] : 0;
        changed += before != after;
    }
    return changed;
}

std::string change_of(const std::string& what, std::int64_t before, std::int64_t after) {
    return what + " " + std::to_string(before) + " -> " + std::to_string(after);
}

// What changed in one texture, or "" when nothing did.
std::string record_changes(const TextureRecord& a, const TextureRecord& b) {
    std::vector<std::string> changes;
    const TextureRecordFields& fa = a.fields;
    const TextureRecordFields& fb = b.fields;
    // Width and height are reported together as one size change, even when only one of them
    // differs.
    if (fa.width != fb.width || fa.height != fb.height)
        changes.push_back("size " + std::to_string(fa.width) + "x" + std::to_string(fa.height) +
                          " -> " + std::to_string(fb.width) + "x" + std::to_string(fb.height));
    if (fa.patch_count != fb.patch_count)
        changes.push_back(change_of("patch_count", fa.patch_count, fb.patch_count));
    if (fa.transparent != fb.transparent)
        changes.push_back(change_of("transparent", fa.transparent, fb.transparent));
    // The reported total is the longer map's length, so a map that appears or disappears reads as
    // "N of N columns changed" only where its bytes are nonzero.
    if (const std::size_t columns = changed_columns(a.column_map, b.column_map))
        changes.push_back("column map " + std::to_string(columns) + " of " +
                          std::to_string(std::max(a.column_map.size(), b.column_map.size())) +
                          " columns changed");
    std::string text;
    for (const std::string& change : changes)
        text += (text.empty() ? "" : ", ") + change;
    return text;
}

std::vector<LumpName> names_of(const std::vector<TextureRecord>& records) {
    std::vector<LumpName> names;
    for (const TextureRecord& record : records)
        names.push_back(record.fields.name);
    return names;
}

void texture_differences(const TdtContents& a, const TdtContents& b,
                         std::vector<std::string>& lines) {
    // A section present in one file only gets this line; every record on the present side then
    // also shows up below as added or removed.
    if (a.textures.has_value() != b.textures.has_value())
        lines.push_back(a.textures ? "texture section: in A only" : "texture section: in B only");
    const std::int32_t count_a = a.textures ? a.textures->texture_count : 0;
    const std::int32_t count_b = b.textures ? b.textures->texture_count : 0;
    // texture_count is compared only when both sections exist; otherwise the 0 defaults would
    // report a false change.
    if (a.textures && b.textures && count_a != count_b)
        lines.push_back(change_of("texture_count:", count_a, count_b));
    // A static empty vector gives the references below a lasting object to bind to when a section
    // is absent.
    static const std::vector<TextureRecord> none;
    const auto& records_a = a.textures ? a.textures->records : none;
    const auto& records_b = b.textures ? b.textures->records : none;
    const auto name_of = [](const TextureRecord& r) -> const LumpName& { return r.fields.name; };
    const auto keyed_a = by_occurrence(records_a, name_of);
    const auto keyed_b = by_occurrence(records_b, name_of);
    // Removed lines come out in the map's key order rather than file order, unlike those of the
    // list sections.
    for (const auto& [key, record] : keyed_a) {
        if (!keyed_b.contains(key))
            lines.push_back("texture removed: " + summary(*record));
    }
    // A key present in both maps produces a line only when record_changes finds a difference.
    for (const auto& [key, record] : keyed_b) {
        const auto before = keyed_a.find(key);
        if (before == keyed_a.end()) {
            lines.push_back("texture added: " + summary(*record));
        } else if (const std::string changes = record_changes(*before->second, *record);
                   !changes.empty()) {
            lines.push_back("texture changed: " + display_name(key.first) + ": " + changes);
        }
    }
    auto order_a = names_of(records_a);
    auto order_b = names_of(records_b);
    // The order line appears only when both sides hold the same names the same number of times, in
    // a different sequence; any added or removed name rules it out.
    if (order_a != order_b &&
        std::is_permutation(order_a.begin(), order_a.end(), order_b.begin(), order_b.end()))
        lines.push_back("textures: same names in another order");
}

void list_differences(ListSection section, const std::vector<LumpName>& a,
                      const std::vector<LumpName>& b, std::vector<std::string>& lines) {
    const std::string title(tdt_layout::list_section_name(section));
    const auto same = [](const LumpName& n) -> const LumpName& { return n; };
    const auto keyed_a = by_occurrence(a, same);
    const auto keyed_b = by_occurrence(b, same);
    // In each file's own order, so that the lines read like the listing.
    std::map<LumpName, int> seen;
    for (const LumpName& name : a) {
        if (!keyed_b.contains({name, seen[name]++}))
            lines.push_back(title + " removed: " + display_name(name));
    }
    // Cleared so that B's occurrence numbers start again from 0.
    seen.clear();
    for (const LumpName& name : b) {
        if (!keyed_a.contains({name, seen[name]++}))
            lines.push_back(title + " added: " + display_name(name));
    }
    if (a != b && std::is_permutation(a.begin(), a.end(), b.begin(), b.end()))
        lines.push_back(title + ": same names in another order");
}

} // namespace

std::vector<std::string> tdt_differences(const TdtContents& a, const TdtContents& b) {
    std::vector<std::string> lines;
    texture_differences(a, b, lines);
    for (const ListSection section : tdt_layout::list_sections)
        list_differences(section, a.list(section).names, b.list(section).names, lines);
    return lines;
}

int run_diff_command(const std::vector<std::string>& arguments) {
    const auto parsed = parse_command_arguments(arguments, "diff", 2);
    if (!parsed)
        return exit_trouble;
    // B is never loaded when A fails; a failure in either file gives status 2.
    const auto a = load_tdt_or_report(parsed->files[0], parsed->reading);
    if (!a)
        return exit_trouble;
    const auto b = load_tdt_or_report(parsed->files[1], parsed->reading);
    if (!b)
        return exit_trouble;
    const std::vector<std::string> lines = tdt_differences(*a, *b);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    print_out(text);
    return lines.empty() ? exit_done : exit_finding;
}

} // namespace zov::tdt_tool
