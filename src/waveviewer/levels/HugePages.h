#pragma once

#include <cstddef>

namespace wave_viewer {

// Asks for a long list's memory in huge pages. The levels and tables are written once as the samples pass; in pages
// of 4 KiB each first write of a page would cost a fault, which on a virtual machine took most of their build. Only
// what is written is ever brought in: the rest of the room reserved stays untouched. A list of less than a huge page
// is left as it is.
void preferHugePages(const void* data, std::size_t bytes);

} // namespace wave_viewer
