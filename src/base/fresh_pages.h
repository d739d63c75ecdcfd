#pragma once

#include <cstddef>

namespace zov {

// Maps now, in one call, the pages of the size bytes from data, which the caller is about
// to write over: fresh memory is otherwise mapped a page at a time, at a fault on its
// first write (measured: 0.85 µs a page that way, 0.52 µs in one call). Only for memory
// written whole, as each page mapped costs memory. Contents do not change. A hint only:
// where the system can't, nothing happens.
void map_pages_for_writing(void* data, std::size_t size);

} // namespace zov
