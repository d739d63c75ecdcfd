#include "zov_pre/run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal_error.h"
#include "base/file_location.h"
#include "base/lump_name.h"
#include "base/version.h"
#include "inputs/configuration_reader.h"
#include "tdt/tdt_writers.h"
#include "zov_pre/option_scanner.h"
#include "zov_pre/run_state.h"
#include "zov_pre/tdt_file.h"
#include "zov_pre/wad_pass.h"

namespace zov {

namespace {

void print_file_line(Console& console, std::string_view label, const std::string& path) {
    console.message(std::string(label) + path);
}

void scan_command_line(RunState& state, const std::vector<std::string>& arguments,
                       std::FILE* diagnostics) {
    std::vector<std::string> lines;
    scan_options(arguments, state.settings, lines);
    if (lines.empty())
        return;
    state.console.flush(); // keeps the banner ahead of the diagnostics on a terminal
    for (const std::string& line : lines)
        write_diagnostic(diagnostics, line);
}

void check_configured_files(const RunSettings& settings) {
    require_iwad_path(settings);
    if (settings.tdt_path.empty())
        fail("No TDT file is specified.  Check your *.ini file");
}

// The TDT file replaces what stands at its path when the run completes: a path that
// names an input (through any spelling or link) would destroy it. The TDT path is
// looked at once, and the inputs not at all when it names no file yet.
void check_output_is_not_an_input(const RunSettings& settings) {
    const FileLocation output(settings.tdt_path);
    if (output.none())
        return;
    const std::string configuration = configuration_path(settings);
    const std::pair<const std::string*, const char*> inputs[] = {
        {&settings.iwad_path, "the IWAD"},
        {&settings.pwad_path, "the PWAD"},
        {&configuration, "the configuration file"}};
    for (const auto& [path, role] : inputs) {
        if (!path->empty() && output.same_as(FileLocation(*path)))
            fail("The TDT file " + settings.tdt_path + " is " + role + " " + *path +
                 "; it would be overwritten");
    }
}

// Each [PAIN] and [64x64] entry that names no flat of the flats section is said: the
// game would find no flat by it. The entry is written all the same. The entries are
// few and the flats many: each flat is looked up among the entries' sorted keys.
void warn_of_unknown_flat_entries(RunState& state) {
    const std::pair<const std::vector<LumpName>*, const char*> sections[] = {
        {&state.settings.painful_flats, "[PAIN]"}, {&state.settings.grid_flats, "[64x64]"}};
    std::vector<std::uint64_t> wanted;
    for (const auto& [entries, section] : sections) {
        for (const LumpName& entry : *entries)
            wanted.push_back(lump_name_key(entry));
    }
    if (wanted.empty())
        return;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<bool> found(wanted.size());
    for (const auto* list : {&state.lists.iwad_flats, &state.lists.pwad_flats}) {
        for (const LumpName& name : listed_flats(*list)) {
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), lump_name_key(name));
            if (at != wanted.end() && *at == lump_name_key(name))
                found[static_cast<std::size_t>(at - wanted.begin())] = true;
        }
    }
    for (const auto& [entries, section] : sections) {
        for (const LumpName& entry : *entries) {
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), lump_name_key(entry));
            if (!found[static_cast<std::size_t>(at - wanted.begin())])
                state.console.warning(std::string(section) + " entry \"" +
                                      printable_lump_name(entry) + "\" is not a flat of the WADs");
        }
    }
}

// The WAD passes, then the check that each WAD stayed as it was opened. A WAD rewritten
// mid-run can also make a pass fail (a size read from the new version that no memory
// takes): the change is then the error to report.
void process_wads(RunState& state, WadFile& iwad, WadFile* pwad) {
    try {
        process_wad(state, WadKind::iwad, iwad);
        if (pwad)
            process_wad(state, WadKind::pwad, *pwad);
    } catch (const FatalError&) {
        iwad.require_unchanged(default_program_name);
        if (pwad)
            pwad->require_unchanged(default_program_name);
        throw;
    }
    iwad.require_unchanged(default_program_name);
    if (pwad)
        pwad->require_unchanged(default_program_name);
}

