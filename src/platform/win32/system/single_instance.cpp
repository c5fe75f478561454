// The lock is a named mutex in the session's namespace. It is never owned: it exists while
// any process keeps a handle to it, the system closes those handles however a process ends,
// and a child inherits none (the handles are not inheritable).
#include "platform/system/single_instance.h"

#include <windows.h>

#include <map>

#include "platform/win32/system/object_names.h"
#include "platform/win32/system/wide_text.h"

namespace kru {

std::string SingleInstanceLockPath(const std::string& id) {
  return "Local\\" + win32::ObjectNameOf(id) + ".lock";
}

namespace {

std::map<std::string, TLockResult>& Answers() {
  static std::map<std::string, TLockResult> answers;
  return answers;
}

}  // namespace

TLockResult AcquireSingleInstanceLock(const std::string& id) {
  if (auto it = Answers().find(id); it != Answers().end()) return it->second;
  // Creating and finding the mutex is one step of the system's, so two starts cannot both
  // be first.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, win32::Widen(SingleInstanceLockPath(id)).c_str());
  if (mutex == nullptr) return TLockResult::Failed;  // e.g. the name is another kind of object
  const TLockResult result =
      GetLastError() == ERROR_ALREADY_EXISTS ? TLockResult::HeldElsewhere : TLockResult::Acquired;
  Answers()[id] = result;  // the handle stays open for the life of the process
  return result;
}

bool JoinSingleInstanceLockIfHeld(const std::string& id) {
  if (auto it = Answers().find(id); it != Answers().end())
    return it->second == TLockResult::HeldElsewhere;
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, win32::Widen(SingleInstanceLockPath(id)).c_str());
  if (mutex == nullptr) return false;
  Answers()[id] = TLockResult::HeldElsewhere;
  return true;
}

}  // namespace kru
