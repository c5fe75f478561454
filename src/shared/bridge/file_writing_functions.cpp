// Writing files beyond writeTextFile: files.writeFile (bytes given in Base64),
// files.appendTextFile and folders.createDirs.

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/system/file_operations.h"
#include "platform/system/native_file.h"
#include "platform/system/replacing_file.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/bridge/file_arguments.h"
#include "shared/bridge/file_contents.h"
#include "shared/bridge/file_paths.h"
#include "shared/strings/str_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {

namespace {

std::string ErrorText(int error) {
  return std::generic_category().message(error);
}

// Why the folder `path` could not be made: a file standing where a folder is needed is named,
// anything else is the system's reason.
std::string FolderFailure(const std::string& path, int error) {
  std::string level = path;
  while (level.size() > 1) {
    while (level.size() > 1 && level.back() == '/') level.pop_back();
    if (const auto info = FileInfoOf(PathFromUtf8(level))) {
      if (!info->IsDirectory) return "\"" + level + "\" is a file, not a folder";
      break;
    }
    const std::size_t slash = level.find_last_of('/');
    if (slash == std::string::npos) break;
    level.resize(slash + 1);
  }
  return ErrorText(error);
}

class TFileWritingFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TFileWritingFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {30007, "files.writeFile", true, false, RunFunction<&G::WriteFile>},
        {30008, "files.appendTextFile", true, false, RunFunction<&G::AppendTextFile>},
        {40010, "folders.createDirs", true, false, RunFunction<&G::CreateDirs>},
    };
    return {"files (writing)", kRows};
  }

 private:
  void WriteFile(const std::string& uuid, const TBridgeJson& data);
  void AppendTextFile(const std::string& uuid, const TBridgeJson& data);
  void CreateDirs(const std::string& uuid, const TBridgeJson& data);

  bool Fail(const std::string& uuid, const std::string& text) {
    SendFailureReply(uuid, TStrUtils::StringToJsonString(text));
    return false;
  }

  // The resolved path argument `key`, or a failure reply "Missing <key>".
  bool ReadPath(const std::string& uuid, const TBridgeJson& data, const char* key,
                std::string& path) {
    const std::string given = GetStringArg(data, key);
    if (given.empty()) return Fail(uuid, std::string("Missing ") + key);
    path = ResolveFilePath(Module(), given);
    return true;
  }

  // `contents` must be given, empty or not: a misspelt member would otherwise empty the file.
  bool ReadContents(const std::string& uuid, const TBridgeJson& data, std::string& storage,
                    const std::string*& contents) {
    const TBridgeJson* value = data.Find("contents");
    if (value == nullptr || value->IsNull()) return Fail(uuid, "Missing contents");
    contents = &LargeTextArg(data, "contents", storage);
    return true;
  }
};

// The bytes are decoded while they are written beside the file, which text that is no Base64
// therefore never replaces.
void TFileWritingFunctions::WriteFile(const std::string& uuid, const TBridgeJson& data) {
  std::string path, storage;
  const std::string* contents = nullptr;
  if (!ReadPath(uuid, data, "filePath", path) || !ReadContents(uuid, data, storage, contents))
    return;
  // A folder that cannot be made shows as the failure to create the file.
  if (const std::string folder = FolderOf(path); !folder.empty()) ForceDirectories(folder);
  TReplacingFile file(path);
  DecodeBase64(*contents, [&](std::string_view bytes) { file.Write(bytes); });
  file.Commit();
  SendSuccessReply(uuid, "true");
}

// The text goes to the end of the file as it is, without a byte order mark or changed line
// ends. A write that fails midway is taken back, so the file keeps its old content.
void TFileWritingFunctions::AppendTextFile(const std::string& uuid, const TBridgeJson& data) {
  std::string path, storage;
  const std::string* contents = nullptr;
  if (!ReadPath(uuid, data, "filePath", path) || !ReadContents(uuid, data, storage, contents))
    return;
  const auto failure = [&](int error) {
    return Fail(uuid, "Cannot append to file \"" + path + "\". " + ErrorText(error));
  };
  if (path.find('\0') != std::string::npos) {
    failure(EINVAL);
    return;
  }
  // A pipe or a device could block the window or never end.
  if (const auto existing = FileInfoOf(PathFromUtf8(path));
      existing && !existing->IsRegular && !existing->IsDirectory) {
    Fail(uuid, "Cannot append to file \"" + path + "\". Not a regular file");
    return;
  }
  if (const std::string folder = FolderOf(path); !folder.empty()) ForceDirectories(folder);
  TNativeFile file(PathFromUtf8(path), TNativeFile::TMode::Append);
  if (!file.IsOpen()) {
    failure(errno);
    return;
  }
  const std::optional<TFileInfo> info = file.Info();
  if (!info) {
    failure(errno);
    return;
  }
  if (!info->IsRegular) {
    Fail(uuid, "Cannot append to file \"" + path + "\". Not a regular file");
    return;
  }
  if (!file.WriteAll(contents->data(), contents->size())) {
    const int error = errno;
    file.Truncate(info->Size);
    failure(error);
    return;
  }
  if (!file.Close()) {
    failure(errno);
    return;
  }
  SendSuccessReply(uuid, "true");
}

void TFileWritingFunctions::CreateDirs(const std::string& uuid, const TBridgeJson& data) {
  std::string path;
  if (!ReadPath(uuid, data, "dirPath", path)) return;
  if (path.find('\0') != std::string::npos) {
    Fail(uuid, "Cannot create folder \"" + path + "\". " + ErrorText(EINVAL));
    return;
  }
  if (!ForceDirectories(path)) {
    const int error = errno;
    Fail(uuid, "Cannot create folder \"" + path + "\". " + FolderFailure(path, error));
    return;
  }
  SendSuccessReply(uuid, "true");
}

}  // namespace

TBridgeGroup FileWritingFunctionGroup() {
  return TFileWritingFunctions::Group();
}

}  // namespace kru
