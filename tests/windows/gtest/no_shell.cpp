// The Windows test programs run under Wine, where the Linux tools the suites call (zip, unzip)
// are not: every command fails, and run_gtest_suites.sh leaves the tests that need one out.
#include "support/process.h"

namespace kru::test {

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

TRunResult Shell(const std::string& commandLine) {
  return {127, "no shell in the Windows test programs: " + commandLine};
}

}  // namespace kru::test
