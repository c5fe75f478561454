#pragma once
// Buffers of many megabytes that are filled at once (a file's content in a request).

#include <cstddef>

namespace kru {

// Asks the kernel to back the pages of the buffer that are not yet touched with large pages
// where it can: one fault per 2 MiB instead of one per 4 KiB. On a virtual machine, where
// every fault is dear, a fresh 50 MB buffer then fills many times faster. Does nothing for
// small buffers.
void AdviseLargeBuffer(void* data, std::size_t size);

}  // namespace kru
