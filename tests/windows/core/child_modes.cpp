/*
 * Implements the modes the test program runs when started again as a child, and starts such
 * children. StartChild quotes each UTF-8 argument after "--child" with QuotedArgument, so the
 * child reads back exactly the same strings. RunChildMode finds its mode in args[2], after the
 * program path in args[0]. It returns 2 for an unknown mode or a wrong argument count, 3 when the
 * output file cannot be written, and 4 when the archive entry cannot be extracted.
 */
#include "tests/windows/core/child_modes.h"

#include <cstdlib>

#include "platform/system/native_file.h"
#include "platform/system/own_process.h"
#include "platform/win32/system/wide_text.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"

namespace kru::test {

int RunChildMode(const std::vector<std::string>& args) {
  const std::string& mode = args[2];
  if (mode == "exit" && args.size() == 4) return std::atoi(args[3].c_str());
  if (mode == "sleep") {
    ::Sleep(INFINITE);
    return 0;
  }
  if (mode == "unpack" && args.size() == 6) {
    // The running program's own archive, as the runtime finds it.
    TExeUtils self;
    TBytes bytes;
    self.GetZipFromExe(bytes);
    TZipArchive archive;
    archive.SetPassword(args[3]);
    archive.SetStream(std::make_shared<const TBytes>(std::move(bytes)));
    std::string entry;
    if (!archive.TryExtractToStream(args[4], entry)) return 4;
    TNativeFile out(std::filesystem::path(win32::Widen(args[5])),
                    TNativeFile::TMode::CreateOrTruncate);
    return out.IsOpen() && out.WriteAll(entry.data(), entry.size()) && out.Close() ? 0 : 3;
  }
  if (mode == "echo" && args.size() >= 4) {
    std::string text = args[0] + "\n";
    for (std::size_t i = 4; i < args.size(); ++i) text += args[i] + "\n";
    wchar_t value[1024];
    const DWORD length = ::GetEnvironmentVariableW(L"KRU_TEST_VALUE", value, 1024);
    // A variable that is unset returns 0, and one too long for the buffer returns a length of 1024
    // or more. Both cases are written as an empty value.
    text += "env=" + win32::Narrow(std::wstring_view(value, length < 1024 ? length : 0)) + "\n";
    TNativeFile out(std::filesystem::path(win32::Widen(args[3])),
                    TNativeFile::TMode::CreateOrTruncate);
    return out.IsOpen() && out.WriteAll(text.data(), text.size()) && out.Close() ? 0 : 3;
  }
  return 2;
}

std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; elsewhere they stay.
    if (c == L'"')
      quoted.append(backslashes * 2 + 1, L'\\');
    else
      quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

bool StartChild(const std::vector<std::string>& args, PROCESS_INFORMATION& process,
                const std::filesystem::path& exe) {
  const std::wstring program = exe.empty() ? win32::Widen(OwnExecutablePath()) : exe.native();
  std::wstring commandLine = QuotedArgument(program) + L" --child";
  for (const std::string& arg : args) commandLine += L" " + QuotedArgument(win32::Widen(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // commandLine is passed as a writable buffer because CreateProcessW may modify it. Handles are
  // not inherited.
  return ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process) != 0;
}

}  // namespace kru::test
