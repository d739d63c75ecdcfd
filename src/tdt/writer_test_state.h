// For the tests of the TDT format: what a run hands the writers, held in one place,
// with the writers' calls in run order.
#pragma once

#include <vector>

#include "base/console.h"
#include "base/lump_name.h"
#include "tdt/tdt_stream.h"
#include "tdt/tdt_writers.h"

namespace zov::testing_support {

struct WriterState {
    explicit WriterState(Console& console_) : console(console_) {}

    struct {
        bool listing = false;
        std::vector<LumpName> painful_flats;
        std::vector<LumpName> grid_flats;
    } settings;
    struct {
        std::vector<LumpName> iwad_flats;
        std::vector<LumpName> pwad_flats;
        std::vector<LumpName> lumps_64k;
        std::vector<LumpName> colormaps;
    } lists;
    Console& console;
    TdtStream tdt;

    operator TdtOutput() { return {tdt, settings.listing ? &console : nullptr}; }
};

inline void write_flats_section(WriterState& s) {
    zov::write_flats_section(s, s.lists.iwad_flats, s.lists.pwad_flats);
}
inline void write_painful_and_grid_sections(WriterState& s) {
    zov::write_painful_and_grid_sections(s, s.settings.painful_flats, s.settings.grid_flats);
}
inline void write_64k_lumps_section(WriterState& s) {
    zov::write_64k_lumps_section(s, s.lists.lumps_64k);
}
inline void write_colormaps_section(WriterState& s) {
    zov::write_colormaps_section(s, s.lists.colormaps);
}

} // namespace zov::testing_support
