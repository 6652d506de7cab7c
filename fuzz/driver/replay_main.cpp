// Replays fuzz inputs without libFuzzer, so that every build (g++ included)
// runs each fuzz target over its seeds as a plain test.
//   target                    run every built-in seed
//   target --corpus DIR       the same, then every input kept in DIR (what
//                             earlier fuzzing found; DIR may be missing)
//   target FILE...            run the given inputs
//   target --write-seeds DIR  write the seeds as files, for a libFuzzer corpus
// Before any of these, --timeout SECONDS fails the replay on the first input
// that takes longer (as libFuzzer's -timeout does): an input that stalls the
// reader is a fault like a crash, and is named. The time is the process's
// processor time, so that a busy machine running many tests at once does not
// make a sound input look stalled.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> KstFuzzSeeds();

namespace {

// What runs now, for the time-out's message (written there without allocating).
char g_current[512] = "";
size_t g_currentLength = 0;
unsigned g_timeout = 0;

void OnTimeUp(int) {
  static const char kPrefix[] = "replay: this input ran longer than the time limit: ";
  ssize_t ignored = write(STDERR_FILENO, kPrefix, sizeof(kPrefix) - 1);
  ignored = write(STDERR_FILENO, g_current, g_currentLength);
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
  _exit(70);
}

void SetCurrent(const std::string& what) {
  g_currentLength = what.size() < sizeof(g_current) ? what.size() : sizeof(g_current) - 1;
  std::memcpy(g_current, what.data(), g_currentLength);
}

int RunOne(const std::vector<uint8_t>& input, const std::string& what) {
  // Copy into an exact-size heap block so that an over-read shows under ASan.
  std::vector<uint8_t> exact(input.begin(), input.end());
  SetCurrent(what);
  // Each input gets the whole limit; the timer counts processor time.
  itimerval limit{};
  limit.it_value.tv_sec = static_cast<time_t>(g_timeout);
  if (g_timeout != 0) setitimer(ITIMER_PROF, &limit, nullptr);
  const int result = LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
  const itimerval off{};
  if (g_timeout != 0) setitimer(ITIMER_PROF, &off, nullptr);
  return result;
}

std::vector<uint8_t> ReadInput(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc >= 3 && std::string(argv[1]) == "--timeout") {
    char* end = nullptr;
    const unsigned long seconds = std::strtoul(argv[2], &end, 10);
    if (end == argv[2] || *end != 0 || seconds == 0 || seconds > 86400) {
      std::fprintf(stderr, "--timeout takes a whole number of seconds, not \"%s\"\n", argv[2]);
      return 2;
    }
    g_timeout = static_cast<unsigned>(seconds);
    signal(SIGPROF, &OnTimeUp);
    first = 3;
  }
  const int count = argc - first;
  char** args = argv + first;
  if (count == 2 && std::string(args[0]) == "--write-seeds") {
    std::filesystem::create_directories(args[1]);
    int index = 0;
    for (const auto& seed : KstFuzzSeeds()) {
      std::ofstream out(std::filesystem::path(args[1]) / ("seed" + std::to_string(index++)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    std::printf("%d seeds written to %s\n", index, args[1]);
    return 0;
  }
  int runs = 0;
  const bool withCorpus = count == 2 && std::string(args[0]) == "--corpus";
  if (count == 0 || withCorpus) {
    int index = 0;
    for (const auto& seed : KstFuzzSeeds()) {
      const std::string name = "seed " + std::to_string(index++);
      RunOne(seed, name);
      ++runs;
      // Every prefix and a few bit flips of each seed: cheap cover for the
      // truncation and corruption paths on every build.
      for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64) {
        RunOne(std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)),
               name + " cut to " + std::to_string(cut) + " bytes");
        ++runs;
      }
      for (size_t at = 0; at < seed.size(); at += 1 + seed.size() / 32) {
        auto flipped = seed;
        flipped[at] ^= 0xFF;
        RunOne(flipped, name + " with byte " + std::to_string(at) + " flipped");
        ++runs;
      }
    }
    std::error_code error;
    if (withCorpus && std::filesystem::is_directory(args[1], error)) {
      for (const auto& entry : std::filesystem::directory_iterator(args[1])) {
        if (!entry.is_regular_file()) continue;
        RunOne(ReadInput(entry.path()), entry.path().string());
        ++runs;
      }
    }
  } else {
    for (int i = 0; i < count; ++i) {
      std::error_code error;
      if (!std::filesystem::is_regular_file(args[i], error)) {
        std::fprintf(stderr, "cannot open %s\n", args[i]);
        return 2;
      }
      RunOne(ReadInput(args[i]), args[i]);
      ++runs;
    }
  }
  std::printf("%d inputs replayed\n", runs);
  return 0;
}
