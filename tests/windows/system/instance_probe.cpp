// A later start, as the instance tests need one: `lock ID` exits with 0 when the lock for ID
// is held elsewhere (and 1 when this process got it), `join ID` with 0 when it joined, and
// `ask ID WORDS...` with 0 when the running instance took the request.
#include <string>
#include <vector>

#include "platform/system/instance_requests.h"
#include "platform/system/own_process.h"
#include "platform/system/single_instance.h"

int main() {
  const std::vector<std::string> words = kru::OwnCommandLine();
  if (words.size() < 3) return 2;
  const std::string& mode = words[1];
  const std::string& id = words[2];
  if (mode == "lock")
    return kru::AcquireSingleInstanceLock(id) == kru::TLockResult::HeldElsewhere ? 0 : 1;
  if (mode == "join") return kru::JoinSingleInstanceLockIfHeld(id) ? 0 : 1;
  if (mode == "ask")
    return kru::AskRunningInstanceToPresent(id, {words.begin() + 3, words.end()}) ? 0 : 1;
  return 2;
}
