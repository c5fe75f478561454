/*
 * Checks that a packed executable exists and has bytes beyond its executable image, then loads
 * those bytes as a zip archive. Each failure is rethrown as std::runtime_error carrying the quoted
 * file path.
 */
#include "tools/appended_archive.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"

namespace kru {

void RequireAppendedArchive(TExeUtils& exe) {
  const std::string name = "\"" + exe.ExePath().string() + "\"";
  if (TExeUtils::GetFileSizeOf(exe.ExePath()) < 0)
    throw std::runtime_error("No such file: " + name + ".");
  std::int64_t imageEnd = 0;
  try {
    imageEnd = exe.GetPEImageEnd();
  } catch (const EExeError& e) {
    // An image error is rethrown with the file name in front of its own text.
    throw std::runtime_error(name + ": " + e.what());
  }
  // A file exactly as long as its image has nothing appended.
  if (exe.GetExeFileSize() <= imageEnd)
    throw std::runtime_error(name + " carries no application archive.");
}

void ReadAppendedArchive(TExeUtils& exe, TZipArchive& zip) {
  auto bytes = std::make_shared<TBytes>();
  exe.GetZipFromExe(*bytes);
  try {
    zip.SetStream(bytes);
  } catch (const EZipError& e) {
    throw std::runtime_error("\"" + exe.ExePath().string() +
                             "\": the appended archive is damaged: " + e.what());
  }
}

}  // namespace kru
