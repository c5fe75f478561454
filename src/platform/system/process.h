#pragma once
// Starting programs and documents without a shell: arguments go to argv directly.

#include <functional>
#include <string>
#include <vector>

namespace kru {

// Splits a parameter text the way a shell would (quotes, escapes), without running one.
// False when the text cannot be parsed (e.g. an unclosed quote). Empty text gives no words.
bool ParseParameters(const std::string& params, std::vector<std::string>& argv);

// Starts argv[0] (searched in PATH when it has no '/') with the given arguments, detached.
// On failure `error`, when given, receives the reason.
bool SpawnDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

// Starts the program at the path argv[0] (not searched in PATH) with the given arguments;
// `ended` runs on the main loop once it has exited. False when it cannot be started.
bool SpawnWatched(const std::vector<std::string>& argv, std::function<void()> ended);
// True when `path` names a program to start rather than a document to open: a path with a
// '/' to an executable file that is not a folder, or a bare name that is no file in the
// current folder but a program found in PATH.
bool IsRunnableProgram(const std::string& path);
// Opens a URL, or a file or folder path, with the desktop's default handler. On failure
// `error`, when given, receives the reason.
bool OpenWithDefaultHandler(const std::string& pathOrUrl, std::string* error = nullptr);

// Runs argv, waits for it and returns its exit code (128 + signal when it was killed).
// While waiting, `iterate` is called repeatedly (it should block until something happens,
// e.g. one main-loop iteration that the child's exit wakes); `stop` ends the wait early,
// returning `stillActive`. Returns -1 when the program cannot be started.
long long RunAndWait(const std::vector<std::string>& argv, const std::function<void()>& iterate,
                     const std::function<bool()>& stop, long long stillActive);

// Runs the program at `path` with the parameter text `params` as the administrator, once the
// system has asked the user, and waits as RunAndWait does. Returns -1 when it cannot be
// started or the user refused or dismissed the request.
long long RunElevatedAndWait(const std::string& path, const std::string& params,
                             const std::function<void()>& iterate,
                             const std::function<bool()>& stop, long long stillActive);

}  // namespace kru
