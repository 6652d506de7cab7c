/*
 * Checks the input system by feeding it made-up device states and reading the numbered values it
 * publishes. A test changes CDinputInjectedSource, calls Step to move the timer and run one
 * Update, then reads the result through GetValue. Keys and buttons are counters: they rise while
 * held, read -1 for one update after the release and then 0. Other tests cover double clicks, the
 * wheel, the cursor, lost devices and activation. The system is a single shared instance, so it
 * has to be destroyed before another test creates its own.
 */
#include "code_shared/input/direct_x_main.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "code_shared/base/timer.h"
#include "platform/dinput/dik_codes.h"
#include "platform/dinput/injected_source.h"
#include "platform/win32/cursor.h"

namespace {

// Both readings stay 0, so real time adds nothing and Step alone moves the timer.
class StillCounter : public CBaseTimerCounter {
 public:
  uint64_t GetCounter() const override { return 0; }
  uint64_t GetFrequency() const override { return 0; }
};

// The input system over an injected device state, a hand-set frame timer and
// no window (client coordinates are then screen coordinates).
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source has to be in place before the input system is created, because the keyboard is
    // acquired during creation.
    DinputSetStateSource(&m_source);
    m_timer = std::make_unique<CBaseTimer>(m_counter);
    m_input = new CCntrlDirectXMain(nullptr, nullptr, 800, 600,
                                    CCntrlDirectXMain::kFlagMouse | CCntrlDirectXMain::kFlagKeyboard, m_timer.get());
    // The mouse is acquired by activation or, as here, by the first update
    // that finds it unacquired.
    m_input->Update();
    ASSERT_EQ(m_source.GetAcquireCalls(DinputDeviceKind::kMouse), 1);
  }
  void TearDown() override {
    // The input system goes first because it was given plain pointers to the timer and reads from
    // the source. The check for null covers a test that has already destroyed it.
    if (CCntrlMain::GetInstance() != nullptr) CCntrlMain::GetInstance()->DestroyInstance();
    m_timer.reset();
    DinputSetStateSource(nullptr);
  }
  int32_t Value(int32_t code) const { return CCntrlMain::GetInstance()->GetValue(code); }
  void Step(float seconds = 0.0f) {
    // Time moves before the update, so a press seen in this update is stamped with the new time.
    m_timer->m_totalTime += seconds;
    m_input->Update();
  }

  CDinputInjectedSource m_source;
  StillCounter m_counter;
  std::unique_ptr<CBaseTimer> m_timer;
  // Not owned here: DestroyInstance frees it.
  CCntrlDirectXMain* m_input = nullptr;
};

TEST_F(InputTest, KeyCountersCountHeldUpdatesThenMarkTheRelease) {
  EXPECT_EQ(CCntrlMain::GetInstance(), m_input);
  EXPECT_EQ(m_input->GetKeyboardAcquireCount(), 1) << "acquired at creation";
  m_source.SetKey(DIK_SPACE, true);
  const int32_t expected[] = {1, 2, 3, -1, 0};
  for (int32_t i = 0; i < 5; ++i) {
    // The key is down for updates 0 to 2 and let go before update 3, which has to read -1 rather
    // than 4 or 0.
    if (i == 3) m_source.SetKey(DIK_SPACE, false);
    Step();
    EXPECT_EQ(Value(50), expected[i]) << "update " << i;
  }
}

TEST_F(InputTest, APressInTheUpdateAfterAReleaseCountsFromOne) {
  // Released in one update, down again in the next: the key and the button
  // read -1, then 1 (down), never 0 (up) while held.
  const struct {
    bool down;
    int32_t expected;
  } steps[] = {{true, 1}, {true, 2}, {false, -1}, {true, 1}, {false, -1},
               {true, 1}, {true, 2}, {false, -1}, {false, 0}};
  for (const auto& step : steps) {
    m_source.SetKey(DIK_RETURN, step.down);
    m_source.SetMouseButton(1, step.down);
    Step(0.1f);
    EXPECT_EQ(Value(56), step.expected);
    EXPECT_EQ(Value(103), step.expected);
  }
}

