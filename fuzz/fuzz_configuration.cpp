// Fuzzes the configuration reader on fuzzer-made text.
#include <cstdint>
#include <string_view>

#include "inputs/configuration_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zov::RunSettings settings;
    // The settings and console are dropped after each input; only parsing the text under a fixed
    // file name is exercised.
    zov::Console console(nullptr);
    zov::parse_configuration(text, "zov.ini", settings, console);
    return 0;
}
