// Folder functions: folders.dirExists, createDir, deleteDir, listFiles and the folder getters.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/system/file_operations.h"
#include "platform/system/folder_tree.h"
#include "platform/system/large_buffers.h"
#include "platform/system/user_folders.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/bridge/file_paths.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

// A path as a JSON string. Paths of printable ASCII characters, nearly all of them, are
// copied as they are; the few others are escaped character by character, bytes that are no
// UTF-8 in the form the other file functions read back (PathForPage).
void AppendJsonPath(std::string& out, std::string_view path) {
  // Any byte below 0x20, above 0x7E, a quote or a backslash sends the whole path through
  // PathForPage and the JSON escaper. Bytes of 0x80 and up fail the first test where char is
  // signed and the second where it is unsigned, so both builds take the slow path for them.
  for (const char c : path) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      out += TStrUtils::StringToJsonString(PathForPage(path));
      return;
    }
  }
  // Nothing needs escaping here, so the bytes go between quotes as they are: "C:/a b.txt" becomes
  // "\"C:/a b.txt\"".
  out += '"';
  out += path;
  out += '"';
}

// Each handler gets the request's uuid and its parsed arguments and answers through
// SendSuccessReply or SendFailureReply.
class TFoldersFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TFoldersFunctions;
    // The first four rows read "dirPath" from the request; the five getters ignore their
    // arguments.
    static constexpr TBridgeFunction kRows[] = {
        {40001, "folders.dirExists", true, false, RunFunction<&G::DirExists>},
        {40002, "folders.createDir", true, false, RunFunction<&G::CreateDir>},
        {40003, "folders.deleteDir", true, false, RunFunction<&G::DeleteDir>},
        {40004, "folders.listFiles", true, false, RunFunction<&G::ListFiles>},
        {40005, "folders.getTempDir", false, false, RunFunction<&G::GetTempDir>},
        {40006, "folders.getUserDocumentsDir", false, false, RunFunction<&G::GetUserDocumentsDir>},
        {40007, "folders.getUserDesktopDir", false, false, RunFunction<&G::GetUserDesktopDir>},
        {40008, "folders.getAppExecutableDir", false, false, RunFunction<&G::GetAppExecutableDir>},
        {40009, "folders.getAppDataDir", false, false, RunFunction<&G::GetAppDataDir>},
    };
    return {"folders", kRows};
  }

 private:
  void DirExists(const std::string& uuid, const TBridgeJson& data);
  void CreateDir(const std::string& uuid, const TBridgeJson& data);
  void DeleteDir(const std::string& uuid, const TBridgeJson& data);
  void ListFiles(const std::string& uuid, const TBridgeJson& data);
  void GetTempDir(const std::string& uuid, const TBridgeJson&) {
    SendFolder(uuid, UserTempDirPath());
  }
  void GetUserDocumentsDir(const std::string& uuid, const TBridgeJson&) {
    SendFolder(uuid, UserDocumentsDirPath());
  }
  void GetUserDesktopDir(const std::string& uuid, const TBridgeJson&) {
    SendFolder(uuid, UserDesktopDirPath());
  }
  void GetAppExecutableDir(const std::string& uuid, const TBridgeJson&) {
    SendFolder(uuid, ExecutableDirPath());
  }
  void GetAppDataDir(const std::string& uuid, const TBridgeJson&) {
    SendFolder(uuid, UserConfigDirPath());
  }

  // A slash is appended unless the folder already ends in "/" or the native separator. For example
  // "C:\\Users\\me" becomes "C:\\Users\\me/", while "/home/me/" is sent unchanged.
  void SendFolder(const std::string& uuid, std::string folder) {
    // The user's folders end with the system's separator, "\\" on Windows.
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (folder.empty() || (folder.back() != '/' && folder.back() != kSeparator)) folder += '/';
    SendSuccessReply(uuid, TStrUtils::StringToJsonString(folder));
  }

  // Reads a required text argument; answers "Missing <key>" when it is empty.
  bool Required(const std::string& uuid, const TBridgeJson& data, const char* key,
                std::string& value) {
    // An argument that is present but empty is treated the same as one that is absent.
    value = GetStringArg(data, key);
    if (!value.empty()) return true;
    SendFailureReply(uuid, TStrUtils::StringToJsonString(std::string("Missing ") + key));
    return false;
  }

  // The resolved dirPath, or nothing after answering "Missing dirPath".
  bool ReadDirPath(const std::string& uuid, const TBridgeJson& data, std::string& path) {
    if (!Required(uuid, data, "dirPath", path)) return false;
    // Only a non-empty dirPath is resolved; the resolved path replaces the text the page sent.
    path = ResolveFilePath(Module(), path);
    return true;
  }
};

