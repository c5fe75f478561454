/*
 * Runs a minimal HTTP server on a kernel-chosen loopback port. The constructor binds and listens,
 * then starts a thread running Serve, which accepts connections and gives each one its own worker
 * thread running Handle. Handle reads one request, logs it and writes the answer stored for its
 * path. The answers and the log are shared with SetAnswer and Requests under mutex_, and workers
 * are joined only once Serve's loop ends.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace kru::test {

TLoopbackServer::TLoopbackServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // sin_port stays zero, so bind picks a free port; getsockname then reads the chosen port back
  // into the same address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("loopback server: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TLoopbackServer::~TLoopbackServer() {
  // Serve sees the flag within one 100 ms poll, but it then joins its workers, each of which may
  // wait up to 5 s on a silent client.
  stop_ = true;
  thread_.join();
  close(listener_);
}

void TLoopbackServer::SetAnswer(const std::string& path, TAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<TLoggedRequest> TLoopbackServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void TLoopbackServer::Serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // A timeout, rather than blocking in accept, lets the loop recheck stop_.
    if (poll(&p, 1, 100) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // A connection the engine opened ahead of need may stay silent: answer each apart.
    workers_.emplace_back([this, client] {
      Handle(client);
      close(client);
    });
  }
  for (auto& worker : workers_) worker.join();
}

// One request per connection (the answer says Connection: close).
void TLoopbackServer::Handle(int client) {
  std::string data;
  char buffer[8192];
  std::size_t headerEnd = std::string::npos;
  std::size_t contentLength = 0;
  while (true) {
    pollfd p{client, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = read(client, buffer, sizeof buffer);
    if (n <= 0) return;
    data.append(buffer, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      std::string lower = data.substr(0, headerEnd);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The offset 17 is the length of this needle; strtoul skips spaces, so "Content-Length: 12"
      // gives 12. Without the header the body is taken as empty.
      const std::size_t at = lower.find("\r\ncontent-length:");
      if (at != std::string::npos)
        contentLength = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    }
    // For example, headers ending at offset 100 with length 12 need 116 bytes.
    if (data.size() >= headerEnd + 4 + contentLength) break;
  }
  const std::size_t space1 = data.find(' ');
  const std::size_t space2 = data.find(' ', space1 + 1);
  TLoggedRequest request{data.substr(0, space1), data.substr(space1 + 1, space2 - space1 - 1),
                         data.substr(headerEnd + 4, contentLength)};
  // The query is dropped only for the lookup; the log keeps the full path.
  const std::string path = request.Path.substr(0, request.Path.find('?'));
  // A POST with no stored answer still gets 200 with an empty body.
  bool found = request.Method == "POST";
  TAnswer answer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(request);
    if (const auto it = answers_.find(path); it != answers_.end()) {
      answer = it->second;
      found = true;
    }
  }
  const std::string& body = answer.Body;
  std::string head = std::string("HTTP/1.1 ") + (found ? "200 OK" : "404 Not Found") + "\r\n";
  if (!answer.ContentType.empty()) head += "Content-Type: " + answer.ContentType + "\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  const std::string out = head + body;
  std::size_t sent = 0;
  while (sent < out.size()) {
    const ssize_t n = write(client, out.data() + sent, out.size() - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace kru::test
