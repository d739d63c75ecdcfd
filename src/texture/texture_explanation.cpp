#include "texture/texture_explanation.h"

#include <algorithm>

namespace zov {

namespace {

// Texture rows [begin, end).
struct Rows {
    std::int32_t begin;
    std::int32_t end;
};

// The texture columns a found placement spans: [first, end), empty when first >= end.
std::pair<std::int32_t, std::int32_t> spanned_columns(const ExplainedPlacement& placed,
                                                      std::int32_t width) {
    return {std::max(placed.origin_x, 0),
            std::min(placed.origin_x + placed.patch->patch.width, width)};
}

// Adds the rows of texture column x that placed covers with opaque pixels.
void add_covered_rows(const ExplainedPlacement& placed, std::int32_t x, std::int32_t height,
                      std::vector<Rows>& rows) {
    for_each_covered_run(placed.patch->patch, placed.origin_x, placed.origin_y, x, height,
                         [&](std::int32_t begin, std::int32_t end) {
                             rows.push_back({begin, end});
                         });
}

// The rows of one column that rows leave uncovered, and the first of them (height when
// none): rows is sorted on the way.
std::pair<std::int32_t, std::int32_t> uncovered_rows(std::vector<Rows>& rows, std::int32_t height) {
    std::sort(rows.begin(), rows.end(),
              [](const Rows& a, const Rows& b) { return a.begin < b.begin; });
    std::int32_t covered_to = 0;
    std::int32_t uncovered = 0;
    std::int32_t first = height;
    for (const Rows& r : rows) {
        if (r.begin > covered_to) {
            uncovered += r.begin - covered_to;
            first = std::min(first, covered_to);
        }
        covered_to = std::max(covered_to, r.end);
    }
    if (covered_to < height) {
        uncovered += height - covered_to;
        first = std::min(first, covered_to);
    }
    return {uncovered, first};
}

// Counts the see-through pixels of the width × height texture (both above 0) that the
// found placements leave, column by column over the placements spanning each column.
void count_see_through(const std::vector<ExplainedPlacement>& placements, std::int32_t width,
                       std::int32_t height, TextureExplanation& out) {
    std::vector<const ExplainedPlacement*> by_first;
    for (const ExplainedPlacement& placed : placements) {
        if (placed.outcome != PlacementOutcome::found)
            continue;
        const auto [first, end] = spanned_columns(placed, width);
        if (first < end)
            by_first.push_back(&placed);
    }
    std::stable_sort(by_first.begin(), by_first.end(), [&](const auto* a, const auto* b) {
        return spanned_columns(*a, width).first < spanned_columns(*b, width).first;
    });
    std::vector<const ExplainedPlacement*> active;
    std::vector<Rows> rows;
    std::size_t next = 0;
    std::int32_t first_row = height;
    for (std::int32_t x = 0; x < width; ++x) {
        for (; next < by_first.size() && spanned_columns(*by_first[next], width).first <= x; ++next)
            active.push_back(by_first[next]);
        std::erase_if(active,
                      [&](const auto* p) { return spanned_columns(*p, width).second <= x; });
        rows.clear();
        for (const ExplainedPlacement* placed : active)
            add_covered_rows(*placed, x, height, rows);
        const auto [uncovered, first] = uncovered_rows(rows, height);
        out.see_through += uncovered;
        if (first < first_row) {
            first_row = first;
            out.first_see_through = std::pair(x, first);
        }
    }
}

// The runs of columns that two or more found placements span, with their counts.
std::vector<SharedColumns> shared_columns(const std::vector<ExplainedPlacement>& placements,
                                          std::int32_t width) {
    std::vector<std::pair<std::int32_t, std::int32_t>> edges; // column, change
    for (const ExplainedPlacement& placed : placements) {
        if (placed.outcome != PlacementOutcome::found)
            continue;
        const auto [first, end] = spanned_columns(placed, width);
        if (first < end) {
            edges.emplace_back(first, 1);
            edges.emplace_back(end, -1);
        }
    }
    std::sort(edges.begin(), edges.end());
    std::vector<SharedColumns> shared;
    std::int32_t count = 0;
    for (std::size_t e = 0; e < edges.size();) {
        const std::int32_t column = edges[e].first;
        for (; e < edges.size() && edges[e].first == column; ++e)
            count += edges[e].second;
        if (count < 2) // past the last edge no placement is left
            continue;
        const std::int32_t last = edges[e].first - 1;
        if (!shared.empty() && shared.back().last + 1 == column &&
            shared.back().placements == count)
            shared.back().last = last;
        else
            shared.push_back({column, last, count});
    }
    return shared;
}

// Walks the placements as the analysis does, marking each with its outcome; after a
// missing patch the walk starts again at the next placement.
void walk_placements(const PatchIndexes& patches, const TextureDefinition& definition,
                     std::span<const LumpName> patch_names, TextureExplanation& out) {
    const ByteReader& placements = *definition.placements;
    const std::int32_t width = definition.width;
    const std::int16_t count = definition.patch_count;
    for (std::int16_t p = 0; p < count; ++p) {
        ExplainedPlacement placed;
        placed.origin_x = *placements.i16(p * placement_size);
        placed.origin_y = *placements.i16(p * placement_size + 2);
        placed.patch_index = *placements.i16(p * placement_size + 4);
        if (placed.patch_index >= 0 &&
            static_cast<std::size_t>(placed.patch_index) < patch_names.size())
            placed.name = patch_names[static_cast<std::size_t>(placed.patch_index)];
        placed.outcome = placed.origin_x >= width ? PlacementOutcome::right_of_texture
                         : placed.name            ? PlacementOutcome::missing
                                                  : PlacementOutcome::not_in_patch_names;
        out.placements.push_back(placed);
    }
    // The walk reports the placements it finds in order, and skips exactly those right of
    // the texture: the k-th found is the k-th placement not right of it.
    std::size_t next = 0;
    auto next_looked_up = [&] {
        while (out.placements[next].outcome == PlacementOutcome::right_of_texture)
            ++next;
        return next++;
    };
    while (next < out.placements.size()) {
        const auto from = static_cast<std::int16_t>(next);
        const auto missing = for_each_placed_patch(
            patches, width, static_cast<std::int16_t>(count - from),
            *placements.sub(from * placement_size, (count - from) * placement_size), patch_names,
            [&](std::int32_t, std::int32_t, const LumpNode* patch) {
                ExplainedPlacement& placed = out.placements[next_looked_up()];
                placed.outcome = PlacementOutcome::found;
                placed.patch = patch;
            });
        if (!missing)
            break;
        next_looked_up(); // its outcome, missing or not in the table, is already set
    }
}

// Whether the analysis takes its shortcut: the definition's one placement, at (0, 0),
// found and without see-through pixels.
bool one_opaque_patch_at_origin(const TextureDefinition& definition,
                                const std::vector<ExplainedPlacement>& placements) {
    if (definition.patch_count != 1)
        return false;
    const ExplainedPlacement& only = placements.front();
    return only.outcome == PlacementOutcome::found && only.origin_x == 0 && only.origin_y == 0 &&
           !only.patch->patch.see_through();
}

} // namespace

TextureExplanation explain_texture(const PatchIndexes& patches, const TextureDefinition& definition,
                                   std::span<const LumpName> patch_names) {
    TextureExplanation out;
    const std::int32_t width = definition.width;
    const std::int32_t height = definition.height;
    walk_placements(patches, definition, patch_names, out);
    if (is_special_texture_name(definition.name)) {
        out.rule = RecordRule::special_name;
        out.record = TextureAnalysis{1, 0, {}, 0};
    } else {
        out.record = analyze_texture(patches, width, height, definition.patch_count,
                                     *definition.placements, patch_names);
        if (one_opaque_patch_at_origin(definition, out.placements))
            out.rule = RecordRule::one_opaque_origin;
    }
    out.shared = shared_columns(out.placements, width);
    if (width > 0 && height > 0) {
        out.pixels = std::int64_t{width} * height;
        count_see_through(out.placements, width, height, out);
    }
    return out;
}

} // namespace zov
