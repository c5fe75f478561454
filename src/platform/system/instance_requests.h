#pragma once
// Requests from a later start of an application to its first, running instance, over a
// socket in the user's runtime folder that only the first instance listens on.

#include <functional>
#include <string>
#include <vector>

namespace kru {

// Path of the socket for `id`, short enough for a socket address whatever `id` is.
std::string InstanceRequestSocketPath(const std::string& id);

// What a later start asks of the running instance.
struct TInstanceRequest {
  // The start-up notification id (empty when it had none).
  std::string StartupId;
  // False for a start that sent no command line (a runtime of an earlier version).
  bool HasCommandLine = false;
  std::string WorkingDir;
  // The arguments after the executable's path.
  std::vector<std::string> Arguments;
};

// Listens, on the main loop, for later starts of `id`; each one that asks for the window calls
// `onRequest`. Only processes of the same user are heard. Only the holder of the
// single-instance lock may call this: a socket left behind by a crashed instance is replaced.
// False when the socket cannot be made; later starts then end without an answer.
bool ListenForInstanceRequests(const std::string& id,
                               std::function<void(const TInstanceRequest&)> onRequest);

// Requests carry at most this many bytes of working folder and arguments together.
inline constexpr std::size_t kMaxInstanceCommandLine = 1024 * 1024;

// Asks the running instance of `id` to bring its window to the front, passing on this start's
// start-up notification id, working folder and `arguments` (without the executable's path;
// left out when they take more than kMaxInstanceCommandLine bytes). True when the running
// instance took the request.
bool AskRunningInstanceToPresent(const std::string& id, const std::vector<std::string>& arguments);

}  // namespace kru
