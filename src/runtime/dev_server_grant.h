#pragma once
// Whether the development server of `kestrune run --url` may use the bridge. Any process can
// listen on a local port, so the grant holds only while every socket listening on the
// server's port for loopback connections belongs to the developer; a server on another
// computer cannot be checked and is granted only when the developer said to trust it.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kru {

class TDevServerGrant {
 public:
  // `url` is the --url address; `trustRemote` grants a server that is not on this computer.
  TDevServerGrant(const std::string& url, bool trustRemote, std::FILE* terminal);

  // The origin to grant; empty when nothing is to be granted at all (said on the terminal).
  const std::string& Origin() const { return FOrigin; }
  // Asked for each call of a page of that origin (and once at the start, when nothing need
  // listen yet). Says on the terminal why it refuses, once per reason; a server of another
  // user seen on the port refuses for the rest of the run.
  bool Holds(bool forCall = true);

 private:
  void Say(const std::string& line);

  std::FILE* FTerminal;
  std::string FOrigin;
  std::uint16_t FPort = 0;
  bool FCheckOwner = false;
  bool FStolen = false;
  bool FSaidNobody = false;
};

}  // namespace kru
