// Fuzzes the TDT reader with the input as the file, each reading in turn. Whatever
// it reads must be what the writers give back byte for byte, every failure must say
// why, and the commands' own work on what was read must hold together.
#include <cstdint>
#include <span>
#include <vector>

#include "tdt/tdt_reader.h"
#include "tdt/tdt_replay.h"
#include "zov_tdt/check_command.h"
#include "zov_tdt/diff_command.h"
#include "zov_tdt/json_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    for (const zov::TextureReading reading :
         {zov::TextureReading::decide, zov::TextureReading::with_textures,
          zov::TextureReading::without_textures}) {
        const zov::TdtReadResult read = zov::read_tdt(file, reading);
        if (!read.contents) {
            if (read.error.empty())
                __builtin_trap();
            continue;
        }
        const zov::TdtContents& contents = *read.contents;
        if (!zov::why_not_replayable(contents)) {
            const zov::Replay replay = zov::replay_through_writers(contents);
            if (replay.bytes != std::vector<std::uint8_t>(file.begin(), file.end()))
                __builtin_trap();
        }
        if (!zov::tdt_tool::tdt_differences(contents, contents).empty())
            __builtin_trap();
        (void)zov::tdt_tool::tdt_json(contents);
        (void)zov::tdt_tool::broken_rules(contents);
        (void)zov::tdt_tool::check_summary("fuzz.tdt", contents);
    }
    return 0;
}
