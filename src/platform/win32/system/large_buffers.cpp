#include "platform/system/large_buffers.h"

namespace kru {

// Windows cannot back memory already reserved with large pages: those come only from
// VirtualAlloc with MEM_LARGE_PAGES and a privilege that users lack. Nothing to advise.
void AdviseLargeBuffer(void*, std::size_t) {}

}  // namespace kru
