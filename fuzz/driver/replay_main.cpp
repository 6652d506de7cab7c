// Replays fuzz inputs without libFuzzer, so that every build (g++ included)
// runs each fuzz target over its seeds as a plain test.
//   target                    run every built-in seed
//   target --corpus DIR       the same, then every input kept in DIR (what
//                             earlier fuzzing found; DIR may be missing)
//   target FILE...            run the given inputs
//   target --write-seeds DIR  write the seeds as files, for a libFuzzer corpus
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> KstFuzzSeeds();

namespace {

int RunOne(const std::vector<uint8_t>& input) {
  // Copy into an exact-size heap block so that an over-read shows under ASan.
  std::vector<uint8_t> exact(input.begin(), input.end());
  return LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
    std::filesystem::create_directories(argv[2]);
    int index = 0;
    for (const auto& seed : KstFuzzSeeds()) {
      std::ofstream out(std::filesystem::path(argv[2]) / ("seed" + std::to_string(index++)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    std::printf("%d seeds written to %s\n", index, argv[2]);
    return 0;
  }
  int runs = 0;
  const bool withCorpus = argc == 3 && std::string(argv[1]) == "--corpus";
  if (argc == 1 || withCorpus) {
    for (const auto& seed : KstFuzzSeeds()) {
      RunOne(seed);
      ++runs;
      // Every prefix and a few bit flips of each seed: cheap cover for the
      // truncation and corruption paths on every build.
      for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64) {
        RunOne(std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)));
        ++runs;
      }
      for (size_t at = 0; at < seed.size(); at += 1 + seed.size() / 32) {
        auto flipped = seed;
        flipped[at] ^= 0xFF;
        RunOne(flipped);
        ++runs;
      }
    }
    std::error_code error;
    if (withCorpus && std::filesystem::is_directory(argv[2], error)) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        RunOne(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        ++runs;
      }
    }
  } else {
    for (int i = 1; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[i]);
        return 2;
      }
      RunOne(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
      ++runs;
    }
  }
  std::printf("%d inputs replayed\n", runs);
  return 0;
}
