#pragma once
// Ending another process of ours: waiting for it to end, and ending it when it does not.

#include <chrono>
#include <cstdint>

namespace kru {

// Waits up to `grace` for process `pid` to end (one that has ended but was not yet waited
// for by its parent counts as ended), then kills it if it still runs.
// Nothing happens for 0 or the running process's own id.
void EndProcessWithin(std::uint32_t pid, std::chrono::milliseconds grace);

}  // namespace kru