TEST_F(InputTest, ATapOrClickBetweenTwoUpdatesCountsOnce) {
  // Pressed and released between two reads: the key state never shows it,
  // the keyboard's buffer does.
  m_source.AddKeyChange(DIK_A, true);
  // These changes go to the buffer alone and leave the key state up. The press has to be shown for
  // one full update before the release appears in the next.
  m_source.AddKeyChange(DIK_A, false);
  const int32_t expected[] = {1, -1, 0};
  for (int32_t i = 0; i < 3; ++i) {
    Step();
    EXPECT_EQ(Value(10), expected[i]) << "update " << i;
  }
  // A click as short: the button reads down once, and a second one within
  // the double-click time completes a double click.
  m_source.AddMouseButtonChange(0, true);
  m_source.AddMouseButtonChange(0, false);
  Step(0.1f);
  EXPECT_EQ(Value(102), 1);
  Step(0.05f);
  EXPECT_EQ(Value(102), -1);
  m_source.AddMouseButtonChange(0, true);
  m_source.AddMouseButtonChange(0, false);
  // The second click comes 0.05 + 0.1 = 0.15 seconds after the first, close enough for a double
  // click.
  Step(0.1f);
  EXPECT_EQ(Value(102), 1);
  EXPECT_EQ(Value(108), 1) << "double click";
  // A key held through the update is counted from its state alone.
  m_source.SetKey(DIK_B, true);
  // The buffer repeats a press the state already shows. Counting both would give 3 after two
  // updates instead of 2.
  m_source.AddKeyChange(DIK_B, true);
  Step();
  Step();
  EXPECT_EQ(Value(11), 2);
}

TEST_F(InputTest, TheKeyTablePutsZBeforeYAndReadsThePlusKeyTwice) {
  const struct {
    uint8_t dik;
    std::set<int32_t> codes;
  } cases[] = {
      {DIK_0, {0}},
      {DIK_9, {9}},
      {DIK_A, {10}},
      {DIK_X, {33}},
      {DIK_Z, {34}},
      {DIK_Y, {35}},
      {DIK_F11, {46}},
      {DIK_ESCAPE, {48}},
      {DIK_RSHIFT, {76}},
      {DIK_LSHIFT, {77}},
      {DIK_ADD, {64, 94}},
      {DIK_NUMPAD9, {93}},
      {DIK_NUMPADCOMMA, {100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dik);
    m_source.SetKey(c.dik, true);
    Step();
    for (int32_t code = 0; code < CCntrlMain::kKeyCount; ++code) {
      // Reads the whole key range, so a key that sets a wrong code as well as its own is caught
      // too.
      EXPECT_EQ(Value(code), c.codes.count(code) != 0 ? 1 : 0) << "code " << code;
    }
    m_source.SetKey(c.dik, false);
    // Two updates are needed, one for the -1 of the release and one for 0, before the next key can
    // start from a clean table.
    Step();
    Step();
  }
  for (uint8_t dik : CCntrlDirectXMain::kKeyTable) EXPECT_NE(DinputSdlScancodeOfDik(dik), 0) << int(dik);
}

TEST_F(InputTest, ADoubleClickNeedsTheSecondPressWithinTheDoubleClickTime) {
  // The second press comes gap seconds after the release and gap + 0.05 after the first press.
  // With 0.25 it completes a double click, with 0.35 it does not.
  for (const float gap : {0.25f, 0.35f}) {
    SCOPED_TRACE(gap);
    m_source.SetMouseButton(0, true);
    Step(1.0f);
    EXPECT_EQ(Value(102), 1);
    m_source.SetMouseButton(0, false);
    Step(0.05f);
    EXPECT_EQ(Value(102), -1);
    m_source.SetMouseButton(0, true);
    Step(gap);
    EXPECT_EQ(Value(108), gap < 0.3f ? 1 : 0);
    Step(0.05f);
    EXPECT_EQ(Value(108), 0) << "set for one update only";
    m_source.SetMouseButton(0, false);
    Step(0.05f);
    // The long pause keeps the last press of this round from pairing with the first press of the
    // next.
    Step(1.0f);
  }
}

TEST_F(InputTest, WheelNotchesTruncateAndStreaksCountPerDirection) {
  const struct {
    int32_t raw;
    int32_t notches;
    int32_t toward;
    int32_t away;
  } steps[] = {{-240, -2, 1, 0}, {-119, 0, 0, 0}, {-130, -1, 1, 0}, {-120, -1, 2, 0}, {360, 3, 0, 1}, {0, 0, 0, 0}};
  // A notch is 120 units and the rest is thrown away: -119 gives 0, and the -130 after it gives
  // -1, where a carried rest would make -249 and so -2. An update without a full notch ends the
  // streak, so -130 counts 1 again and -120 then counts 2. Turning the other way clears the first
  // count.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.raw);
    m_source.AddMouseMotion(0, 0, step.raw);
    Step();
    EXPECT_EQ(Value(114), step.notches);
    EXPECT_EQ(Value(115), step.toward);
    EXPECT_EQ(Value(116), step.away);
  }
}

