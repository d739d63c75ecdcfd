/*
 * Drives one run: it prints the banner, scans the command line and reads the configuration. It
 * then opens the IWAD, the optional PWAD and the TDT output, makes the WAD passes, and writes the
 * remaining TDT sections in a fixed order, with all state travelling in a RunState. run_program
 * catches a FatalError or out-of-memory raised anywhere in this, discards the TDT output, prints
 * the message and returns 1. A run that ends normally commits the buffered output and returns 0.
 */
#include "driver/run.h"

#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#include "driver/configuration_reader.h"
#include "driver/option_scanner.h"
#include "driver/wad_pass.h"
#include "output/tdt_file.h"
#include "output/tdt_writers.h"
#include "zov/fatal_error.h"
#include "zov/run_state.h"

namespace zov {

namespace {

void print_file_line(Console& console, std::string_view label, const std::string& path) {
    console.text(label);
    console.line(path);
}

void scan_command_line(RunState& state, const std::vector<std::string>& arguments,
                       std::FILE* diagnostics) {
    std::string messages;
    scan_options(arguments, state.settings, messages);
    if (!messages.empty()) {
        state.console.flush(); // keeps the banner ahead of the diagnostics on a terminal
        std::fputs(messages.c_str(), diagnostics);
        std::fflush(diagnostics);
    }
}

void check_configured_files(const RunSettings& settings) {
    if (settings.iwad_path.empty())
        fail("No IWAD is specified.  Check your *.ini file");
    if (settings.tdt_path.empty())
        fail("No TDT file is specified.  Check your *.ini file");
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    // The error_code overload does not throw, and a path that can't be compared counts as a
    // different file.
    return std::filesystem::equivalent(a, b, error) && !error;
}

// The TDT file replaces what stands at its path when the run completes: a path that
// names an input (through any spelling or link) would destroy it.
void check_output_is_not_an_input(const RunSettings& settings) {
    // This is the same name read_configuration opened, so the output is checked against it too.
    const std::string configuration =
        settings.alternate_configuration ? settings.configuration_path : "zov.ini";
    const std::pair<const std::string*, const char*> inputs[] = {
        {&settings.iwad_path, "the IWAD"},
        {&settings.pwad_path, "the PWAD"},
        {&configuration, "the configuration file"}};
    for (const auto& [path, role] : inputs) {
        // An empty PWAD path means no PWAD, so it is not compared.
        if (!path->empty() && same_file(settings.tdt_path, *path))
            fail("The TDT file " + settings.tdt_path + " is " + role + " " + *path +
                 "; it would be overwritten");
    }
}

void run(RunState& state, TdtFile& tdt_file, const std::vector<std::string>& arguments,
         std::FILE* diagnostics) {
    Console& console = state.console;
    RunSettings& settings = state.settings;
    settings.pwad_in_use = false;
    console.line("== ZOV_PRE v3.00");
    console.line("==");
    scan_command_line(state, arguments, diagnostics);
    read_configuration(state);
    check_configured_files(settings);

    // Every file line comes before its file is opened, and all three files are open
    // before the first pass.
    print_file_line(console, "==     IWAD: ", settings.iwad_path);
    WadFile iwad(settings.iwad_path);
    std::unique_ptr<WadFile> pwad;
    if (!settings.pwad_path.empty()) {
        settings.pwad_in_use = true;
        print_file_line(console, "==     PWAD: ", settings.pwad_path);
        pwad = std::make_unique<WadFile>(settings.pwad_path);
    }
    print_file_line(console, "==   Output: ", settings.tdt_path);
    // The check comes before tdt_file.open, so an output path that names an input is refused
    // before anything is opened at it.
    check_output_is_not_an_input(settings);
    tdt_file.open(settings.tdt_path);
    state.tdt.attach(tdt_file.stream(), settings.tdt_path);

    print_listing_header(state);
    // The IWAD pass comes first; with a PWAD it leaves the IWAD open for the PWAD pass to draw
    // patches from.
    process_wad(state, WadKind::iwad, iwad);
    if (pwad)
        process_wad(state, WadKind::pwad, *pwad);
    write_flats_section(state);
    write_painful_and_grid_sections(state);
    write_64k_lumps_section(state);
    write_colormaps_section(state);
    state.tdt.flush();
    // The TDT file receives its contents only here, after every section is written.
    tdt_file.commit(state.tdt.buffered());
}

} // namespace

int run_program(const std::vector<std::string>& arguments, Console& console,
                std::FILE* diagnostics) {
    RunState state(console);
    TdtFile tdt_file;
    try {
        run(state, tdt_file, arguments, diagnostics);
    } catch (const FatalError& error) {
        tdt_file.discard();
        console.line(error.what());
        console.flush();
        return 1;
    } catch (const std::bad_alloc&) {
        tdt_file.discard();
        console.line("==    Error: Out of memory");
        console.flush();
        return 1;
    }
    console.flush();
    return 0;
}

} // namespace zov
