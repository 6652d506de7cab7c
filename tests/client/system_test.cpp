#include "client/system.h"

#include <gtest/gtest.h>

#include "code_shared/input/direct_x_main.h"
#include "code_shared/input/main.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/main_nx.h"
#include "platform/dinput/dik_codes.h"

namespace system_test {

// Input whose key counters the test sets.
class KeyInput final : public CCntrlMain {
 public:
  void Update() override {}
  void SetMouseSensitivity(float) override {}
  void SetClientSize(int32_t, int32_t) override {}
  void SetCursorOffset(int32_t, int32_t) override {}
  void SetScreenCoordinates(bool) override {}
  bool IsCursorInside() const override { return true; }
  void SetDoubleClickTime(float) override {}
  void SetStoredValue(int32_t) override {}
  void SetKey(uint8_t dikCode, int32_t counter) {
    for (int32_t i = 0; i < kKeyCount; ++i) {
      if (CCntrlDirectXMain::kKeyTable[i] == dikCode) m_values[i] = counter;
    }
  }
};

}  // namespace system_test

TEST(ClientSystem, EscapeEndsTheGameInTheFrameItGoesDownOnly) {
  Client::CSystem system("bin_win32\\", "user\\", nullptr, nullptr);
  ASSERT_NE(CPskMain::Instance, nullptr);
  EXPECT_TRUE(CPskMain::Instance->IsStarted());
  auto* backend = dynamic_cast<CPskMainNX*>(CPskMain::Instance);
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->GetScene().getGravity().y, -92.0f);
  EXPECT_TRUE(system.Update(0.02f));  // no input system
  auto* input = new system_test::KeyInput();
  struct Case {
    int32_t counter;
    bool running;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{-1, true}}) {
    SCOPED_TRACE(c.counter);
    input->SetKey(DIK_ESCAPE, c.counter);
    EXPECT_EQ(system.Update(0.02f), c.running);
  }
  input->SetKey(DIK_ESCAPE, 0);
  input->SetKey(DIK_SPACE, 1);
  EXPECT_TRUE(system.Update(0.02f));
  input->DestroyInstance();
  CPskMain::Instance->Release();
}

TEST(ClientSystem, OptionsStartAtTheirDefaultsAndMarkOnlyRealChanges) {
  Client::CSystem::CGameOptions options;
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    EXPECT_EQ(options.GetOptionValue(i), kGameOptionDefaults[i]);
  }
  options.SetOptionValue(4, 95);
  EXPECT_FALSE(options.IsChanged(4));
  options.SetOptionValue(4, 30);
  EXPECT_TRUE(options.IsChanged(4));
  options.ApplyOptions();
  EXPECT_FALSE(options.IsChanged(4));
  EXPECT_EQ(options.GetOptionValue(4), 30);
}