TEST_F(InputTest, MovementIsScaledAndTruncatedAndButtonsSixAndSevenStaySilent) {
  m_input->SetMouseSensitivity(1.5f);
  m_source.AddMouseMotion(3, -3, 0);
  m_source.SetMouseButton(5, true);
  m_source.SetMouseButton(6, true);
  m_source.SetMouseButton(7, true);
  Step();
  // 3 * 1.5 is 4.5 and becomes 4; -4.5 becomes -4, where rounding down would give -5.
  EXPECT_EQ(Value(119), 4);
  EXPECT_EQ(Value(120), -4);
  EXPECT_EQ(Value(107), 1);
  EXPECT_EQ(Value(101), 0);
  for (int32_t code = 121; code < CCntrlMain::kValueCount; ++code) EXPECT_EQ(Value(code), 0);
}

TEST_F(InputTest, TheCursorOnTheClientEdgeCountsAsInside) {
  m_input->SetCursorOffset(5, -5);
  const struct {
    int32_t x;
    int32_t y;
    bool inside;
  } cases[] = {{795, 5, true}, {796, 5, false}, {-5, 605, true}, {-6, 5, false}, {0, 606, false}, {100, 4, false}};
  // The offset is added before the test, and both edges belong to the client area: 795 + 5 = 800
  // is inside and 801 is not, -5 + 5 = 0 is inside and -1 is not. The same holds for y, with 605 -
  // 5 = 600 as the last row.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    SetCursorPos(c.x, c.y);
    Step();
    EXPECT_EQ(Value(117), c.x + 5);
    EXPECT_EQ(Value(118), c.y - 5);
    EXPECT_EQ(m_input->IsCursorInside(), c.inside);
  }
  // Screen coordinates: as they are, and always inside.
  m_input->SetScreenCoordinates(true);
  SetCursorPos(5000, -20);
  Step();
  // The offset of 5 and -5 is still set, but screen coordinates leave it out.
  EXPECT_EQ(Value(117), 5000);
  EXPECT_EQ(Value(118), -20);
  EXPECT_TRUE(m_input->IsCursorInside());
}

