// A file read back, given again to the writers as a run would give it: what comes out
// is the listing that zov_pre -p printed (without its "==" lines) and the file's bytes.
// The listing is the writers' own, so the two programs can't print it differently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tdt/tdt_reader.h"

namespace zov {

struct Replay {
    std::string listing;
    std::vector<std::uint8_t> bytes;
};

// Why the writers can't give back these contents (what no run writes), or nothing.
std::optional<std::string> why_not_replayable(const TdtContents& contents);

// The listing and bytes that the writers make of contents. Only for contents that
// why_not_replayable passes.
Replay replay_through_writers(const TdtContents& contents);

} // namespace zov
