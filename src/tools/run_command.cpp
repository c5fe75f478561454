/*
 * Implements `kestrune run`. ParseRunOptions turns the words into a TRunOptions, CheckProject
 * throws on anything that would keep the runtime from working, and RunProjectCommand then starts
 * the runtime as a tied child. The project, the loader, the URL and the trust flag reach the
 * runtime only through KRU_RUN_* variables, set on a copy of this process's environment. Runtime
 * and loader default to the files shipped beside this executable, and options can replace them.
 */
#include "tools/run_command.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "platform/system/own_process.h"
#include "platform/system/tied_child.h"
#include "shared/settings/mem_ini_file.h"
#include "tools/install_layout.h"
#include "tools/printable_text.h"

namespace fs = std::filesystem;

namespace kru {
namespace {

struct TRunOptions {
  fs::path Project;
  std::string Url;
  bool TrustRemote = false;
  fs::path Runtime;
  fs::path Loader;
};

fs::path SelfFolder() {
  return fs::path(OwnExecutablePath()).parent_path();
}

TRunOptions ParseRunOptions(const std::vector<std::string>& args) {
  TRunOptions options;
  // Defaults are set before parsing so --runtime and --loader override them; a repeated option
  // keeps its last value.
  options.Runtime = ShippedFile(SelfFolder(), "KestruneRuntime");
  options.Loader = ShippedFile(SelfFolder(), "libkru_webview2_loader.so");
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word as the value and advances i past it, so a value may itself start with
    // "-".
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument("The option " + a + " needs a value.");
      return args[++i];
    };
    if (a == "--url")
      options.Url = value();
    else if (a == "--trust-remote")
      options.TrustRemote = true;
    else if (a == "--runtime")
      options.Runtime = value();
    else if (a == "--loader")
      options.Loader = value();
    else if (a.size() > 1 && a[0] == '-')
      throw std::invalid_argument("Unknown option " + a + ".");
    else
      positional.push_back(a);
  }
  if (positional.size() != 1) throw std::invalid_argument("The command run needs PROJECT_DIR.");
  // A trailing separator leaves an empty file name: "proj/" given in /w normalises to /w/proj/,
  // which the next line trims to /w/proj.
  options.Project = fs::absolute(positional[0]).lexically_normal();
  if (options.Project.has_filename() == false) options.Project = options.Project.parent_path();
  return options;
}

bool IsWebUrl(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool web =
      scheme != nullptr &&
      (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
      host != nullptr && *host != 0 && g_uri_get_user(uri) == nullptr;
  g_uri_unref(uri);
  return web;
}

// The checks the runtime would make silently, said on the terminal.
void CheckProject(const TRunOptions& o) {
  if (!fs::is_directory(o.Project))
    throw std::runtime_error("The project folder \"" + o.Project.string() + "\" does not exist.");
  // The file is read whole as bytes and split by LoadTextLines before TMemIniFile answers the key
  // lookups.
  const fs::path iniPath = o.Project / "kru.ini";
  std::ifstream in(iniPath, std::ios::binary);
  if (!in) throw std::runtime_error("Missing \"" + iniPath.string() + "\".");
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TMemIniFile ini;
  ini.SetStrings(LoadTextLines(bytes));
  // Each of these keys needs a non-empty value, and the first one missing stops the run.
  for (const char* key : {"ID", "Name", "DirName"}) {
    if (ini.ReadString("App", key, "").empty())
      throw std::runtime_error("kru.ini: the key " + std::string(key) +
                               " of section [App] is missing or empty.");
  }
  const fs::path appDir = o.Project / ini.ReadString("App", "DirName", "");
  // With --url the pages come from the development server; the build output may not exist yet.
  if (o.Url.empty() && !fs::is_directory(appDir))
    throw std::runtime_error("The application folder \"" + appDir.string() +
                             "\" named by DirName is missing.");
  // A missing start page only warns. It is checked only without --url, against IndexHtml or its
  // default index.html.
  if (o.Url.empty() &&
      !fs::is_regular_file(appDir / ini.ReadString("App", "IndexHtml", "index.html")))
    std::cerr << "kestrune run: warning: the start page \""
              << PrintableText(ini.ReadString("App", "IndexHtml", "index.html"))
              << "\" is not in the application folder.\n";
  // Checked after the project, so project problems are reported before a bad URL.
  if (!o.Url.empty() && !IsWebUrl(o.Url))
    throw std::invalid_argument("--url needs an http:// or https:// address, not \"" + o.Url +
                                "\".");
  if (!fs::is_regular_file(o.Runtime))
    throw std::runtime_error("Runtime not found: \"" + o.Runtime.string() + "\".");
  if (!fs::is_regular_file(o.Loader))
    throw std::runtime_error("Engine loader library not found: \"" + o.Loader.string() + "\".");
}

}  // namespace

int RunProjectCommand(const std::vector<std::string>& args) {
  const TRunOptions o = ParseRunOptions(args);
  CheckProject(o);

  gchar** env = g_get_environ();
  // g_environ_setenv may return a new array, so env is reassigned after every change.
  env = g_environ_setenv(env, "KRU_RUN_PROJECT", o.Project.c_str(), TRUE);
  env = g_environ_setenv(env, "KRU_RUN_LOADER", fs::absolute(o.Loader).c_str(), TRUE);
  // Removed rather than left alone, so a value inherited from this process cannot reach the
  // runtime when the option is not given.
  if (o.Url.empty())
    env = g_environ_unsetenv(env, "KRU_RUN_URL");
  else
    env = g_environ_setenv(env, "KRU_RUN_URL", o.Url.c_str(), TRUE);
  if (o.TrustRemote)
    env = g_environ_setenv(env, "KRU_RUN_TRUST_REMOTE", "1", TRUE);
  else
    env = g_environ_unsetenv(env, "KRU_RUN_TRUST_REMOTE");
  std::vector<std::string> variables;
  // Copied into strings before g_strfreev frees the array and its strings.
  for (gchar** v = env; v != nullptr && *v != nullptr; ++v) variables.emplace_back(*v);
  g_strfreev(env);
  // The runtime shares the terminal: its console lines appear there. Ending this command
  // (ctrl+C, kill, a closed terminal) ends the runtime as well.
  try {
    // The runtime gets only its absolute path as arguments; everything else comes through the
    // variables.
    return RunTiedChild({fs::absolute(o.Runtime).string()}, variables);
  } catch (const std::runtime_error& e) {
    // A std::runtime_error from RunTiedChild is rethrown with this prefix; otherwise the runtime's
    // exit code is returned as it is.
    throw std::runtime_error(std::string("Cannot start the runtime: ") + e.what());
  }
}

}  // namespace kru
