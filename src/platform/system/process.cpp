/*
 * Starts programs with GLib's spawn functions and opens documents with GIO's default handler.
 * ToArgv builds the argument vector from the caller's strings, and TakeError turns GLib errors
 * into text. SpawnWatched and RunAndWait leave the child unreaped and add a child watch whose
 * heap-held data is deleted by the watch's destroy notifier. RunAndWait then calls the caller's
 * `iterate` until that watch reports the exit.
 */
#include "platform/system/process.h"

#include <gio/gio.h>
#include <glib.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>

namespace kru {
namespace {

// The pointers borrow from `argv`, which must outlive the result and stay unchanged; the trailing
// null ends the vector as the spawn calls expect.
std::vector<gchar*> ToArgv(const std::vector<std::string>& argv) {
  std::vector<gchar*> result;
  for (const auto& a : argv) result.push_back(const_cast<gchar*>(a.c_str()));
  result.push_back(nullptr);
  return result;
}

void TakeError(GError* failure, std::string* error) {
  if (failure == nullptr) return;
  if (error) *error = failure->message;
  g_error_free(failure);
}

}  // namespace

bool ParseParameters(const std::string& params, std::vector<std::string>& argv) {
  argv.clear();
  // g_shell_parse_argv rejects empty or all-blank text, so that case is answered here as a
  // successful parse with no words.
  bool blank = true;
  for (char c : params)
    if (!g_ascii_isspace(c)) blank = false;
  if (blank) return true;
  gint argc = 0;
  gchar** words = nullptr;
  if (!g_shell_parse_argv(params.c_str(), &argc, &words, nullptr)) return false;
  for (gint i = 0; i < argc; ++i) argv.emplace_back(words[i]);
  g_strfreev(words);
  return true;
}

bool SpawnWatched(const std::vector<std::string>& argv, std::function<void()> ended) {
  std::vector<gchar*> args = ToArgv(argv);
  GPid pid = 0;
  // Without G_SPAWN_SEARCH_PATH argv[0] is used as a path; the child stays unreaped so the watch
  // below can learn of its exit.
  if (!g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                     &pid, nullptr))
    return false;
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, pid,
      [](GPid done, gint, gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        // After `ended` has run the pid is released; the heap copy of `ended` is deleted by the
        // destroy notifier once the watch source goes away.
        g_spawn_close_pid(done);
      },
      new std::function<void()>(std::move(ended)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

bool IsRunnableProgram(const std::string& path) {
  const bool hasSlash = path.find('/') != std::string::npos;
  if (hasSlash)
    return g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE) &&
           !g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
  // A bare name that exists in the current folder, such as "notes.txt", is treated as a document
  // to open, not looked up in PATH.
  if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return false;
  gchar* found = g_find_program_in_path(path.c_str());
  g_free(found);
  return found != nullptr;
}

bool SpawnDetached(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = g_strerror(ENOENT);
    return false;
  }
  auto raw = ToArgv(argv);
  GError* failure = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so nothing here waits on it.
  const bool started = g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                     nullptr, nullptr, &failure);
  TakeError(failure, error);
  return started;
}

bool OpenWithDefaultHandler(const std::string& pathOrUrl, std::string* error) {
  if (pathOrUrl.empty()) {
    if (error) *error = g_strerror(ENOENT);
    return false;
  }
  std::string uri;
  // Text with a URI scheme such as "https:" or "file:" is passed on as it is; anything else is
  // taken as a file path and turned into a file URI.
  if (char* scheme = g_uri_parse_scheme(pathOrUrl.c_str())) {
    g_free(scheme);
    uri = pathOrUrl;
  } else {
    GFile* file = g_file_new_for_path(pathOrUrl.c_str());
    char* u = g_file_get_uri(file);
    uri = u;
    g_free(u);
    g_object_unref(file);
  }
  GError* failure = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &failure);
  TakeError(failure, error);
  return opened;
}

long long RunAndWait(const std::vector<std::string>& argv, const std::function<void()>& iterate,
                     const std::function<bool()>& stop, long long stillActive) {
  if (argv.empty() || argv[0].empty()) return -1;
  auto raw = ToArgv(argv);
  GPid pid = 0;
  if (!g_spawn_async(nullptr, raw.data(), nullptr,
                     GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                     &pid, nullptr))
    return -1;
  struct TState {
    bool done = false;
    int status = 0;
  };
  // The state is shared with the watch so its callback can still write to it after this function
  // has returned early through `stop`.
  auto state = std::make_shared<TState>();
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, pid,
      [](GPid p, gint status, gpointer data) {
        auto& s = *static_cast<std::shared_ptr<TState>*>(data);
        s->done = true;
        s->status = status;
        g_spawn_close_pid(p);
        // Wakes the default main context so an `iterate` blocked in it returns and sees `done`.
        g_main_context_wakeup(nullptr);
      },
      new std::shared_ptr<TState>(state),
      [](gpointer data) { delete static_cast<std::shared_ptr<TState>*>(data); });
  // When the wait stops early the child keeps running and its watch still reaps it.
  while (!state->done && !(stop && stop())) iterate();
  const bool done = state->done;
  const int status = state->status;
  if (!done) return stillActive;
  // `status` is a wait status: exit code 3 gives 3, death by signal 9 gives 128 + 9 = 137,
  // anything else gives -1.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Through pkexec, which asks for the password; 126 and 127 are its own codes for a refused or
// dismissed authentication.
long long RunElevatedAndWait(const std::string& path, const std::string& params,
                             const std::function<void()>& iterate,
                             const std::function<bool()>& stop, long long stillActive) {
  std::vector<std::string> argv;
  if (path.empty() || !ParseParameters(params, argv)) return -1;
  argv.insert(argv.begin(), {"pkexec", path});
  const long long code = RunAndWait(argv, iterate, stop, stillActive);
  // A program whose own exit code is 126 or 127 cannot be told apart from pkexec's codes and also
  // gives -1.
  return code == 126 || code == 127 ? -1 : code;
}

}  // namespace kru
