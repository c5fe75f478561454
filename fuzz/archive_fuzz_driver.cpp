// Stand-alone driver for the fuzz targets when libFuzzer is not used: feeds
// every file named on the command line (or found in a named folder), the
// target's own seeds, and a fixed series of mutations of all of them.
// Deterministic, so a failure repeats. KRU_FUZZ_RUNS sets the number of mutations.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A target may define this to give seeds without a corpus folder.
__attribute__((weak)) void KruFuzzSeeds(std::vector<std::string>& seeds);

namespace {

void Feed(const std::string& input) {
  // A copy of exactly the input's size, so reading past it is caught by sanitizers.
  std::vector<std::uint8_t> copy(input.begin(), input.end());
  LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

void Mutate(std::string& s, std::mt19937& rng) {
  static const std::uint32_t kInteresting[] = {0,          1,          0x7F,       0x80,
                                               0xFF,       0x7FFF,     0xFFFF,     0x10000,
                                               0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0};
  const int steps = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < steps; ++i) {
    const std::size_t pos = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 7) {
      case 0:
        if (!s.empty()) s[pos] = static_cast<char>(s[pos] ^ (1 << (rng() % 8)));
        break;
      case 1:
        if (!s.empty()) s[pos] = static_cast<char>(rng());
        break;
      case 2:
        s.insert(pos, 1, static_cast<char>(rng()));
        break;
      case 3:
        if (!s.empty()) s.erase(pos, 1 + rng() % 16);
        break;
      case 4:
        s.resize(pos);  // truncate
        break;
      case 5: {
        const std::uint32_t v = kInteresting[rng() % std::size(kInteresting)];
        for (int b = 0; b < 4 && pos + b < s.size(); ++b)
          s[pos + b] = static_cast<char>(v >> (8 * b));
        break;
      }
      case 6:
        if (!s.empty() && s.size() < (1u << 20)) s.insert(pos, s.substr(pos, 1 + rng() % 64));
        break;
    }
  }
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  // --write-seeds DIR: store the target's own seeds as a starting corpus for libFuzzer.
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
    std::vector<std::string> own;
    if (KruFuzzSeeds) KruFuzzSeeds(own);
    std::filesystem::create_directories(argv[2]);
    for (std::size_t i = 0; i < own.size(); ++i) {
      std::ofstream(std::filesystem::path(argv[2]) / ("seed" + std::to_string(i)), std::ios::binary)
          << own[i];
    }
    std::printf("%zu seeds written\n", own.size());
    return 0;
  }
  std::vector<std::string> seeds{"", std::string(64, '\0'), std::string(64, '\xFF')};
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p = argv[i];
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec)) {
        if (e.is_regular_file()) seeds.push_back(ReadFile(e.path()));
      }
    } else if (std::filesystem::is_regular_file(p, ec)) {
      seeds.push_back(ReadFile(p));
    }
  }
  if (KruFuzzSeeds) KruFuzzSeeds(seeds);

  const char* env = std::getenv("KRU_FUZZ_RUNS");
  const long runs = env ? std::strtol(env, nullptr, 10) : 400;
  for (const std::string& seed : seeds) Feed(seed);
  std::mt19937 rng(20240611);
  for (long r = 0; r < runs; ++r) {
    std::string input = seeds[rng() % seeds.size()];
    Mutate(input, rng);
    Feed(input);
  }
  std::printf("%zu seeds and %ld mutations passed\n", seeds.size(), runs);
  return 0;
}
