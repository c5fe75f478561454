#include "platform/system/process_end.h"

#include <windows.h>

namespace kru {

// A process that has ended is signalled; its handle, held by its parent, keeps no slot
// running, so "ended but not waited for" needs no case of its own here.
void EndProcessWithin(std::uint32_t pid, std::chrono::milliseconds grace) {
  if (pid == 0 || pid == ::GetCurrentProcessId()) return;
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  if (process == nullptr) return;  // gone already (or never ours)
  const auto wait = static_cast<DWORD>(grace.count() < 0 ? 0 : grace.count());
  if (::WaitForSingleObject(process, wait) == WAIT_TIMEOUT) ::TerminateProcess(process, 1);
  ::CloseHandle(process);
}

}  // namespace kru
