// Requests travel over a named pipe that only the first instance creates (the first pipe
// instance of its name) and that admits only the user who made it; each side also checks
// that the process at the other end runs as the same user before it acts on what it reads.
// The request is one message.
#include "platform/system/instance_requests.h"

#include <windows.h>
// After <windows.h>:
#include <sddl.h>

#include <memory>
#include <thread>

#include "platform/system/instance_request_text.h"
#include "platform/system/main_loop.h"
#include "platform/system/single_instance.h"
#include "platform/win32/system/object_names.h"
#include "platform/win32/system/user_sid.h"
#include "platform/win32/system/wide_text.h"

namespace kru {

namespace {

constexpr DWORD kTimeoutMs = 5000;

std::wstring PipeName(const std::string& id) {
  return L"\\\\.\\pipe\\kru-" + win32::Widen(win32::Sha256Hex(id).substr(0, 32));
}

bool PeerIsThisUser(unsigned long pid) {
  const std::string own = win32::OwnUserSid();
  return !own.empty() && win32::UserSidOfProcess(pid) == own;
}

// Reads one message of at most kMaxInstanceRequest bytes; `complete` tells whether it ended there.
bool ReadRequest(HANDLE pipe, std::string& request, bool& complete) {
  std::string chunk(64 * 1024, '\0');
  for (;;) {
    DWORD read = 0;
    const BOOL ok = ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr);
    request.append(chunk.data(), read);
    if (ok) {
      complete = true;
      return true;
    }
    if (GetLastError() != ERROR_MORE_DATA) return false;
    if (request.size() >= kMaxInstanceRequest) {
      complete = false;
      return true;
    }
  }
}

void Serve(HANDLE first, std::wstring name, std::shared_ptr<SECURITY_ATTRIBUTES> security,
           std::function<void(const TInstanceRequest&)> onRequest) {
  HANDLE pipe = first;
  for (;;) {
    const bool connected =
        ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    ULONG client = 0;
    if (connected && GetNamedPipeClientProcessId(pipe, &client) && PeerIsThisUser(client)) {
      std::string text;
      bool complete = false;
      TInstanceRequest request;
      if (ReadRequest(pipe, text, complete) && ParseInstanceRequest(text, complete, request)) {
        DWORD written = 0;
        WriteFile(pipe, kInstanceRequestTaken.data(),
                  static_cast<DWORD>(kInstanceRequestTaken.size()), &written, nullptr);
        FlushFileBuffers(pipe);
        RunOnMainLoop([onRequest, request] { onRequest(request); });
      }
    }
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    pipe = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, 4096, 64 * 1024, 0, security.get());
    if (pipe == INVALID_HANDLE_VALUE) return;
  }
}

// Full access for this user alone; nobody else may open the pipe.
std::shared_ptr<SECURITY_ATTRIBUTES> OwnerOnly() {
  const std::string sid = win32::OwnUserSid();
  if (sid.empty()) return nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring sddl = L"D:P(A;;GA;;;" + win32::Widen(sid) + L")";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return nullptr;
  auto* attributes = new SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  return std::shared_ptr<SECURITY_ATTRIBUTES>(attributes, [](SECURITY_ATTRIBUTES* a) {
    LocalFree(a->lpSecurityDescriptor);
    delete a;
  });
}

}  // namespace

std::string InstanceRequestSocketPath(const std::string& id) {
  return win32::Narrow(PipeName(id));
}

bool ListenForInstanceRequests(const std::string& id,
                               std::function<void(const TInstanceRequest&)> onRequest) {
  static bool listening = false;
  if (listening) return false;
  std::shared_ptr<SECURITY_ATTRIBUTES> security = OwnerOnly();
  if (!security) return false;
  const std::wstring name = PipeName(id);
  // The first instance of the name: a process that took the name before us is not
  // listened for in our place.
  HANDLE pipe = CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, 4096, 64 * 1024, 0, security.get());
  if (pipe == INVALID_HANDLE_VALUE) return false;
  listening = true;
  std::thread(Serve, pipe, name, security, std::move(onRequest)).detach();
  return true;
}

bool AskRunningInstanceToPresent(const std::string& id, const std::vector<std::string>& arguments) {
  wchar_t startupId[300] = {};
  if (GetEnvironmentVariableW(L"DESKTOP_STARTUP_ID", startupId, 300) >= 300) startupId[0] = L'\0';
  std::wstring workingDir(MAX_PATH, L'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(workingDir.size()), workingDir.data());
  if (length > workingDir.size()) {
    workingDir.resize(length);
    length = GetCurrentDirectoryW(length, workingDir.data());
  }
  workingDir.resize(length);
  const std::string request =
      InstanceRequestText(win32::Narrow(startupId), win32::Narrow(workingDir), arguments);

  const std::wstring name = PipeName(id);
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 2 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
    pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE &&
        (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(name.c_str(), kTimeoutMs)))
      return false;
  }
  if (pipe == INVALID_HANDLE_VALUE) return false;
  bool taken = false;
  DWORD mode = PIPE_READMODE_MESSAGE;
  ULONG server = 0;
  // The command line goes only to a process of this user; it may then take the foreground.
  if (SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
      GetNamedPipeServerProcessId(pipe, &server) && PeerIsThisUser(server)) {
    AllowSetForegroundWindow(server);
    DWORD written = 0;
    if (WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &written, nullptr)) {
      char answer[8] = {};
      DWORD read = 0;
      if (ReadFile(pipe, answer, sizeof answer, &read, nullptr))
        taken = std::string_view(answer, read) == kInstanceRequestTaken;
    }
  }
  CloseHandle(pipe);
  return taken;
}

}  // namespace kru
