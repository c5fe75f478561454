/*
 * Helpers shared by the packager tests. Kestrune runs the kestrune program through Shell with the
 * given arguments. TProject lays out a small project with a copy of /bin/true as its runtime and a
 * text file as its loader, and PackArgs builds the pack command for it. A test calls Create once,
 * packs, then inspects the result with ReadPackage.
 */
#pragma once
// Runs the kestrune program and reads what it packed, for the packager tests.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "shared/archive/calculations.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"
#include "support/files.h"
#include "support/process.h"

namespace kru::test {

inline const std::string kIni = "[App]\r\nID=com.example.demo\r\nName=Demo\r\nDirName=web\r\n";

inline TRunResult Kestrune(const std::string& args) {
  return Shell(Quote(KRU_KESTRUNE_PATH) + " " + args);
}

// A project folder, a fake runtime and a fake loader library.
struct TProject {
  fs::path Project;
  fs::path Runtime;
  fs::path Loader;

  void Create() const {
    fs::copy_file("/bin/true", Runtime);
    WriteAll(Project / "kru.ini", kIni + "Password=letmein\r\n");
    WriteAll(Project / "kru-webviewjs", "console.log('hi');");
    WriteAll(Project / "web" / "index.html", "<p>index</p>");
    WriteAll(Project / "web" / "css" / "Site.css", "p{}");
    WriteAll(Project / "web" / "img" / "logo.bin", RandomBytes(40000, 3));
    WriteAll(Loader, "loader library");
  }
  std::string PackArgs(const fs::path& output) const {
    return "pack " + Quote(Project.string()) + " -o " + Quote(output.string()) + " --runtime " +
           Quote(Runtime.string()) + " --loader " + Quote(Loader.string());
  }
};

// Takes the archive bytes stored after the executable image, opens them with ArchivePassword and
// extracts each entry into a name-to-content map, expecting every entry to be encrypted.
inline std::map<std::string, std::string> ReadPackage(const fs::path& exe) {
  auto bytes = std::make_shared<TBytes>();
  TExeUtils(exe).GetZipFromExe(*bytes);
  TZipArchive zip;
  zip.SetPassword(ArchivePassword());
  zip.SetStream(bytes);
  std::map<std::string, std::string> result;
  for (const auto& e : zip.Entries()) {
    EXPECT_TRUE(e.Encrypted) << e.Name;
    zip.ExtractToStream(e.Name, result[e.Name]);
  }
  return result;
}

}  // namespace kru::test
