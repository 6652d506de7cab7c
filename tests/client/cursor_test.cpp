/*
 * Checks how the client's cursor turns shape indices into cursor ids, when it reports a change,
 * and what it passes on to the input system's cursor. Each test drives a cursor built on a null
 * argument. The last one adds a scripted input system and a recorder of the calls.
 */
#include "client/cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "code_shared/input/main.h"
#include "code_shared/input/system_cursor.h"
#include "tests/code_shared/input/scripted_input.h"

namespace {

TEST(ClientCursor, ShapesMapToTheirCursorIds) {
  const int32_t expected[31] = {104, 109, 110, 102, 107, 105, 108, 103, 106, 115, 123, 116, 117, 125, 124, 118,
                                119, 126, 120, 121, 122, 120, 120, 127, 112, 113, 111, 114, 130, 129, 128};
  Client::CCursor cursor(nullptr);
  EXPECT_EQ(cursor.GetCursorId(), 104);
  EXPECT_FALSE(cursor.TakeChanged());
  for (int32_t shape = 0; shape < 31; ++shape) {
    cursor.ApplyShape(shape);
    EXPECT_EQ(cursor.GetCursorId(), expected[shape]) << "shape " << shape;
  }
}

TEST(ClientCursor, TheChangedMarkFollowsTheIdNotTheShape) {
  Client::CCursor cursor(nullptr);
  cursor.SetShape(18);
  // Shape 18 moves the id from the starting 104 to 120, which sets the mark.
  EXPECT_TRUE(cursor.TakeChanged());
  EXPECT_FALSE(cursor.TakeChanged()) << "reading clears the mark";
  // 18, 21 and 22 show the same cursor.
  cursor.SetShape(21);
  cursor.SetShape(22);
  EXPECT_FALSE(cursor.TakeChanged());
  // Away and back within a frame: marked, same id.
  cursor.SetShape(1);
  cursor.SetShape(18);
  EXPECT_TRUE(cursor.TakeChanged());
  EXPECT_EQ(cursor.GetCursorId(), 120);
  // Indices outside the table change nothing.
  cursor.ApplyShape(31);
  cursor.ApplyShape(-1);
  EXPECT_FALSE(cursor.TakeChanged());
  EXPECT_EQ(cursor.GetCursorId(), 120);
}

class RecordingSystemCursor : public CCntrlSystemCursor {
 public:
  void ShowSystemCursor(bool visible) override { m_calls.push_back(visible ? "show" : "hide"); }
  void FreezeSystemCursor(bool frozen) override { m_calls.push_back(frozen ? "freeze" : "free"); }
  std::vector<std::string> m_calls;
};

TEST(ClientCursor, FrozenAndHiddenGoToTheInputSystemsCursorOnChangeOnly) {
  Client::CCursor cursor(nullptr);
  cursor.SetHidden(true);  // no input system yet: nothing to call
  auto* input = new input_test::CScriptedInput();
  RecordingSystemCursor system;
  cursor.SetFrozen(true);  // no system cursor yet
  input->SetSystemCursor(&system);
  // The cursor remembered frozen and hidden from the calls made before there was anyone to tell.
  // Repeating true is therefore no change, and the log starts with "free" and "show", without
  // "freeze" or "hide".
  cursor.SetFrozen(true);
  cursor.SetFrozen(false);
  cursor.SetHidden(true);
  cursor.SetHidden(false);
  cursor.SetHidden(false);
  EXPECT_EQ(system.m_calls, (std::vector<std::string>{"free", "show"}));
  // Ends the input system while the recorder it points to, a local object, is still alive.
  input->DestroyInstance();
}

}  // namespace
