#include "platform/system/own_process.h"

#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>

#include "platform/win32/system/wide_text.h"

namespace kru {

std::string OwnExecutablePath(std::error_code& error) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      error.assign(win32::ErrnoOf(::GetLastError()), std::generic_category());
      return "";
    }
    // A path that fills the buffer may have been cut.
    if (length < path.size()) {
      path.resize(length);
      error.clear();
      return win32::Narrow(path);
    }
    if (path.size() >= 32768) {
      error = std::make_error_code(std::errc::filename_too_long);
      return "";
    }
    path.resize(path.size() * 2);
  }
}

std::string OwnExecutablePath() {
  std::error_code error;
  return OwnExecutablePath(error);
}

std::vector<std::string> OwnCommandLine() {
  std::vector<std::string> args{OwnExecutablePath()};
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(win32::Narrow(argv[i]));
  ::LocalFree(argv);
  return args;
}

// A console answers GetConsoleMode; a pipe or a file does not.
bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace kru
