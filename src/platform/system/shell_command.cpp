/*
 * Runs shell commands and plain argument vectors as GLib subprocesses. RunShellCommand spawns
 * /bin/sh -c with standard error merged into the standard output pipe. It reads that pipe to its
 * end, or until the byte cap would be passed, then waits for the child and only afterwards decodes
 * the collected bytes as UTF-8. The two-argument form is the capped form with a cap no output can
 * reach. RunAndWaitHidden splits a command line by shell quoting rules but runs it without a shell
 * and with its outputs silenced.
 */
#include "platform/system/shell_command.h"

#include <gio/gio.h>

#include <string_view>

namespace kru {

namespace {

// The bytes as UTF-8, each byte that starts no valid sequence replaced by U+FFFD.
std::string DecodeUtf8(std::string_view bytes) {
  const gchar* end = nullptr;
  // Valid input is returned unchanged; otherwise `end` marks the first byte that breaks a
  // sequence.
  if (g_utf8_validate_len(bytes.data(), bytes.size(), &end)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + 16);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    if (g_utf8_validate_len(rest.data(), rest.size(), &end)) {
      text.append(rest);
      break;
    }
    // `good` is the length of the valid prefix, and the single bad byte after it is replaced and
    // skipped: "a\xFFb" gives "a", then U+FFFD, then "b" on the next pass.
    const auto good = static_cast<std::size_t>(end - rest.data());
    text.append(rest.substr(0, good));
    text += "\xEF\xBF\xBD";
    at += good + 1;
  }
  return text;
}

}  // namespace

TShellOutput RunShellCommand(const std::string& command, const std::string& workingDir,
                             std::size_t maxBytes) {
  TShellOutput result;
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE |
                       G_SUBPROCESS_FLAGS_STDIN_INHERIT));
  if (!workingDir.empty()) g_subprocess_launcher_set_cwd(launcher, workingDir.c_str());
  GSubprocess* process =
      g_subprocess_launcher_spawn(launcher, nullptr, "/bin/sh", "-c", command.c_str(), nullptr);
  g_object_unref(launcher);
  if (process == nullptr) return result;
  // The whole output is read before it is decoded, so that no character is cut at a read
  // boundary.
  std::string bytes;
  GInputStream* pipe = g_subprocess_get_stdout_pipe(process);
  char buffer[65536];
  gssize got = 0;
  while ((got = g_input_stream_read(pipe, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    // The check comes before appending, so `bytes` never grows past maxBytes: with a cap of 10 and
    // 8 bytes held, a 4-byte read trips it.
    if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
      // The shell goes at once; what it started sees its output closed and ends with it.
      result.OverLimit = true;
      g_subprocess_force_exit(process);
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  g_input_stream_close(pipe, nullptr, nullptr);
  g_subprocess_wait(process, nullptr, nullptr);
  g_object_unref(process);
  if (result.OverLimit) return result;
  result.Text = DecodeUtf8(bytes);
  return result;
}

std::string RunShellCommand(const std::string& command, const std::string& workingDir) {
  return RunShellCommand(command, workingDir, std::string().max_size()).Text;
}

int RunAndWaitHidden(const std::string& commandLine) {
  gint argc = 0;
  gchar** argv = nullptr;
  // A line that cannot be parsed, such as one with an unbalanced quote, returns -1 before anything
  // is spawned.
  if (!g_shell_parse_argv(commandLine.c_str(), &argc, &argv, nullptr)) return -1;
  GSubprocess* process = g_subprocess_newv(
      argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
      nullptr);
  g_strfreev(argv);
  if (process == nullptr) return -1;
  int code = -1;
  // A child ended by a signal leaves `code` at -1.
  if (g_subprocess_wait(process, nullptr, nullptr) && g_subprocess_get_if_exited(process)) {
    code = g_subprocess_get_exit_status(process);
  }
  g_object_unref(process);
  return code;
}

}  // namespace kru
