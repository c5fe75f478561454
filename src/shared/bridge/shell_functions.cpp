// Shell functions: shell.execute, shell.explore, shell.command, shell.windows.

#include <vector>

#include "shared/bridge/bridge_function_group.h"
#include "shared/bridge/file_paths.h"
#include "shared/strings/str_utils.h"
#include "shared/system/sys_utils.h"

namespace kru {

namespace {

class TShellFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TShellFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {70001, "shell.execute", true, false, RunFunction<&G::Execute>},
        {70002, "shell.explore", true, false, RunFunction<&G::Explore>},
        {70003, "shell.command", true, false, RunFunction<&G::Command>},
        {70004, "shell.windows", false, false, RunFunction<&G::Windows>},
    };
    return {"shell", kRows};
  }

 private:
  void Execute(const std::string& uuid, const TBridgeJson& data);
  void Explore(const std::string& uuid, const TBridgeJson& data);
  void Command(const std::string& uuid, const TBridgeJson& data);
  void Windows(const std::string& uuid, const TBridgeJson& data);

  void Answer(const std::string& uuid, bool done) {
    if (done) {
      SendSuccessReply(uuid, "true");
    } else {
      SendFailureReply(uuid, TStrUtils::StringToJsonString(TSysUtils::LastErrorText()));
    }
  }
};

void TShellFunctions::Execute(const std::string& uuid, const TBridgeJson& data) {
  const std::string filePath = PathFromPage(GetStringArg(data, "filePath"));
  const std::string arguments = GetStringArg(data, "arguments");
  if (filePath.empty()) {
    SendFailureReply(uuid, "\"Missing filePath\"");
    return;
  }
  Answer(uuid, TSysUtils::ShellExec(filePath, arguments));
}

void TShellFunctions::Explore(const std::string& uuid, const TBridgeJson& data) {
  const std::string filePath = PathFromPage(GetStringArg(data, "filePath"));
  if (filePath.empty()) {
    SendFailureReply(uuid, "\"Missing filePath\"");
    return;
  }
  Answer(uuid, TSysUtils::ShellExplore(filePath));
}

void TShellFunctions::Command(const std::string& uuid, const TBridgeJson& data) {
  const std::string command = GetStringArg(data, "command");
  if (command.empty()) {
    SendFailureReply(uuid, "\"Missing command\"");
    return;
  }
  const std::string workingDir = GetStringArg(data, "workingDir");
  const bool showWindow = GetStringArg(data, "showWindow", "false") == "true";
  SendSuccessReply(uuid, TStrUtils::StringToJsonString(
                             TSysUtils::GetDosOutput(command, workingDir, showWindow)));
}

void TShellFunctions::Windows(const std::string& uuid, const TBridgeJson&) {
  std::vector<std::string> captions;
  TSysUtils::GetWindowsCaptions(captions);
  std::string result = "[";
  for (std::size_t i = 0; i < captions.size(); ++i) {
    if (i > 0) result += ',';
    result += TStrUtils::StringToJsonString(captions[i]);
  }
  result += ']';
  SendSuccessReply(uuid, result);
}

}  // namespace

TBridgeGroup ShellFunctionGroup() {
  return TShellFunctions::Group();
}

}  // namespace kru
