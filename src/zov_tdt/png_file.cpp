#include "zov_tdt/png_file.h"

#include <fstream>
#include <system_error>

// The one translation unit that holds stb_image_write's implementation.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace zov {

namespace {

struct PngSink {
    std::ofstream* file;
};

void append_to_file(void* context, void* data, int size) {
    auto* sink = static_cast<PngSink*>(context);
    sink->file->write(static_cast<const char*>(data), size);
}

} // namespace

std::string write_png(const std::filesystem::path& path, int width, int height,
                      std::span<const std::uint8_t> rgba) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return "it can't be created";
    PngSink sink{&file};
    const int encoded =
        stbi_write_png_to_func(append_to_file, &sink, width, height, 4, rgba.data(), width * 4);
    file.close();
    if (encoded != 0 && file)
        return {};
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return encoded == 0 ? "the picture can't be encoded (out of memory?)"
                        : "it can't be written in full (is the disk full?)";
}

} // namespace zov
