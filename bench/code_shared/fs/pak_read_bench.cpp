// Reading every entry of a 64 MiB package (entries of 4 KiB to 1 MiB) through
// the file system, against reading the same bytes from loose files with
// open, pread and close.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/fs/pak.h"
#include "tools/pak/pak_writer.h"

namespace {

// Writes the same random files twice, once into a package and once loose on disk, then times
// reading them all back by each route. The data object is built on first use and shared by both
// cases, so they read the same bytes in the same order. Its constructor registers the package with
// the global file system, which the package case relies on to find entries by name; its destructor
// undoes this and deletes the folder. The names, loose paths and sizes are parallel lists: one
// index means one file.
struct BenchData {
  std::filesystem::path folder;
  std::vector<std::string> names;       // package names ("bench\f0000.bin")
  std::vector<std::string> loosePaths;  // the same files on disk
  std::vector<uint32_t> sizes;
  uint64_t totalBytes = 0;
  std::unique_ptr<CFsPak> package;

  BenchData() {
    // The process id keeps runs that overlap in time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("kst_bench_fs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "bench");
    std::mt19937 random(12345);
    // Both bounds are inclusive, so an entry can be exactly 1 MiB. The read buffers in both cases
    // have that size and must grow if this limit does.
    std::uniform_int_distribution<uint32_t> sizeOf(4 * 1024, 1024 * 1024);
    CKitPakWriter writer;
    std::vector<uint8_t> bytes;
    // Stops once the total reaches 64 MiB, so it overshoots by less than one entry. The reported
    // throughput uses the real total.
    for (int i = 0; totalBytes < 64ull * 1024 * 1024; ++i) {
      uint32_t size = sizeOf(random);
      bytes.resize(size);
      for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
      char name[32];
      std::snprintf(name, sizeof(name), "f%04d.bin", i);
      names.push_back(std::string("bench\\") + name);
      loosePaths.push_back((folder / "bench" / name).string());
      sizes.push_back(size);
      totalBytes += size;
      writer.AddFile(names.back(), bytes);
      KitWriteFile(loosePaths.back(), bytes);
    }
    std::string packagePath = (folder / "bench_win32.pak").string();
    KitWriteFile(packagePath, writer.Build());
    package = std::make_unique<CFsPak>(packagePath);
    // The file system gets a plain pointer while this object keeps ownership, so the package must
    // be removed there before it is destroyed.
    CFsFileSystem::Instance()->AddPackage(package.get(), false);
  }

  ~BenchData() {
    CFsFileSystem::Instance()->RemovePackage(package.get());
    package.reset();
    // With an error code, remove_all reports a failed deletion here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

BenchData& Data() {
  static BenchData data;
  return data;
}

void BM_OursReadAllEntries(benchmark::State& state) {
  BenchData& data = Data();
  std::vector<uint8_t> buffer(1024 * 1024);
  for (auto _ : state) {
    for (const std::string& name : data.names) {
      // Opening the entry is part of the measured work, as open and close are in the loose case.
      CFsFileInput input(name, 1);
      if (!input.Read(buffer.data(), input.GetSize())) state.SkipWithError("package read failed");
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.totalBytes));
}

void BM_BaseReadAllEntries(benchmark::State& state) {
  BenchData& data = Data();
  std::vector<uint8_t> buffer(1024 * 1024);
  for (auto _ : state) {
    for (size_t i = 0; i < data.loosePaths.size(); ++i) {
      int file = ::open(data.loosePaths[i].c_str(), O_RDONLY | O_CLOEXEC);
      // A failed open is turned into -1, which never equals an entry's size, so it is reported
      // just like a short read.
      ssize_t got = file < 0 ? -1 : ::pread(file, buffer.data(), data.sizes[i], 0);
      if (got != static_cast<ssize_t>(data.sizes[i])) state.SkipWithError("loose read failed");
      ::close(file);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.totalBytes));
}

// Wall-clock time is used because time spent waiting for the disk would not show up as CPU time.
BENCHMARK(BM_OursReadAllEntries)->Name("ours/read_all_entries_64MiB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaseReadAllEntries)->Name("base/read_all_entries_64MiB")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
