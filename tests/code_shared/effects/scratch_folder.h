/*
 * Lets effect tests put real files on disk and reach them by relative names. Construction moves
 * the process into an emptied folder, so WriteFile and WriteEffect land there only while an object
 * is alive; destruction undoes this in a fixed order.
 */
#pragma once
// A scratch working folder holding "effects\" for effect files; the file
// system and the working folder are put back afterwards.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code_shared/fs/file_system.h"
#include "tools/effect/effect_writer.h"
#include "tools/wav/wav_writer.h"

namespace effects_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    m_old = std::filesystem::current_path();
    m_folder = std::filesystem::temp_directory_path() / ("kst_effects_" + std::to_string(::getpid()));
    // Clears whatever an earlier process with the same id left behind.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder / "effects");
    std::filesystem::current_path(m_folder);
  }
  ~ScratchFolder() {
    // The file system goes first, then the process leaves the folder, and only then is the folder
    // deleted.
    CFsFileSystem::Instance()->DestroyInstance();
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
  }
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    // A failed ASSERT returns from this function only; the calling test runs on.
    ASSERT_TRUE(Kit::Wav::WriteFile(path, bytes));
  }
  static void WriteEffect(const std::string& name, const Smx::EffectDescription& effect) {
    WriteFile("effects/" + name, Kit::Effect::WriteEffect(effect));
  }

 private:
  std::filesystem::path m_old;
  std::filesystem::path m_folder;
};

}  // namespace effects_test
