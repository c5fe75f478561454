// Base64 function: base64.decodeToFile.

#include <exception>

#include "platform/system/file_operations.h"
#include "platform/system/replacing_file.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/bridge/file_arguments.h"
#include "shared/bridge/file_contents.h"
#include "shared/bridge/file_paths.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

class TBase64Functions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TBase64Functions;
    static constexpr TBridgeFunction kRows[] = {
        {90001, "base64.decodeToFile", true, false, RunFunction<&G::DecodeToFile>},
    };
    return {"base64", kRows};
  }

 private:
  void DecodeToFile(const std::string& uuid, const TBridgeJson& data);
};

// filePath is resolved through ResolveFilePath, and any missing parent folders are created before
// the replacing file is opened. Decoded chunks are streamed straight into it, so no buffer ever
// holds the whole file.
void TBase64Functions::DecodeToFile(const std::string& uuid, const TBridgeJson& data) {
  const std::string filePath = GetStringArg(data, "filePath");
  if (filePath.empty()) {
    SendFailureReply(uuid, "\"Missing filePath\"");
    return;
  }
  const std::string path = ResolveFilePath(Module(), filePath);
  if (const std::string folder = FolderOf(path); !folder.empty()) ForceDirectories(folder);
  std::string storage;
  // The returned reference may point into storage, which must stay alive while contents is used.
  const std::string& contents = LargeTextArg(data, "contents", storage);
  // Bad text is found while the new content is written beside the file, which it never
  // replaces then.
  TReplacingFile file(path);
  DecodeBase64(contents, [&](std::string_view bytes) { file.Write(bytes); });
  // Reached only when decoding finished without throwing, so a failed decode leaves the existing
  // file as it was.
  file.Commit();
  SendSuccessReply(uuid, "true");
}

}  // namespace

TBridgeGroup Base64FunctionGroup() {
  return TBase64Functions::Group();
}

}  // namespace kru
