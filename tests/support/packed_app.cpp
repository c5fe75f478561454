/*
 * Packs fixture projects into applications with this build's kestrune, runtime and loader, then
 * starts them as processes. The three program paths come from build-time macros and are read once
 * into function-local statics. PackApp writes the project beside the target file, joins the pack
 * arguments into one command line for Shell, and returns that run's result. HomeEnvironment and
 * StartApp then supply a launch's environment and argument list.
 */
#include "support/packed_app.h"

#include "support/files.h"

namespace kru::test {

const std::string& KestrunePath() {
  static const std::string path = KRU_KESTRUNE_PATH;
  return path;
}

const std::string& RuntimePath() {
  static const std::string path = KRU_RUNTIME_PATH;
  return path;
}

const std::string& LoaderPath() {
  static const std::string path = KRU_LOADER_PATH;
  return path;
}

TRunResult PackApp(const TAppProject& project, const fs::path& exe) {
  // The project folder sits next to the packed file, so out/app gives out/app.project, and it
  // stays in place after packing.
  const fs::path folder = exe.string() + ".project";
  fs::create_directories(folder);
  // overwrite_existing lets a later pack to the same exe path copy over an earlier site folder.
  if (!project.Site.empty())
    fs::copy(project.Site, folder / "site",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  WriteAll(folder / "kru.ini", project.Ini);
  for (const auto& [name, content] : project.Files) WriteAll(folder / name, content);

  std::vector<std::string> argv = {KestrunePath(), "pack",       folder.string(),
                                   "-o",           exe.string(), "--runtime",
                                   RuntimePath(),  "--loader",   LoaderPath()};
  argv.insert(argv.end(), project.PackOptions.begin(), project.PackOptions.end());
  std::string commandLine;
  // Each word goes through Quote, and the words are joined by single spaces, with no space before
  // the first.
  for (const auto& word : argv) commandLine += (commandLine.empty() ? "" : " ") + Quote(word);
  return Shell(commandLine);
}

std::map<std::string, std::string> HomeEnvironment(const fs::path& home) {
  return {{"HOME", home.string()},
          {"XDG_DATA_HOME", (home / "data").string()},
          {"XDG_CACHE_HOME", (home / "cache").string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"LANG", "C.UTF-8"},
          {"UNSET:LC_ALL", ""}};
}

std::unique_ptr<TProcess> StartApp(const fs::path& exe,
                                   const std::map<std::string, std::string>& env,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> argv = {exe.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The executable comes first in argv, followed by `args` in order; `env` goes to TProcess as
  // given.
  return std::make_unique<TProcess>(argv, env);
}

}  // namespace kru::test