void run(RunState& state, TdtFile& tdt_file, const std::vector<std::string>& arguments,
         std::FILE* diagnostics) {
    Console& console = state.console;
    RunSettings& settings = state.settings;
    console.line(std::string("== ZOV_PRE v") + program_version);
    console.line("==");
    scan_command_line(state, arguments, diagnostics);
    read_configuration(settings, console);
    check_configured_files(settings);

    // Every file line comes before its file is opened, and all three files are open
    // before the first pass.
    print_file_line(console, "==     IWAD: ", settings.iwad_path);
    WadFile iwad(settings.iwad_path);
    std::unique_ptr<WadFile> pwad;
    if (!settings.pwad_path.empty()) {
        state.wads.pwad_in_use = true;
        print_file_line(console, "==     PWAD: ", settings.pwad_path);
        pwad = std::make_unique<WadFile>(settings.pwad_path);
    }
    print_file_line(console, "==   Output: ", settings.tdt_path);
    check_output_is_not_an_input(settings);
    tdt_file.open(settings.tdt_path);
    state.tdt.attach(tdt_file.stream(), settings.tdt_path);

    print_listing_header(state.output());
    process_wads(state, iwad, pwad.get());
    warn_of_unknown_flat_entries(state);
    const TdtOutput out = state.output();
    write_flats_section(out, state.lists.iwad_flats, state.lists.pwad_flats);
    write_painful_and_grid_sections(out, settings.painful_flats, settings.grid_flats);
    write_64k_lumps_section(out, state.lists.lumps_64k);
    write_colormaps_section(out, state.lists.colormaps);
    state.tdt.flush();
    tdt_file.commit(state.tdt.buffered());
}

void print_help(Console& console, std::string_view name) {
    const std::string program(name);
    console.line(usage_line(name));
    console.line("       " + program + " --help | --version");
    console.line(
        "Reads a configuration file, an IWAD and optionally a PWAD, and writes one TDT file:");
    console.line("the wall textures, flats, colormaps and 64K lumps, and two flat lists.");
    console.line("  -p           list everything written on standard output");
    console.line("  [-i] FILE    read the configuration from FILE instead of zov.ini");
    console.line("  --strict     exit with status 3 when a warning or error line was printed");
    console.line("  -h, --help   print this help");
    console.line("  --version    print the version");
    console.line("The configuration file, one item a line (\":\" at the start makes a comment):");
    console.line("  IWAD_FILE = PATH   the IWAD (required)");
    console.line("  PWAD_FILE = PATH   the PWAD (optional)");
    console.line("  TDT_FILE = PATH    the TDT file to write (required)");
    console.line("  [PAIN]             starts the list of painful flats, one name a line");
    console.line("  [64x64]            starts the list of flats on the 64x64 grid");
    console.line("Relative paths are taken from the current directory. Warning and error lines");
    console.line("also go to standard error when standard output is another file.");
    console.line("Exit status: 0 done, 1 fatal error, 3 warnings under --strict.");
    console.line("zov_tdt shows, checks and compares TDT files (man zov_tdt).");
    console.line("The manual: man zov_pre (zov_pre.txt on Windows); the README beside it.");
}

// Runs the whole job; returns the exit status before standard output is checked. A
// fatal error's line is followed on diagnostics by the reason a file failed, if any.
int run_catching_fatal_errors(RunState& state, const std::vector<std::string>& arguments,
                              std::FILE* diagnostics, const std::string& name) {
    Console& console = state.console;
    TdtFile tdt_file;
    try {
        run(state, tdt_file, arguments, diagnostics);
    } catch (const FatalError& error) {
        tdt_file.discard();
        console.fatal(error.what());
        const std::string reason = reason_line(error, name);
        if (!reason.empty())
            write_diagnostic(diagnostics, reason);
        return 1;
    } catch (const std::bad_alloc&) {
        tdt_file.discard();
        console.fatal("==    Error: Out of memory");
        return 1;
    }
    return 0;
}

} // namespace

int run_program(const std::vector<std::string>& arguments, Console& console,
                std::FILE* diagnostics) {
    const std::string name = arguments.empty() ? default_program_name : program_name(arguments[0]);
    std::vector<std::string> scanned = arguments;
    const bool strict = take_strict_option(scanned);
    int status = 0;
    switch (find_request(scanned)) {
    case Request::help:
        print_help(console, name);
        break;
    case Request::version:
        console.line(std::string(default_program_name) + " " + program_version + " (package " +
                     package_version + ")");
        break;
    case Request::run: {
        RunState state(console);
        console.copy_messages_to(diagnostics);
        status = run_catching_fatal_errors(state, scanned, diagnostics, name);
        if (strict && status == 0 && console.warned())
            status = strict_failure_status;
        break;
    }
    }
    console.flush();
    if (console.write_error() != 0) {
        std::fprintf(diagnostics, "%s: can't write to standard output: %s\n", name.c_str(),
                     std::strerror(console.write_error()));
        std::fflush(diagnostics);
        return 1;
    }
    return status;
}

} // namespace zov
