#include "platform/system/temp_files.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <system_error>

#include "platform/system/random_bytes.h"
#include "platform/win32/system/wide_text.h"

// Windows has no termination signals: a console program is told of Ctrl+C, Ctrl+Break and
// the closing of its console by a handler that the system calls on a thread of its own,
// which stands in for the signal handler here. (A program without a console hears none.)
namespace kru {
namespace {

namespace fs = std::filesystem;

// The handler may only read these; a slot holds a malloc'ed path or null.
constexpr int kSlotCount = 16;
std::atomic<wchar_t*> g_slots[kSlotCount];
// Held while a file is created and recorded, so that the handler cannot run between the two.
SRWLOCK g_creating = SRWLOCK_INIT;

BOOL WINAPI RemoveTempFiles(DWORD) {
  ::AcquireSRWLockExclusive(&g_creating);
  for (auto& slot : g_slots) {
    if (const wchar_t* path = slot.load()) ::DeleteFileW(path);
  }
  ::ReleaseSRWLockExclusive(&g_creating);
  // Not handled: the next handler, in the end the system's, ends the process.
  return FALSE;
}

void InstallHandlerOnce() {
  static const bool installed = ::SetConsoleCtrlHandler(RemoveTempFiles, TRUE) != 0;
  (void)installed;
}

class TCreationLock {
 public:
  TCreationLock() { ::AcquireSRWLockExclusive(&g_creating); }
  ~TCreationLock() { ::ReleaseSRWLockExclusive(&g_creating); }
  TCreationLock(const TCreationLock&) = delete;
  TCreationLock& operator=(const TCreationLock&) = delete;
};

}  // namespace

fs::path CreateTempFileBeside(const fs::path& target, std::string_view suffix) {
  InstallHandlerOnce();
  const TCreationLock lock;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path path = target;
    path += win32::Widen(".tmp" + RandomFileNamePart() + std::string(suffix));
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS) continue;
      throw fs::filesystem_error("Cannot create a temporary file", path,
                                 std::error_code(win32::ErrnoOf(error), std::generic_category()));
    }
    ::CloseHandle(handle);
    wchar_t* copy = ::_wcsdup(path.c_str());
    for (auto& slot : g_slots) {
      wchar_t* expected = nullptr;
      if (copy && slot.compare_exchange_strong(expected, copy)) return path;
    }
    std::free(copy);
    ::DeleteFileW(path.c_str());
    throw fs::filesystem_error("Too many temporary files at once", path,
                               std::make_error_code(std::errc::too_many_files_open));
  }
  throw fs::filesystem_error("Cannot find a free temporary name beside", target,
                             std::make_error_code(std::errc::file_exists));
}

void ForgetTempFile(const fs::path& path) {
  for (auto& slot : g_slots) {
    wchar_t* current = slot.load();
    if (current && path.native() == current) {
      slot.store(nullptr);
      std::free(current);
      return;
    }
  }
}

}  // namespace kru
