/*
 * Watches the main window's failed navigations to the --url server. When nothing answers, it
 * probes the server's host and port until a connection is accepted, then navigates to the page
 * that failed. NavigationFailed starts the wait and the first probe timer, ErrorPageShown replaces
 * the engine's error page with a local waiting page, and LoadNow tries at once. Every timer, idle
 * and probe callback holds a weak_ptr to FAlive, which dies with the object, so callbacks that
 * come after destruction return without touching this.
 */
#include "runtime/dev_server_wait.h"

#include "platform/system/main_loop.h"
#include "platform/system/server_probe.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/browser/edge_ex.h"

namespace kru {
namespace {

// The interval counts from the end of a failed probe, because the next timer is started in the
// probe's callback; a single probe may take up to the timeout.
constexpr unsigned kProbeEveryMs = 300;
constexpr unsigned kProbeTimeoutMs = 2000;

// Escapes the four characters that could end text or a quoted attribute in HTML, so the origin
// appears literally on the waiting page.
std::string HtmlText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

// Only statuses meaning no connection was made, or it was dropped, start a wait; any other failure
// is left to the engine's own error page.
bool IsServerSilent(WebErrorStatus status) {
  switch (status) {
    case WebErrorStatus::ServerUnreachable:
    case WebErrorStatus::Timeout:
    case WebErrorStatus::ConnectionAborted:
    case WebErrorStatus::ConnectionReset:
    case WebErrorStatus::Disconnected:
    case WebErrorStatus::CannotConnect:
      return true;
    default:
      return false;
  }
}

TDevServerWait::TDevServerWait(TCustomEdgeBrowser& browser, std::string url, std::FILE* terminal)
    : FBrowser(browser), FUrl(std::move(url)), FOrigin(UrlOrigin(FUrl)), FTerminal(terminal) {
  const TUrlEndpoint endpoint = UrlEndpoint(FUrl);
  FHost = endpoint.Host;
  FPort = endpoint.Port;
}

TDevServerWait::~TDevServerWait() {
  *FAlive = false;
  CancelRunAfter(FTimer);
}

void TDevServerWait::NavigationFailed(WebErrorStatus status) {
  // An address without a host cannot be probed, so no wait starts for it.
  if (!IsServerSilent(status) || FHost.empty()) return;
  // A further failure while already waiting does nothing, so the running probe cycle is not
  // doubled.
  if (!FWaiting) {
    // Only the server's own pages are waited for; the page that failed loads once it answers.
    const std::string failed = FBrowser.LocationURL();
    const bool ours = UrlOrigin(failed) == FOrigin;
    // A failed page of another origin is left alone. An empty location or an about: page counts as
    // the start, so the wait later loads FUrl; the server's own page loads itself again.
    if (!ours && !failed.empty() && failed.rfind("about:", 0) != 0) return;
    FPageUrl = ours ? failed : FUrl;
    FWaiting = true;
    Say("waiting for the development server at " + FOrigin + " (nothing answers on port " +
        std::to_string(FPort) + " yet); the page loads as soon as it does");
    CancelRunAfter(FTimer);
    std::weak_ptr<bool> alive = FAlive;
    FTimer = RunAfter(kProbeEveryMs, [this, alive] {
      if (alive.expired()) return;
      FTimer = 0;
      Probe();
    });
  }
}

void TDevServerWait::ErrorPageShown() {
  if (!FWaiting) return;
  // Not from within the engine's callback.
  std::weak_ptr<bool> alive = FAlive;
  // FWaiting is checked again when this runs, since a probe may have succeeded and navigated in
  // between.
  RunWhenIdle([this, alive] {
    if (!alive.expired() && FWaiting) ShowWaitingPage();
  });
}

// If the server is still silent this navigation fails again, but FWaiting is still true, so no
// second probe cycle or message starts.
void TDevServerWait::LoadNow() {
  if (!FWaiting) return;
  FBrowser.Navigate(FPageUrl);
}

void TDevServerWait::Probe() {
  std::weak_ptr<bool> alive = FAlive;
  FProbe = ProbeServer(FHost, FPort, kProbeTimeoutMs, [this, alive](bool accepted) {
    if (alive.expired()) return;
    if (accepted) {
      // Cleared before navigating, so a failure of this very navigation starts a fresh wait with
      // its own message.
      FWaiting = false;
      Say("the development server answers; loading " + FPageUrl);
      FBrowser.Navigate(FPageUrl);
      return;
    }
    // FTimer is nonzero only while a timer is pending, which is what the destructor cancels.
    FTimer = RunAfter(kProbeEveryMs, [this, alive] {
      if (alive.expired()) return;
      FTimer = 0;
      Probe();
    });
  });
}

void TDevServerWait::ShowWaitingPage() {
  FBrowser.NavigateToString(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
      "<title>Waiting for the development server</title></head>"
      "<body style=\"font: 15px system-ui, sans-serif; margin: 2em\">"
      "<p>Waiting for the development server at <b>" +
      HtmlText(FOrigin) +
      "</b> to answer.</p><p>The page loads as soon as it does; start the server, e.g. "
      "<code>npm run dev</code>.</p></body></html>");
}

void TDevServerWait::Say(const std::string& line) {
  std::fprintf(FTerminal, "kestrune run: %s\n", line.c_str());
  std::fflush(FTerminal);
}

}  // namespace kru
