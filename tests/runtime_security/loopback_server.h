#pragma once
// A small HTTP server on 127.0.0.1 for window tests: fixed answers by path, and a log of
// every request it was asked (method, path, body). Answers carry no CORS headers; paths
// without an answer get 404, except POSTs, which are only logged.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kru::test {

struct TLoggedRequest {
  std::string Method, Path, Body;
};

class TLoopbackServer {
 public:
  struct TAnswer {
    std::string ContentType, Body;
  };
  TLoopbackServer();
  ~TLoopbackServer();
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  int Port() const { return port_; }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void SetAnswer(const std::string& path, TAnswer answer);
  std::vector<TLoggedRequest> Requests();

 private:
  void Serve();
  void Handle(int client);

  std::map<std::string, TAnswer> answers_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<TLoggedRequest> log_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

}  // namespace kru::test
