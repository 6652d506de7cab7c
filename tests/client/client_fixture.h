#pragma once
// A fresh user folder and settings, the interface's files in a fresh working
// folder (made by the kit), the intro switched off in the settings, and the
// recording display open at 1280 x 720.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "client/registry_key.h"
#include "tests/client/interface_fixture.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/platform/win32/scoped_user_folders.h"

namespace client_test {

class ClientWorld : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(1280, 720)));
    m_root = m_users.Root() / "game";
    ui_fixture::WriteInterface(m_root, Files());
    m_working = std::make_unique<ui_fixture::ScopedWorkingFolder>(m_root);
    std::filesystem::create_directories(UserFolder());
    RegistryKey key;
    key.Open("Kestrano\\gamesettings");
    key.WriteDword("disable_intro", IntroDisabled() ? 1 : 0);
  }
  void TearDown() override {
    m_working.reset();
    RecorderDisplay::TearDown();
  }
  virtual ui_fixture::Options Files() const { return {}; }
  virtual bool IntroDisabled() const { return true; }

  std::string UserFolder() const { return (m_users.Root() / "user").string() + "/"; }
  // The primitives drawn since the log was last cleared.
  static uint32_t DrawnPrimitives() {
    uint32_t total = 0;
    for (const std::string& entry : Device()->LogEntries("DrawIndexedPrimitive")) {
      unsigned type = 0, vertices = 0, start = 0, primitives = 0;
      int base = 0;
      unsigned minimum = 0;
      if (std::sscanf(entry.c_str(), "DrawIndexedPrimitive(%u, %d, %u, %u, %u, %u)", &type, &base, &minimum, &vertices,
                      &start, &primitives) == 6)
        total += primitives;
    }
    return total;
  }

  ScopedUserFolders m_users;
  std::filesystem::path m_root;
  std::unique_ptr<ui_fixture::ScopedWorkingFolder> m_working;
};

}  // namespace client_test
