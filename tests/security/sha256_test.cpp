#include "shared/security/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kru {
namespace {

std::string Hex(const TSha256Digest& digest) {
  std::string out;
  char two[3];
  for (auto b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Published vectors: empty, one block, two blocks, a million bytes fed in uneven pieces.
TEST(Sha256, KnownDigests) {
  struct Row {
    std::string message;
    std::size_t piece;
    const char* digest;
  };
  const Row rows[] = {
      {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), 997,
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Row& row : rows) {
    TSha256 h;
    for (std::size_t at = 0; at < row.message.size(); at += row.piece)
      h.Update(row.message.substr(at, row.piece));
    EXPECT_EQ(Hex(h.Finish()), row.digest) << row.message.size() << " bytes";
  }
}

// RFC 4231: a short key, and a key longer than a block (hashed first); a keyed state
// copied before its message gives the same result as a fresh one.
TEST(Sha256, HmacKnownValuesAndCopies) {
  const THmacSha256 keyed("Jefe");
  THmacSha256 copy = keyed;
  copy.Update("what do ya want ");
  copy.Update("for nothing?");
  EXPECT_EQ(Hex(copy.Finish()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  copy = keyed;
  copy.Update("what do ya want for nothing?");
  EXPECT_EQ(Hex(copy.Finish()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

  THmacSha256 big(std::string(131, '\xaa'));
  big.Update("Test Using Larger Than Block-Size Key - Hash Key First");
  EXPECT_EQ(Hex(big.Finish()), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

}  // namespace
}  // namespace kru
