#pragma once
// A packed application for the packer's commands that never start it: a copy of /bin/true with
// an archive of kru.ini, a start page and further entries behind it.

#include <filesystem>
#include <map>
#include <string>

#include "shared/archive/calculations.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_writer.h"

namespace kru::test {

inline std::filesystem::path StubApp(const std::filesystem::path& dir, const std::string& file,
                                     const std::string& ini,
                                     const std::map<std::string, std::string>& extra = {}) {
  const std::filesystem::path exe = dir / file;
  std::filesystem::copy_file("/bin/true", exe);
  const std::filesystem::path zip = dir / (file + ".zip");
  {
    TZipWriter writer(zip, ArchivePassword());
    writer.AddBytes("kru.ini", ini);
    writer.AddBytes("web/index.html", std::string_view("<p>hi</p>"));
    for (const auto& [entry, bytes] : extra) writer.AddBytes(entry, bytes);
    writer.Finish();
  }
  TExeUtils().AppendZipToExe(zip, exe);
  return exe;
}

}  // namespace kru::test
