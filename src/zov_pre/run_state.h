// The run state: everything a run holds from start to end, passed explicitly to the
// operations that need it.
#pragma once

#include "base/console.h"
#include "inputs/settings.h"
#include "inputs/wad_set.h"
#include "tdt/tdt_stream.h"
#include "tdt/tdt_writers.h"
#include "wad/lump_lists.h"

namespace zov {

struct RunState {
    explicit RunState(Console& console_) : console(console_) {}

    RunSettings settings;
    LumpLists lists;
    WadSet wads;
    Console& console;
    TdtStream tdt;

    // Where the writers send a section: the TDT file, and the listing with -p.
    TdtOutput output() { return {tdt, settings.listing ? &console : nullptr}; }
};

} // namespace zov
