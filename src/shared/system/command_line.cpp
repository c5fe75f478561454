/*
 * Keeps the process's arguments in one function-local vector that SetCommandLine fills and the
 * other functions only read. Entry 0 is replaced by the running executable's own path whenever the
 * platform reports one, so ParamStr(0) does not depend on how the program was started.
 */
#include "shared/system/command_line.h"

#include "platform/system/own_process.h"

namespace kru {
namespace {

std::vector<std::string>& Args() {
  static std::vector<std::string> args;
  return args;
}

}  // namespace

void SetCommandLine(int argc, char** argv) {
  auto& args = Args();
  args.clear();
  // A null argv entry becomes an empty string, so every index below argc still exists.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  // The running image itself, whatever name it was started under.
  if (std::string self = OwnExecutablePath(); !self.empty()) {
    // With argc 0 there is no slot for the path yet, so one is added first.
    if (args.empty()) args.emplace_back();
    args[0] = std::move(self);
  }
}

int ParamCount() {
  return Args().empty() ? 0 : static_cast<int>(Args().size()) - 1;
}

std::string ParamStr(int index) {
  if (index < 0 || index >= static_cast<int>(Args().size())) return "";
  return Args()[index];
}

const std::vector<std::string>& CommandLineArgs() {
  return Args();
}

}  // namespace kru
