// 64-bit positions in a stdio file on every platform: `long` is 32 bits on Windows.
#pragma once

#include <cstdint>
#include <cstdio>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace zov {

// fseek with a 64-bit offset; 0 on success.
inline int seek_file(std::FILE* file, std::int64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(file, offset, whence);
#else
    return fseeko(file, static_cast<off_t>(offset), whence);
#endif
}

// ftell as a 64-bit position; -1 on failure.
inline std::int64_t tell_file(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<std::int64_t>(ftello(file));
#endif
}

} // namespace zov
