// The data folder's files on Windows, and who listens on a local port: the pieces the
// start-up and `kestrune run` rely on.

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/system/listening_sockets.h"
#include "platform/system/main_loop.h"
#include "platform/system/private_files.h"
#include "platform/system/server_probe.h"
#include "shared/strings/utf8_path.h"
#include "support/files.h"

namespace kru::test {
namespace {

namespace fs = std::filesystem;

TEST(PrivateFiles, FoldersAndReplacedFiles) {
  TTempDir tmp{"kru-private"};
  const fs::path folder = tmp / "d\xC3\xA9" "ep" / "data";
  EXPECT_EQ(EnsurePrivateFolder(Utf8FromPath(folder) + "\\"), TFolderResult::Created);
  EXPECT_EQ(EnsurePrivateFolder(Utf8FromPath(folder)), TFolderResult::Existed);
  WriteAll(tmp / "file", "x");
  EXPECT_EQ(EnsurePrivateFolder(Utf8FromPath(tmp / "file")), TFolderResult::Failed);

  const std::string loader = Utf8FromPath(folder / "loader.dll");
  EXPECT_FALSE(FileHoldsExactly(loader, ""));
  const std::string big(300000, 'b');
  for (const std::string& content : {std::string("first"), big, std::string()}) {
    ASSERT_TRUE(ReplaceFileWith(loader, content, 0700));
    EXPECT_TRUE(FileHoldsExactly(loader, content));
    EXPECT_FALSE(FileHoldsExactly(loader, content + "!"));
  }
  // Nothing but the file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_FALSE(FileHoldsExactly(Utf8FromPath(folder), ""));
  EXPECT_TRUE(RemoveFile(loader));
  EXPECT_TRUE(RemoveFile(loader));  // nothing there is what was asked
  EXPECT_FALSE(fs::exists(folder / "loader.dll"));

  EXPECT_GE(MaxFileNameLength(Utf8FromPath(folder / "not" / "yet")), 255u);
  EXPECT_GE(MaxEnvironmentEntryLength(), 32000u);
}

// A socket of this process listening on a loopback port of its own.
struct TListener {
  SOCKET Socket = INVALID_SOCKET;
  std::uint16_t Port = 0;
  explicit TListener(const char* address) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, address, &v4.sin_addr);
    Socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int size = sizeof v4;
    if (bind(Socket, reinterpret_cast<sockaddr*>(&v4), size) != 0 ||
        getsockname(Socket, reinterpret_cast<sockaddr*>(&v4), &size) != 0 || listen(Socket, 4) != 0)
      return;
    Port = ntohs(v4.sin_port);
  }
  ~TListener() { closesocket(Socket); }
};

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool ProbeAnswer(const std::string& host, std::uint16_t port) {
  bool answered = false, accepted = false;
  std::unique_ptr<TServerProbe> probe = ProbeServer(host, port, 2000, [&](bool ok) {
    answered = true;
    accepted = ok;
  });
  while (!answered) RunMainLoopOnce();
  return accepted;
}

TEST(LocalServer, ListenersOwnersAndProbes) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"example.com", "10.0.0.1", "0.0.0.0", "::", ""})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;

  std::uint16_t closedPort = 0;
  {
    TListener listener("127.0.0.1");
    ASSERT_NE(listener.Port, 0);
    closedPort = listener.Port;
    // Wine tells no socket's process (every one is process 0): the owner is then unknown,
    // never taken for this user.
    const std::vector<unsigned> owners = LoopbackListenerOwners(listener.Port);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], UnderWine() ? 0xFFFFFFFFu : OwnUserId());
    EXPECT_TRUE(ProbeAnswer("127.0.0.1", listener.Port));
  }
  EXPECT_TRUE(LoopbackListenerOwners(closedPort).empty());
  EXPECT_FALSE(ProbeAnswer("127.0.0.1", closedPort));

  // A probe destroyed before its answer calls nothing.
  bool called = false;
  ProbeServer("127.0.0.1", closedPort, 2000, [&](bool) { called = true; }).reset();
  bool done = false;
  RunAfter(500, [&done] { done = true; });
  while (!done) RunMainLoopOnce();
  EXPECT_FALSE(called);
  WSACleanup();
}

}  // namespace
}  // namespace kru::test
