// Shell functions: shell.execute, shell.explore, shell.command, shell.windows.

#include <vector>

#include "platform/system/shell_command.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/bridge/file_paths.h"
#include "shared/strings/str_utils.h"
#include "shared/system/sys_utils.h"

namespace kru {

namespace {

// Cap on the text kept from shell.command's output: 32 << 20 bytes, which is the 32 MiB named in
// Command's failure message.
constexpr std::size_t kMaxCommandOutput = std::size_t{32} << 20;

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

  // The failure text is the OS's last error, read straight after the shell call, and sent as a
  // JSON string.
  void Answer(const std::string& uuid, bool done) {
    if (done) {
      SendSuccessReply(uuid, "true");
    } else {
      SendFailureReply(uuid, TStrUtils::StringToJsonString(TSysUtils::LastErrorText()));
    }
  }
};

void TShellFunctions::Execute(const std::string& uuid, const TBridgeJson& data) {
  // The emptiness test runs on the path after PathFromPage has converted it.
  const std::string filePath = PathFromPage(GetStringArg(data, "filePath"));
  const std::string arguments = GetStringArg(data, "arguments");
  if (filePath.empty()) {
    SendFailureReply(uuid, "\"Missing filePath\"");
    return;
  }
  // arguments may be empty; only filePath is required.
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
  // Read for its errors only: there is no window to show.
  (void)GetStringArg(data, "showWindow", "false");
  // The command runs on a thread of its own, so that the window and the page's other calls
  // go on until it ends; its output is collected up to a limit.
  Module().ReplyFromWorker(uuid, TBridgeWork::Detached, [command, workingDir] {
    TShellOutput output = RunShellCommand(command, workingDir, kMaxCommandOutput);
    // Output over the limit answers the failure alone; none of the collected text is sent.
    if (output.OverLimit) {
      return TBridgeReply{"\"The command's output exceeds the limit of 32 MiB.\"", false};
    }
    return TBridgeReply{TStrUtils::StringToJsonString(output.Text)};
  });
}

// Each caption is escaped into a JSON array; with no windows the answer is "[]".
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
