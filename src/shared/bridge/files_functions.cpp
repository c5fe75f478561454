// File functions: files.fileExists, files.deleteFile, files.writeTextFile, files.extractFile.

#include <exception>

#include "platform/system/file_operations.h"
#include "platform/system/replacing_file.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/bridge/file_arguments.h"
#include "shared/bridge/file_contents.h"
#include "shared/bridge/file_paths.h"
#include "shared/settings/mem_ini_file.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

// Serves the four file functions by name through TBridgeFunctionGroup. Each handler reads its
// arguments from the JSON data and answers the request identified by uuid.
class TFilesFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TFilesFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {30001, "files.fileExists", true, false, RunFunction<&G::FileExists>},
        {30002, "files.deleteFile", true, false, RunFunction<&G::DeleteFile>},
        {30003, "files.writeTextFile", true, false, RunFunction<&G::WriteTextFile>},
        {30004, "files.extractFile", true, true, RunFunction<&G::ExtractFile>},
    };
    return {"files", kRows};
  }

 private:
  void FileExists(const std::string& uuid, const TBridgeJson& data);
  void DeleteFile(const std::string& uuid, const TBridgeJson& data);
  void WriteTextFile(const std::string& uuid, const TBridgeJson& data);
  void ExtractFile(const std::string& uuid, const TBridgeJson& data);

  // The resolved filePath, or nothing after answering "Missing filePath".
  bool ReadFilePath(const std::string& uuid, const TBridgeJson& data, std::string& path) {
    const std::string filePath = GetStringArg(data, "filePath");
    if (filePath.empty()) {
      // The failure text is already a JSON string literal, quotes included.
      SendFailureReply(uuid, "\"Missing filePath\"");
      return false;
    }
    path = ResolveFilePath(Module(), filePath);
    return true;
  }
};

void TFilesFunctions::FileExists(const std::string& uuid, const TBridgeJson& data) {
  std::string path;
  if (!ReadFilePath(uuid, data, path)) return;
  // The call is qualified so that it reaches the free function; unqualified, the name would find
  // this member.
  SendSuccessReply(uuid, kru::FileExists(path) ? "true" : "false");
}

void TFilesFunctions::DeleteFile(const std::string& uuid, const TBridgeJson& data) {
  std::string path;
  if (!ReadFilePath(uuid, data, path)) return;
  // A file that could not be deleted gets a success reply of false, not a failure reply.
  SendSuccessReply(uuid, kru::DeleteFile(path) ? "true" : "false");
}

void TFilesFunctions::WriteTextFile(const std::string& uuid, const TBridgeJson& data) {
  std::string path;
  if (!ReadFilePath(uuid, data, path)) return;
  // A folder that cannot be made shows as the failure to create the file.
  if (const std::string folder = FolderOf(path); !folder.empty()) ForceDirectories(folder);
  std::string storage;
  // When contents is a JSON string, it is used in place without being copied into storage.
  const std::string& contents = LargeTextArg(data, "contents", storage);
  TReplacingFile file(path);
  // The text is converted piece by piece straight into the file, so the CR LF version is never
  // held whole in memory.
  ProduceTextFile(contents, [&](std::string_view bytes) { file.Write(bytes); });
  file.Commit();
  SendSuccessReply(uuid, "true");
}

void TFilesFunctions::ExtractFile(const std::string& uuid, const TBridgeJson& data) {
  // sourceFile names an entry in the archive, so it is not decoded with PathFromPage. targetFile
  // is decoded but, unlike filePath, is not joined to the application folder.
  const std::string sourceFile = GetStringArg(data, "sourceFile");
  const std::string targetFile = PathFromPage(GetStringArg(data, "targetFile"));
  if (sourceFile.empty()) {
    SendFailureReply(uuid, "\"Missing sourceFile\"");
    return;
  }
  if (targetFile.empty()) {
    SendFailureReply(uuid, "\"Missing targetFile\"");
    return;
  }
  const TMemIniFile* ini = Module().ProjectINI();
  // The project's App/DirName is prefixed as it is, with no "/" added: DirName "app/" and
  // sourceFile "img/a.png" give "app/img/a.png". Without a project INI, the entry is sourceFile
  // alone.
  const std::string entry =
      (ini != nullptr ? ini->ReadString("App", "DirName", "") : "") + sourceFile;
  const TZipArchive& zip = *Module().ExeZip();
  // The entry is looked up first, so that a missing one leaves an existing target alone.
  if (zip.FindFile(entry) < 0) {
    SendFailureReply(uuid, "\"File not found\"");
    return;
  }
  TBytes content;
  // An entry that is found but cannot be extracted throws instead of answering, and the target is
  // not touched.
  if (!zip.TryExtractToStream(entry, content)) {
    throw std::runtime_error("The file \"" + entry + "\" of the application archive is damaged");
  }
  // The whole entry is held in content and written to the target in a single call.
  TReplacingFile file(targetFile);
  file.Write(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
  file.Commit();
  SendSuccessReply(uuid, "true");
}

}  // namespace

TBridgeGroup FilesFunctionGroup() {
  return TFilesFunctions::Group();
}

}  // namespace kru
