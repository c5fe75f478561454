// One thread per watch reads the folder's changes (ReadDirectoryChangesW, the whole tree
// when recursive, so folders made later are watched with it) and hands each batch to the
// main loop. Changes below hidden folders and node_modules are left out, as they are not
// watched on Linux; a folder that arrives has its contents reported too.
#include "platform/system/folder_watch.h"

#include <windows.h>

#include <thread>
#include <vector>

#include "platform/system/main_loop.h"
#include "platform/win32/system/wide_text.h"

namespace kru {

namespace {

bool Descended(std::wstring_view name) {
  return !name.empty() && name[0] != L'.' && name != L"node_modules";
}

// Whether every folder on the way to `relative` (its last part aside) is one we descend into.
bool Watched(std::wstring_view relative) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find(L'\\', start);
    if (end == std::wstring_view::npos) return true;
    if (!Descended(relative.substr(start, end - start))) return false;
    start = end + 1;
  }
}

struct TChange {
  std::wstring Relative;
  bool Arrived;
};

}  // namespace

class TFolderWatch::TImpl {
 public:
  TImpl(const std::string& root, bool recursive, std::function<void(const std::string&)> onChange)
      : FOnChange(std::move(onChange)),
        FRoot(root),
        FSeparator(root.find('\\') != std::string::npos ? L'\\' : L'/'),
        FRecursive(recursive) {
    FFolder =
        CreateFileW(win32::Widen(root).c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (FFolder == INVALID_HANDLE_VALUE) return;
    FStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FThread = std::thread([this] { Read(); });
  }

  ~TImpl() {
    *FAlive = false;
    if (FThread.joinable()) {
      SetEvent(FStop);
      FThread.join();
    }
    if (FStop != nullptr) CloseHandle(FStop);
    if (FFolder != INVALID_HANDLE_VALUE) CloseHandle(FFolder);
  }

 private:
  void Read() {
    std::vector<DWORD> buffer(16 * 1024);  // DWORD-aligned, as the call needs
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                         FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                         FILE_NOTIFY_CHANGE_CREATION;
    for (;;) {
      ResetEvent(overlapped.hEvent);
      if (!ReadDirectoryChangesW(FFolder, buffer.data(),
                                 static_cast<DWORD>(buffer.size() * sizeof(DWORD)), FRecursive,
                                 filter, nullptr, &overlapped, nullptr))
        break;
      const HANDLE waits[2] = {overlapped.hEvent, FStop};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(FFolder, &overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(FFolder, &overlapped, &ignored, TRUE);
        break;
      }
      DWORD bytes = 0;
      if (!GetOverlappedResult(FFolder, &overlapped, &bytes, FALSE)) break;
      std::vector<TChange> changes;
      if (bytes == 0) {
        changes.push_back({L"", true});  // more changes than the buffer held: the root changed
      } else {
        const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
          const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
          std::wstring relative(info->FileName, info->FileNameLength / sizeof(wchar_t));
          const bool arrived =
              info->Action != FILE_ACTION_REMOVED && info->Action != FILE_ACTION_RENAMED_OLD_NAME;
          if (Watched(relative)) changes.push_back({std::move(relative), arrived});
          if (info->NextEntryOffset == 0) break;
          at += info->NextEntryOffset;
        }
      }
      if (!changes.empty())
        RunOnMainLoop([this, alive = FAlive, changes = std::move(changes)] {
          if (!*alive) return;
          for (const TChange& change : changes)
            if (!Report(change)) return;
        });
    }
    CloseHandle(overlapped.hEvent);
  }

  std::string PathOf(const std::wstring& relative) const {
    if (relative.empty()) return FRoot;
    std::wstring tail = relative;
    if (FSeparator == L'/')
      for (wchar_t& c : tail)
        if (c == L'\\') c = L'/';
    std::string path = FRoot;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
      path += static_cast<char>(FSeparator);
    return path + win32::Narrow(tail);
  }

  // Main loop only; false when the callback ended the watch.
  bool Report(const TChange& change) {
    const std::string path = PathOf(change.Relative);
    if (!Tell(path)) return false;
    if (!FRecursive || !change.Arrived || change.Relative.empty()) return true;
    const std::size_t slash = change.Relative.rfind(L'\\');
    const std::wstring_view name =
        std::wstring_view(change.Relative).substr(slash == std::wstring::npos ? 0 : slash + 1);
    const DWORD attributes = GetFileAttributesW(win32::Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !Descended(name))
      return true;
    return ReportContents(change.Relative);
  }

  // What a folder held when it arrived: made before its changes could be seen, or moved in.
  bool ReportContents(const std::wstring& relative) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = win32::Widen(PathOf(relative)) + L"\\*";
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return true;
    bool alive = true;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = relative + L"\\" + name;
      alive = Tell(PathOf(child));
      if (alive && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && Descended(name))
        alive = ReportContents(child);
    } while (alive && FindNextFileW(search, &found));
    FindClose(search);
    return alive;
  }

  bool Tell(const std::string& path) {
    if (!FOnChange) return true;
    const std::shared_ptr<bool> alive = FAlive;
    // A copy: the callback may destroy this watch, and with it FOnChange, while it runs.
    const std::function<void(const std::string&)> onChange = FOnChange;
    onChange(path);
    return *alive;
  }

  std::function<void(const std::string&)> FOnChange;
  std::string FRoot;
  wchar_t FSeparator;
  bool FRecursive;
  HANDLE FFolder = INVALID_HANDLE_VALUE;
  HANDLE FStop = nullptr;
  std::thread FThread;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

TFolderWatch::TFolderWatch(const std::string& root, bool recursive,
                           std::function<void(const std::string&)> onChange)
    : FImpl(std::make_unique<TImpl>(root, recursive, std::move(onChange))) {}

TFolderWatch::~TFolderWatch() = default;

}  // namespace kru
