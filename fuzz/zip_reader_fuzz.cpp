// The ZIP reader on damaged archives: opening, finding and extracting.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"

// The same password the seed writer is given, so entries from that seed can be extracted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kru::TZipArchive archive;
  archive.SetPassword("pw");
  try {
    // An archive that cannot be opened throws EZipError and ends the input; nothing after this
    // catches, so finding and extracting must not throw on any archive that opens.
    archive.SetStream(std::make_shared<const kru::TBytes>(data, data + size));
  } catch (const kru::EZipError&) {
    return 0;
  }
  for (const auto& entry : archive.Entries()) {
    if (archive.FindFile(entry.Name) < 0) std::abort();  // every entry is found by its name
    std::string content;
    archive.ExtractToStream(entry.Name, content);
  }
  std::string none;
  // Also asks for a name the archive may not contain.
  archive.ExtractToStream("kru.ini", none);
  return 0;
}

void KruFuzzSeeds(std::vector<std::string>& seeds) {
  // The process id in the name keeps fuzzing processes running at once from sharing one file; the
  // inner block ends the writer before its bytes are read back.
  const auto path = std::filesystem::temp_directory_path() /
                    ("kru-zip-seed-" + std::to_string(::getpid()) + ".zip");
  {
    kru::TZipWriter writer(path, "pw");
    writer.AddBytes("kru.ini", "[App]\r\nID=a\r\n");
    writer.AddBytes("web/index.html", "<p>x</p>");
    writer.AddBytes("web/empty", "");
    writer.Finish();
  }
  std::ifstream in(path, std::ios::binary);
  seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
}
