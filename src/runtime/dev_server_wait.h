#pragma once
// The development server's page of `kestrune run --url` while the server does not answer
// (not started yet, or restarting): the window and the terminal say that the run waits for
// it, and the page loads as soon as the server accepts a connection.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/engine/webview2.h"

namespace kru {

class TCustomEdgeBrowser;
class TServerProbe;

class TDevServerWait {
 public:
  TDevServerWait(TCustomEdgeBrowser& browser, std::string url, std::FILE* terminal);
  ~TDevServerWait();
  TDevServerWait(const TDevServerWait&) = delete;
  TDevServerWait& operator=(const TDevServerWait&) = delete;

  // The window's page failed to load with `status`.
  void NavigationFailed(WebErrorStatus status);
  // The engine's error page for it is in the window: the waiting page replaces it.
  void ErrorPageShown();
  // True while the run waits for the server.
  bool Waiting() const { return FWaiting; }
  // Tries the page at once (F5 while waiting).
  void LoadNow();

 private:
  void Probe();
  void ShowWaitingPage();
  void Say(const std::string& line);

  TCustomEdgeBrowser& FBrowser;
  const std::string FUrl;
  const std::string FOrigin;
  std::string FHost;
  int FPort = 0;
  std::FILE* FTerminal;
  std::string FPageUrl;  // the page to load once the server answers
  bool FWaiting = false;
  unsigned FTimer = 0;
  std::unique_ptr<TServerProbe> FProbe;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Failures that mean nothing answered at the server's address.
bool IsServerSilent(WebErrorStatus status);

}  // namespace kru
