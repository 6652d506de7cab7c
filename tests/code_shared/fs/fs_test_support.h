#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "code_shared/fs/file_system.h"
#include "tools/pak/pak_writer.h"

namespace fs_test {

inline std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Deterministic content that differs per seed, so mixed-up entries show.
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

inline std::vector<uint8_t> ReadDiskFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
  }
  return bytes;
}

inline void WriteDiskFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  ASSERT_TRUE(KitWriteFile(path, bytes)) << path;
}

inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Report {
  int32_t code;
  int32_t severity;
  std::string name;
};

// A fresh folder as the working directory and a fresh file system whose
// error callback records every report. Fatal reports still end the process,
// so tests of those run as death tests.
class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldDirectory = std::filesystem::current_path();
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    m_folder = std::filesystem::temp_directory_path() / ("kst_fs_" + std::to_string(::getpid()) + "_" + test);
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    std::filesystem::current_path(m_folder);
    CFsFileSystem::Instance()->SetErrorCallback(this, &FsTest::Record);
  }

  void TearDown() override {
    CFsFileSystem::Instance()->DestroyInstance();
    std::filesystem::current_path(m_oldDirectory);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  static void Record(void* owner, int32_t code, int32_t severity, const char* name) {
    static_cast<FsTest*>(owner)->m_reports.push_back({code, severity, name});
  }

  // Writes the package to a file in the test folder and returns its name.
  std::string WritePackage(const CKitPakWriter& writer, const std::string& name) {
    WriteDiskFile(name, writer.Build());
    return name;
  }

  std::filesystem::path m_folder;
  std::filesystem::path m_oldDirectory;
  std::vector<Report> m_reports;
};

// Death tests: a callback that names what was reported, so the expected code
// can be matched on standard error.
inline void PrintReport(void*, int32_t code, int32_t severity, const char* name) {
  std::fprintf(stderr, "reported code %d severity %d name [%s]\n", code, severity, name);
}

}  // namespace fs_test
