#pragma once
// A child program that lives no longer than its parent: ending the parent with SIGTERM,
// SIGINT or SIGHUP ends the child with the same signal, and the parent dying in any other
// way (SIGKILL included) ends it too.

#include <string>
#include <vector>

namespace kru {

// Runs argv[0] (a path) with the environment `env` ("NAME=value" entries), sharing our
// standard streams, and waits for it. Returns its exit code, 128 + the signal when a signal
// ended it or us; throws std::runtime_error when it cannot be started.
int RunTiedChild(const std::vector<std::string>& argv, const std::vector<std::string>& env);

}  // namespace kru
