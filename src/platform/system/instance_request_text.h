#pragma once
// The text of a request from a later start to the running instance, the same on every
// system: "present", a line break, the start-up notification id and a line break; since the
// command line travels too, "args", a line break, the working folder and each argument
// follow, each ended by a zero byte. The answer "ok" says it was taken; a runtime that
// reads only the first two lines still brings its window forward.

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/instance_requests.h"

namespace kru {

inline constexpr std::string_view kInstanceRequestTaken = "ok";
// Room for the command line and the lines before it.
inline constexpr std::size_t kMaxInstanceRequest = kMaxInstanceCommandLine + 1024;

// The id travels to another process's window manager request; kept to what the start-up
// notification protocol writes.
std::string CleanStartupId(std::string_view text);

// The request; the command line is left out when it takes more than kMaxInstanceCommandLine.
std::string InstanceRequestText(std::string_view startupId, const std::string& workingDir,
                                const std::vector<std::string>& arguments);

// False for anything that is no request to present the window; an incomplete request
// (`complete` false) or an incomplete list brings no command line.
bool ParseInstanceRequest(std::string_view text, bool complete, TInstanceRequest& request);

}  // namespace kru
