// Reading files: files.readTextFile and files.readFile. A file is read whole into the
// reply, so its size is limited (kMaxReadBytes); a larger one is refused, not cut short.

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/system/native_file.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/bridge/file_paths.h"
#include "shared/strings/base64.h"
#include "shared/strings/str_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {

namespace {

constexpr std::int64_t kMaxReadBytes = 16 * 1024 * 1024;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string ErrorText(int error) {
  return std::generic_category().message(error);
}

class TFileReadingFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TFileReadingFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {30005, "files.readTextFile", true, false, RunFunction<&G::ReadTextFile>},
        {30006, "files.readFile", true, false, RunFunction<&G::ReadFile>},
    };
    return {"files (reading)", kRows};
  }

 private:
  void ReadTextFile(const std::string& uuid, const TBridgeJson& data) {
    std::string bytes;
    if (!ReadWhole(uuid, data, bytes)) return;
    std::string_view text = bytes;
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
    SendSuccessReply(uuid, TStrUtils::StringToJsonString(text));
  }

  void ReadFile(const std::string& uuid, const TBridgeJson& data) {
    std::string bytes;
    if (!ReadWhole(uuid, data, bytes)) return;
    SendSuccessReply(uuid, "\"" + EncodeBase64(bytes) + "\"");
  }

  bool Fail(const std::string& uuid, const std::string& text) {
    SendFailureReply(uuid, TStrUtils::StringToJsonString(text));
    return false;
  }

  // The file's bytes, or a failure reply. Only regular files are opened: a pipe or a device
  // could block the window or never end.
  bool ReadWhole(const std::string& uuid, const TBridgeJson& data, std::string& bytes) {
    const std::string filePath = GetStringArg(data, "filePath");
    if (filePath.empty()) return Fail(uuid, "Missing filePath");
    const std::string path = ResolveFilePath(Module(), filePath);
    const std::optional<TFileInfo> info = FileInfoOf(PathFromUtf8(path));
    if (!info) return Fail(uuid, ErrorText(errno));
    if (info->IsDirectory) return Fail(uuid, ErrorText(EISDIR));
    if (!info->IsRegular) return Fail(uuid, "Not a regular file");
    if (info->Size > kMaxReadBytes) return Fail(uuid, "File too large");
    TNativeFile file(PathFromUtf8(path), TNativeFile::TMode::Read);
    if (!file.IsOpen()) return Fail(uuid, ErrorText(errno));
    // The file may grow after it was measured: one byte beyond the limit is enough to know.
    bytes.resize(static_cast<std::size_t>(kMaxReadBytes) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      const std::int64_t n = file.Read(bytes.data() + got, bytes.size() - got);
      if (n < 0) return Fail(uuid, ErrorText(errno));
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got > static_cast<std::size_t>(kMaxReadBytes)) return Fail(uuid, "File too large");
    bytes.resize(got);
    return true;
  }
};

}  // namespace

TBridgeGroup FileReadingFunctionGroup() {
  return TFileReadingFunctions::Group();
}

}  // namespace kru
