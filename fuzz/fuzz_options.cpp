// Fuzzes the option scanner on a fuzzer-made command line (see fuzz_input.h).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "zov_pre/option_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zov::RunSettings settings;
    std::vector<std::string> diagnostics;
    zov::scan_options(zov::fuzz::split_arguments({data, size}), settings, diagnostics);
    return 0;
}
