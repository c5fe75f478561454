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

// Takes the lock for `id` for the rest of the process's life. Acquiring the same id twice
// in one process reports Acquired.
TLockResult AcquireSingleInstanceLock(const std::string& id);

}  // namespace kru
