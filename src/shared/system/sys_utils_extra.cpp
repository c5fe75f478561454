// The operations of TSysUtils that the runtime itself does not call: names, folder listings
// and sizes, path helpers, copies, byte sizes and plain program runs.

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/system/host_identity.h"
#include "platform/system/process.h"
#include "platform/system/shell_command.h"
#include "platform/system/system_folders.h"
#include "shared/strings/simple_pattern.h"
#include "shared/strings/utf8_path.h"
#include "shared/system/sys_utils.h"

namespace kru {

namespace {

namespace fs = std::filesystem;

// An empty path becomes "/", and a path that already ends in "/" comes back unchanged.
std::string WithDelimiter(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool MatchesMask(const std::string& mask, const std::string& name) {
  // These three masks skip the pattern matcher and match every name, so "*.*" also matches names
  // that have no dot.
  if (mask.empty() || mask == "*" || mask == "*.*") return true;
  return MatchesSimplePattern(mask, name);
}

// Up to two decimals without trailing zeros, with the locale's decimal separator.
std::string TwoDecimals(double value) {
  char text[64];
  // %.2f writes the C library's current decimal point, which is why the separator below is read
  // from localeconv instead of being assumed to be ".".
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string result = text;
  const lconv* locale = std::localeconv();
  const std::string separator =
      locale != nullptr && locale->decimal_point != nullptr ? locale->decimal_point : ".";
  const std::size_t point = result.find(separator);
  // Zeros are stripped only when a separator is present, and then a bare separator is dropped:
  // 1.50 becomes "1.5" and 2.00 becomes "2".
  if (point != std::string::npos) {
    while (result.back() == '0') result.pop_back();
    if (result.size() == point + separator.size()) result.erase(point);
  }
  return result;
}

}  // namespace

std::string TSysUtils::GetProgramFilesDirPath() {
  return ProgramsDirPath();
}

std::string TSysUtils::GetSystemAppsDirPath() {
  return SystemAppsDirPath();
}

std::string TSysUtils::GetComputerNetName() {
  return HostName();
}

std::string TSysUtils::GetUserFromWindows() {
  const std::string name = LoginName();
  return name.empty() ? "Unknown" : name;
}

void TSysUtils::GetDirectoryFiles(const std::string& RootDir, bool IncludeDirs,
                                  std::vector<std::string>& FileList, const std::string& FileMask) {
  FileList.clear();
  std::error_code error;
  const fs::path root = PathFromUtf8(RootDir);
  // A missing path or a non-folder gives an empty list, not an error.
  if (!fs::is_directory(root, error)) return;
  std::vector<std::string> dirs;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(root, error)) {
    const std::string name = Utf8FromPath(entry.path().filename());
    // The mask applies to folder names too, so a mask such as "*.txt" also hides subfolders whose
    // names lack that ending.
    if (!MatchesMask(FileMask, name)) continue;
    std::error_code ignored;
    (entry.is_directory(ignored) ? dirs : files).push_back(Utf8FromPath(entry.path()));
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  if (IncludeDirs) FileList = dirs;
  FileList.insert(FileList.end(), files.begin(), files.end());
}

std::int64_t TSysUtils::GetSizeOfDir(const std::string& DirPath, bool IncludeSubdirs) {
  std::vector<std::string> list;
  // GetSizeOfFile counts folders as 0, so only the immediate files add to the total whatever
  // IncludeSubdirs says.
  GetDirectoryFiles(DirPath, IncludeSubdirs, list, "*.*");
  std::int64_t total = 0;
  for (const auto& path : list) {
    const std::int64_t size = GetSizeOfFile(path);
    // Entries that report -1 are skipped, not subtracted.
    if (size > 0) total += size;
  }
  return total;
}

std::int64_t TSysUtils::GetSizeOfFile(const std::string& FilePath) {
  std::error_code error;
  const fs::path path = PathFromUtf8(FilePath);
  // status follows symbolic links, so a link reports its target's size, and a dangling link gives
  // -1.
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return -1;
  if (fs::is_directory(status)) return 0;
  const auto size = fs::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

std::int64_t TSysUtils::GetSubdirectoriesCount(const std::string& DirPath) {
  std::error_code error;
  const fs::path dir = PathFromUtf8(DirPath);
  if (!fs::is_directory(dir, error)) return 0;
  std::int64_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::error_code ignored;
    if (entry.is_directory(ignored)) ++count;
  }
  return count;
}

std::string TSysUtils::GetParentDirPath(const std::string& Path) {
  // Relative paths are resolved against the current folder first. Example: "/a/b/c" and "/a/b/c/"
  // both give "/a/b/", and "/" stays "/" because "/.." normalises to the root.
  const fs::path full = fs::absolute(PathFromUtf8(Path)).lexically_normal();
  fs::path parent = (full / "..").lexically_normal();
  return WithDelimiter(Utf8FromPath(parent));
}

std::string TSysUtils::ExpandFileNameRelBaseDir(const std::string& FileName,
                                                const std::string& BaseDir) {
  const fs::path name = PathFromUtf8(FileName);
  // Only a relative name is joined to BaseDir, and an absolute name ignores it. Example:
  // "../x.txt" with "/a/b" joins to "/a/b/../x.txt" and normalises to "/a/x.txt".
  const fs::path joined = name.is_relative() ? PathFromUtf8(WithDelimiter(BaseDir)) / name : name;
  std::string result = Utf8FromPath(joined.lexically_normal());
  return result.empty() ? Utf8FromPath(joined) : result;
}

bool TSysUtils::CopyDirectory(const std::string& FromDirPath, const std::string& ToDirPath) {
  std::error_code error;
  const fs::path from = PathFromUtf8(FromDirPath);
  const fs::path to = PathFromUtf8(ToDirPath);
  if (!fs::is_directory(from, error)) return false;
  // The destination is created first. The error code is then reused by copy, whose outcome alone
  // decides the result.
  fs::create_directories(to, error);
  // Symbolic links are copied as links, not followed, and files already at the destination are
  // replaced.
  fs::copy(from, to,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing |
               fs::copy_options::copy_symlinks,
           error);
  return !error;
}

bool TSysUtils::CopyFile(const std::string& FromPath, const std::string& ToPath) {
  std::error_code error;
  const fs::path from = PathFromUtf8(FromPath);
  if (!fs::is_regular_file(from, error)) return false;
  fs::path target = PathFromUtf8(ToPath);
  // When ToPath is an existing folder, the file keeps its name inside it. Otherwise ToPath names
  // the new file.
  if (fs::is_directory(target, error)) target /= from.filename();
  return fs::copy_file(from, target, fs::copy_options::overwrite_existing, error) && !error;
}

bool TSysUtils::FilesHaveSameDateTime(const std::string& File1Path, const std::string& File2Path) {
  std::error_code error1;
  std::error_code error2;
  const auto time1 = fs::last_write_time(PathFromUtf8(File1Path), error1);
  const auto time2 = fs::last_write_time(PathFromUtf8(File2Path), error2);
  // A missing or unreadable file makes the pair compare unequal.
  if (error1 || error2) return false;
  const auto difference = time1 > time2 ? time1 - time2 : time2 - time1;
  return difference < std::chrono::milliseconds(1);
}

void TSysUtils::RemoveUTFBoomFromFile(const std::string& FilePath) {
  std::string content;
  {
    std::ifstream in(PathFromUtf8(FilePath), std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open the file " + FilePath);
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (content.size() < 3) throw std::runtime_error("The file " + FilePath + " is too short");
  // A file without the mark is left untouched. Only a match truncates the file and writes back
  // everything after the first three bytes, which the whole file was read into memory for.
  if (content.compare(0, 3, "\xEF\xBB\xBF") != 0) return;
  std::ofstream out(PathFromUtf8(FilePath), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot write the file " + FilePath);
  out.write(content.data() + 3, static_cast<std::streamsize>(content.size() - 3));
}

std::string TSysUtils::FormatByteSize(std::int64_t Bytes) {
  constexpr double kKilo = 1024.0;
  constexpr double kMega = 1048576.0;
  constexpr double kGiga = 1073741824.0;
  const auto value = static_cast<double>(Bytes);
  // The comparisons are strict, so exactly 1024 bytes stays "1024 bytes", 1536 gives "1.5 KB" and
  // 2097152 gives "2 MB".
  if (value > kGiga) return TwoDecimals(value / kGiga) + " GB";
  if (value > kMega) return TwoDecimals(value / kMega) + " MB";
  if (value > kKilo) return TwoDecimals(value / kKilo) + " KB";
  return TwoDecimals(value) + " bytes";
}

std::uint32_t TSysUtils::ExecAndWait(const std::string& CommandLine) {
  const int code = RunAndWaitHidden(CommandLine);
  // A negative result from RunAndWaitHidden is reported as 0.
  return code < 0 ? 0 : static_cast<std::uint32_t>(code);
}

void TSysUtils::ExecCmd(const std::string& CMD, bool Wait) {
  if (Wait) {
    // Waiting runs the command line as given and throws its exit code away.
    RunAndWaitHidden(CMD);
    return;
  }
  std::vector<std::string> argv;
  // Without waiting, a command line that cannot be split into words starts nothing and reports
  // nothing.
  if (ParseParameters(CMD, argv)) SpawnDetached(argv);
}

std::string TSysUtils::GetLnkFilePath(const std::string& LnkFilePath) {
  std::error_code error;
  const fs::path target = fs::read_symlink(PathFromUtf8(LnkFilePath), error);
  // Any error, including a path that is not a link, gives an empty string.
  return error ? std::string() : Utf8FromPath(target);
}

}  // namespace kru
