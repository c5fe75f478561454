#include "platform/system/process_end.h"

#include <windows.h>

namespace kru {

// A process that has ended is signalled even while its parent still holds a handle to it, so
// one that was not yet waited for counts as ended with no case of its own.
void EndProcessWithin(std::uint32_t pid, std::chrono::milliseconds grace) {
  if (pid == 0 || pid == ::GetCurrentProcessId()) return;
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  if (process == nullptr) return;  // gone already (or never ours)
  const auto wait = static_cast<DWORD>(grace.count() < 0 ? 0 : grace.count());
  if (::WaitForSingleObject(process, wait) == WAIT_TIMEOUT) ::TerminateProcess(process, 1);
  ::CloseHandle(process);
}

}  // namespace kru
