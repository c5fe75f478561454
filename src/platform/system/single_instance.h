#pragma once
// A per-user lock named after an identifier, held until the process ends. The system
// releases it when the process dies, crash included, and child processes do not inherit it.

#include <string>

namespace kru {

// Path of the lock file for `id`: a file in the user's runtime folder ($XDG_RUNTIME_DIR,
// else GLib's fallback) whose name is made of `id` with every byte outside [A-Za-z0-9._-]
// written as %XX, so that different identifiers never share a lock.
std::string SingleInstanceLockPath(const std::string& id);

enum class TLockResult { Acquired, HeldElsewhere, Failed };

// Like a named mutex: the first process to ask creates it (Acquired); while any process
// that asked still runs, later ones get HeldElsewhere. Every caller keeps a share of it
// until it ends, so the name stays taken as long as one of them runs. Asking twice in one
// process reports the first answer.
TLockResult AcquireSingleInstanceLock(const std::string& id);

// True when another process holds the lock for `id`; this process then keeps a share of it,
// as AcquireSingleInstanceLock would (which reports HeldElsewhere from then on). When no
// other process holds it, or it cannot be used, this process takes nothing and gets false.
bool JoinSingleInstanceLockIfHeld(const std::string& id);

}  // namespace kru