// The qualified name calls the free folder function; unqualified, lookup would find this member
// and recurse.
void TFoldersFunctions::DirExists(const std::string& uuid, const TBridgeJson& data) {
  std::string path;
  if (!ReadDirPath(uuid, data, path)) return;
  SendSuccessReply(uuid, kru::DirExists(path) ? "true" : "false");
}

void TFoldersFunctions::CreateDir(const std::string& uuid, const TBridgeJson& data) {
  std::string path;
  if (!ReadDirPath(uuid, data, path)) return;
  SendSuccessReply(uuid, kru::CreateDir(path) ? "true" : "false");
}

void TFoldersFunctions::DeleteDir(const std::string& uuid, const TBridgeJson& data) {
  std::string path;
  if (!ReadDirPath(uuid, data, path)) return;
  // A NUL would cut the path short and name another folder.
  const bool deleted = path.find('\0') == std::string::npos && DeleteFolderTree(path);
  SendSuccessReply(uuid, deleted ? "true" : "false");
}

void TFoldersFunctions::ListFiles(const std::string& uuid, const TBridgeJson& data) {
  std::string dirPath, fileMask, allDirs;
  // The checks short-circuit, so only the first missing argument is reported and exactly one reply
  // is sent.
  if (!Required(uuid, data, "dirPath", dirPath) || !Required(uuid, data, "fileMask", fileMask) ||
      !Required(uuid, data, "allDirs", allDirs)) {
    return;
  }
  const std::string path = ResolveFilePath(Module(), dirPath);
  if (path.find('\0') != std::string::npos) {
    SendFailureReply(uuid, "\"Invalid characters in path\"");
    return;
  }
  // A file name never holds "/" or NUL: such a mask could match nothing.
  if (fileMask.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    SendFailureReply(uuid, "\"Invalid characters in search pattern\"");
    return;
  }
  // Lowercasing makes "TRUE" and "True" count as "true". Any other text, such as "1" or "yes",
  // passes false to ListFiles.
  std::transform(allDirs.begin(), allDirs.end(), allDirs.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto listing = kru::ListFiles(path, allDirs == "true", [&](std::string_view name) {
    return MatchesFileMask(name, fileMask);
  });
  // An empty result means the folder could not be listed at all. A non-empty Failure text means
  // the listing stopped partway, and that text goes to the page instead of the partial list.
  if (!listing) {
    SendFailureReply(uuid, "\"The specified folder does not exist.\"");
    return;
  }
  if (!listing->Failure.empty()) {
    SendFailureReply(uuid, TStrUtils::StringToJsonString(PathForPage(listing->Failure)));
    return;
  }
  const std::vector<std::string>& files = listing->Files;
  // The size is the two brackets plus each name with its two quotes and a comma. For "a" and "bc"
  // that is 2 + 4 + 6 = 12, while the real text ["a","bc"] is 10 characters. Escaped names may
  // need more, and the string then grows.
  std::size_t size = 2;
  for (const std::string& file : files) size += file.size() + 3;
  std::string result;
  result.reserve(size);
  AdviseLargeBuffer(result.data(), size);
  result += '[';
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A comma goes before every name except the first, so the output has no trailing comma.
    if (i > 0) result += ',';
    AppendJsonPath(result, files[i]);
  }
  result += ']';
  SendSuccessReply(uuid, result);
}

}  // namespace

TBridgeGroup FoldersFunctionGroup() {
  return TFoldersFunctions::Group();
}

}  // namespace kru