TEST_F(InputTest, LostInputIsAcquiredAgainWithABoundedNumberOfTries) {
  // A keyboard that keeps reporting lost input: each update tries a few
  // times, zeroes the counters and carries on.
  m_source.SetKey(DIK_A, true);
  Step();
  ASSERT_EQ(Value(10), 1);
  const int32_t before = m_source.GetAcquireCalls(DinputDeviceKind::kKeyboard);
  m_source.QueueReadResult(DinputDeviceKind::kKeyboard, DIERR_INPUTLOST);
  // Ten failures are enough for both updates checked below, so neither of them succeeds because
  // the queue ran dry.
  for (int i = 0; i < 10; ++i) m_source.QueueAcquireResult(DinputDeviceKind::kKeyboard, DIERR_INPUTLOST);
  Step();
  EXPECT_EQ(m_source.GetAcquireCalls(DinputDeviceKind::kKeyboard) - before, CCntrlDirectXMain::kAcquireAttempts);
  EXPECT_EQ(m_input->GetKeyboardAcquireCount(), 0);
  Step();
  EXPECT_EQ(Value(10), 0);
  EXPECT_EQ(m_source.GetAcquireCalls(DinputDeviceKind::kKeyboard) - before, 2 * CCntrlDirectXMain::kAcquireAttempts);
  // Once acquiring works again the keys count from the next update.
  for (int i = 0; i < 10 && m_input->GetKeyboardAcquireCount() <= 0; ++i) Step();
  ASSERT_EQ(m_input->GetKeyboardAcquireCount(), 1);
  // The update that gets the keyboard back still reads 0, although the key has been held
  // throughout; counting starts one update later.
  EXPECT_EQ(Value(10), 0);
  Step();
  EXPECT_EQ(Value(10), 1);

  // The mouse likewise gives up after a few tries within one update.
  const int32_t mouseBefore = m_source.GetAcquireCalls(DinputDeviceKind::kMouse);
  m_source.QueueReadResult(DinputDeviceKind::kMouse, DIERR_INPUTLOST);
  for (int i = 0; i < 10; ++i) m_source.QueueAcquireResult(DinputDeviceKind::kMouse, DIERR_INPUTLOST);
  // This motion is waiting when the read fails, so a nonzero value would show that data from a
  // failed read was used.
  m_source.AddMouseMotion(7, 0, 0);
  Step();
  EXPECT_EQ(Value(119), 0) << "the failed read counts as no motion";
  EXPECT_LE(m_source.GetAcquireCalls(DinputDeviceKind::kMouse) - mouseBefore, CCntrlDirectXMain::kAcquireAttempts);
}

TEST_F(InputTest, ActivationBalancesTheKeyboardAndSetsTheCursorInsideFlag) {
  m_input->SetActive(false);
  EXPECT_EQ(m_input->GetKeyboardAcquireCount(), 0);
  // The flag follows SetActive directly, with no update in between.
  EXPECT_FALSE(m_input->IsCursorInside());
  m_input->SetActive(true);
  EXPECT_EQ(m_input->GetKeyboardAcquireCount(), 1);
  EXPECT_TRUE(m_input->IsCursorInside());
  // Shows that the keyboard is really read again after the switch, not just counted as acquired.
  m_source.SetKey(DIK_Q, true);
  Step();
  EXPECT_EQ(Value(26), 1);
}

TEST(InputSystem, CreateReturnsTheExistingSystem) {
  CDinputInjectedSource source;
  DinputSetStateSource(&source);
  CCntrlMain* first = CreateInputSystem(nullptr, nullptr, 10, 10, 3);
  EXPECT_EQ(CreateInputSystem(nullptr, nullptr, 20, 20, 3), first);
  // -1 lies before the first code, so it has to be answered with 0 and not used as an index.
  EXPECT_EQ(first->GetValue(-1), 0);
  EXPECT_EQ(first->GetValue(217), 0);
  EXPECT_EQ(first->GetExtraPrimaryButtonFlag(), 0);
  first->DestroyInstance();
  EXPECT_EQ(CCntrlMain::GetInstance(), nullptr);
  // The source is a local variable, so it is unhooked before it goes out of scope, and after the
  // system that reads from it is gone.
  DinputSetStateSource(nullptr);
}

}  // namespace
