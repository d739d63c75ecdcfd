/*
 * Shared steps of the texture commands: checking their texture choice, running a command body so
 * that a run-ending error becomes one console line and exit_finding, opening the configured WADs
 * and copying TEXTURE1, and finding definitions and patch lumps. open_texture_sources must run
 * first, because it fills the settings, wads and sources that require_sources_intact and
 * locate_patch read afterwards. The two checks in texture_choice_problem make --all and a list of
 * names mutually exclusive, and one of them required.
 */
#include "zov_tdt/texture_sources.h"

#include <new>

#include "base/fatal_error.h"
#include "inputs/configuration_reader.h"
#include "texture/texture_definitions.h"
#include "zov_tdt/command_output.h"

namespace zov::tdt_tool {

std::string texture_choice_problem(bool all, const std::vector<std::string>& names) {
    if (all && !names.empty())
        return "--all and texture names exclude each other";
    if (!all && names.empty())
        return "name the textures, or give --all";
    return {};
}

int run_on_wads(Console& console, const std::function<int()>& body) {
    try {
        // The console is flushed on success and after each caught failure, so lines printed before
        // a failure still reach the output.
        const int status = body();
        console.flush();
        return status;
    } catch (const FatalError& error) {
        console.line(error.what());
    } catch (const std::bad_alloc&) {
        console.line("==    Error: Out of memory");
    }
    console.flush();
    // Both caught failures give exit_finding after their line. Any other exception is not caught
    // here.
    return exit_finding;
}

std::optional<std::vector<std::uint8_t>>
open_texture_sources(const std::optional<std::string>& configuration, RunSettings& settings,
                     WadSet& wads, OpenWads& sources, Console& console) {
    // Without -i the path is empty and the alternate flag is false, which the configuration reader
    // takes as the default file.
    settings.alternate_configuration = configuration.has_value();
    settings.configuration_path = configuration.value_or("");
    read_configuration(settings, console);
    require_iwad_path(settings);
    sources = open_wads(settings, wads, console);

    OpenWad& texture_wad = sources.texture_wad();
    // A null node means there is no TEXTURE1; its error line has already been printed.
    const LumpNode* node = find_texture1_or_say_so(wads, sources.texture_kind(), *texture_wad.file,
                                                   texture_wad.indexed.directory, console);
    if (node == nullptr)
        return std::nullopt;
    const DirectoryEntry& entry =
        texture_wad.indexed.directory.entries[static_cast<std::size_t>(node->directory_index)];
    // The lump's stated size is checked before anything is allocated to hold it.
    require_allocatable(entry.size);
    const ByteReader lump = texture_wad.file->read_lump(entry, node->directory_index, console);
    // The lump is copied byte by byte into the caller's own vector rather than kept as a reader.
    std::vector<std::uint8_t> texture1(lump.size());
    for (std::size_t i = 0; i < texture1.size(); ++i)
        texture1[i] = *lump.u8(static_cast<std::int64_t>(i));
    return texture1;
}

void require_sources_intact(const OpenWads& sources) {
    for (const WadFile* wad :
         {sources.iwad.file.get(), sources.pwad ? sources.pwad->file.get() : nullptr}) {
        if (wad == nullptr)
            continue;
        wad->require_unchanged("zov_tdt");
    }
}

std::optional<std::int32_t> find_texture_definition(const ByteReader& texture1, std::int32_t listed,
                                                    const std::string& requested) {
    // A lump name holds at most 8 bytes, so a longer request can never match.
    if (requested.size() > 8)
        return std::nullopt;
    const LumpName wanted = make_lump_name(requested);
    for (std::int32_t k = 0; k < listed; ++k) {
        // A definition that fails to read is skipped, so a later one with the wanted name can
        // still be found.
        const auto definition = read_texture_definition(texture1, definition_offset(texture1, k));
        if (definition && lump_names_match(definition->name, wanted))
            return k;
    }
    return std::nullopt;
}

PatchLump locate_patch(WadSet& wads, OpenWads& sources, const LumpNode& patch) {
    OpenWad& wad = sources.holder_of(wads, patch);
    // in_pwad compares object addresses, so it is true only when the holder is the open PWAD
    // itself.
    return {&wad, sources.pwad && &wad == &*sources.pwad,
            &wad.indexed.directory.entries[static_cast<std::size_t>(patch.directory_index)]};
}

} // namespace zov::tdt_tool
