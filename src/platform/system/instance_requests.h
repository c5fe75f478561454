#pragma once
// Requests from a later start of an application to its first, running instance, over a
// socket in the user's runtime folder that only the first instance listens on.

#include <functional>
#include <string>

namespace kru {

// Path of the socket for `id`, short enough for a socket address whatever `id` is.
std::string InstanceRequestSocketPath(const std::string& id);

// Listens, on the main loop, for later starts of `id`; each one that asks for the window calls
// `onPresent` with its start-up notification id (empty when it had none). Only the holder of
// the single-instance lock may call this: a socket left behind by a crashed instance is
// replaced. False when the socket cannot be made; later starts then end without an answer.
bool ListenForInstanceRequests(const std::string& id,
                               std::function<void(const std::string& startupId)> onPresent);

// Asks the running instance of `id` to bring its window to the front, passing on this start's
// start-up notification id. True when the running instance took the request.
bool AskRunningInstanceToPresent(const std::string& id);

}  // namespace kru
