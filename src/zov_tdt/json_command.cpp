/*
 * Turns a read TDT file into JSON text and streams it to a caller-supplied sink a piece at a time.
 * write_tdt_json drives the output: it opens the object, writes the texture section through
 * write_json_textures (one json_record per line), then one member per name list through
 * json_names. tdt_json collects the same pieces into a single string. run_json_command parses the
 * command line, loads the file and streams to print_out, so main's finish_output is what catches a
 * failed write. How names and column maps are spelled comes from json_text.
 */
#include "zov_tdt/json_command.h"

#include <functional>

#include "zov_tdt/json_text.h"
#include "zov_tdt/tdt_input.h"

namespace zov::tdt_tool {

namespace {

using tdt_layout::ListSection;

// A record whose patch_count calls for no column map gets "column_map": null, so it cannot be
// mistaken for an empty map.
std::string json_record(const TextureRecord& record) {
    const TextureRecordFields& f = record.fields;
    return "{" + json_name_members(f.name) + ", \"width\": " + std::to_string(f.width) +
           ", \"height\": " + std::to_string(f.height) +
           ", \"patch_count\": " + std::to_string(f.patch_count) +
           ", \"transparent\": " + std::to_string(f.transparent) + ", \"column_map\": " +
           (tdt_layout::has_column_map(f.patch_count) ? json_column_map(record.column_map)
                                                      : "null") +
           "}";
}

using Sink = std::function<void(std::string_view)>;

// One record a line, each handed to write as it is made: a large file is never held
// as one text.
void write_json_textures(const std::optional<TextureSection>& textures, const Sink& write) {
    // With no texture section the "textures" member is still written, as null, so the object keeps
    // the same keys.
    if (!textures) {
        write("null");
        return;
    }
    write("{\n    \"texture_count\": " + std::to_string(textures->texture_count) + ",\n");
    write("    \"records\": [");
    const auto& records = textures->records;
    for (std::size_t i = 0; i < records.size(); ++i)
        write((i == 0 ? "\n      " : ",\n      ") + json_record(records[i]));
    // An empty array closes on the same line, giving "records": [].
    write(records.empty() ? "]\n  }" : "\n    ]\n  }");
}

// All of a list's names go on one line; each element is whatever json_list_name gives, either a
// string or an object.
std::string json_names(const std::vector<LumpName>& names) {
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : ", ") + json_list_name(names[i]);
    return text + "]";
}

} // namespace

void write_tdt_json(const TdtContents& contents, const Sink& write) {
    write("{\n  \"textures\": ");
    write_json_textures(contents.textures, write);
    // "textures" always comes first, so each list member starts with ",\n  ". The lists follow in
    // the order of list_sections.
    for (const ListSection section : tdt_layout::list_sections) {
        write(",\n  \"" + std::string(tdt_layout::list_section_name(section)) +
              "\": " + json_names(contents.list(section).names));
    }
    write("\n}\n");
}

std::string tdt_json(const TdtContents& contents) {
    std::string text;
    // Each piece is appended in turn, so the string equals the streamed text byte for byte.
    write_tdt_json(contents, [&text](std::string_view piece) { text.append(piece); });
    return text;
}

int run_json_command(const std::vector<std::string>& arguments) {
    const auto parsed = parse_command_arguments(arguments, "json", 1);
    if (!parsed)
        return exit_trouble;
    const auto contents = load_tdt_or_report(parsed->files[0], parsed->reading);
    if (!contents)
        return exit_trouble;
    // Streaming means a large file is never built up as one string.
    write_tdt_json(*contents, print_out);
    return exit_done;
}

} // namespace zov::tdt_tool
