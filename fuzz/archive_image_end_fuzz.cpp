// The executable container: image end from ELF and PE headers that may lie.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/archive/exe_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const std::int64_t end = kru::TExeUtils::GetImageEndOfBytes({data, size});
    if (end < 0) std::abort();
  } catch (const kru::EExeError&) {
  }
  return 0;
}

void KruFuzzSeeds(std::vector<std::string>& seeds) {
  for (const char* path : {"/bin/true", "/proc/self/exe"}) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Headers are what matters; keep the section table at the end by taking
    // the beginning and the end of the file.
    if (bytes.size() > 16384) bytes = bytes.substr(0, 8192) + bytes.substr(bytes.size() - 8192);
    if (!bytes.empty()) seeds.push_back(bytes);
  }
  std::string pe(0x400, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  pe[60] = 0x40;
  pe.replace(0x40, 4, std::string("PE\0\0", 4));
  pe[0x46] = 2;     // two sections
  pe[0x54] = 0x10;  // optional header of 16 bytes
  seeds.push_back(pe);
}
