/*
 * Works out once, from the --url address, which origin may use the bridge and whether that grant
 * must be checked against the port's listeners; after that it checks again on each call. A
 * loopback host gets its origin with owner checking. A remote host gets its origin only with
 * trustRemote, and is then never checked. Otherwise the origin stays empty and nothing is granted.
 * Holds looks up the port's loopback listeners and the current user id on every call, and FStolen
 * and FSaidNobody keep its terminal messages to one per reason.
 */
#include "runtime/dev_server_grant.h"

#include "platform/system/listening_sockets.h"
#include "shared/bridge/browser_external_module.h"

namespace kru {

TDevServerGrant::TDevServerGrant(const std::string& url, bool trustRemote, std::FILE* terminal)
    : FTerminal(terminal) {
  const std::string origin = UrlOrigin(url);
  const TUrlEndpoint endpoint = UrlEndpoint(url);
  // An address without a host returns here with an empty FOrigin and prints nothing, so Origin()
  // reports no grant.
  if (endpoint.Host.empty()) return;
  const std::string& host = endpoint.Host;
  FPort = static_cast<std::uint16_t>(endpoint.Port);
  if (IsLoopbackHost(host)) {
    FOrigin = origin;
    FCheckOwner = true;
    Say("the bridge (window.kru) is granted to " + origin +
        " for this run only, while the server listening on port " + std::to_string(FPort) +
        " is yours");
  } else if (trustRemote) {
    FOrigin = origin;
    Say("the bridge (window.kru) is granted to " + origin +
        " for this run only; it is not on this computer, so whoever runs it runs commands "
        "as you (--trust-remote)");
  } else {
    Say("the bridge (window.kru) is not granted to " + origin +
        ": it is not on this computer, so who runs it cannot be checked; add --trust-remote "
        "to grant it anyway");
  }
}

bool TDevServerGrant::Holds(bool forCall) {
  // Without owner checking, the constructor has already decided the answer: a trusted remote
  // origin always holds and an empty one never does.
  if (!FCheckOwner) return !FOrigin.empty();
  if (FStolen) return false;
  const std::vector<unsigned> owners = LoopbackListenerOwners(FPort);
  const unsigned self = OwnUserId();
  // One listener of another user refuses the grant even if one of the developer's own also
  // listens. The first such owner is named, and FStolen makes every later call refuse at once.
  for (const unsigned owner : owners) {
    if (owner == self) continue;
    FStolen = true;
    Say("refused the bridge (window.kru) to " + FOrigin + ": port " + std::to_string(FPort) +
        " is held by another user (uid " + std::to_string(owner) +
        "), not by you; free the port or use another one and start kestrune run again");
    return false;
  }
  // A start-up check (forCall false) clears FSaidNobody without a message, so the first refused
  // call still says why; later calls stay quiet until a check succeeds.
  if (owners.empty()) {
    if (!FSaidNobody && forCall)
      Say("refused a call of " + FOrigin + ": nothing listens on port " + std::to_string(FPort));
    FSaidNobody = forCall;
    return false;
  }
  FSaidNobody = false;
  return true;
}

void TDevServerGrant::Say(const std::string& line) {
  std::fprintf(FTerminal, "kestrune run: %s\n", line.c_str());
  std::fflush(FTerminal);
}

}  // namespace kru
