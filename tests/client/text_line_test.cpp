/*
 * Feeds key and character events to the text line and checks its text, cursor and insert mode, as
 * well as the reports it sends to its target. The recording target turns each report into a short
 * string in one log, so tests can check the order and number of reports. Prepare reaches each
 * starting state through the same events and then empties the log, leaving only what the tested
 * event causes. The target also carries what the line obeys: the restart request, the accepted
 * character classes and the maximum length.
 */
#include "client/text_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/text_target.h"
#include "platform/win32/messages.h"

namespace {

// Keeps the three kinds of report in a single log, in order of arrival, with entries such as "text
// ac", "cursor 1 ins" and "key 0".
class RecordingTarget : public CCntrlTextTarget {
 public:
  void OnTextChanged(const std::u16string& text) override { m_log.push_back("text " + Narrow(text)); }
  void OnCursorChanged(int32_t cursor, bool insertMode) override {
    m_log.push_back("cursor " + std::to_string(cursor) + (insertMode ? " ins" : " ovr"));
  }
  void OnKey(int32_t key) override { m_log.push_back("key " + std::to_string(key)); }

  // Anything outside ASCII becomes a question mark, so two different such characters look the same
  // in the log. The texts logged in these tests are plain ASCII.
  static std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }

  std::vector<std::string> m_log;
};

// A line holding `text` with the cursor at `cursor`.
void Prepare(CCntrlTextLine& line, RecordingTarget& target, const std::u16string& text, int32_t cursor,
             bool insertMode) {
  // The target must be set first, because a line without one ignores its events.
  line.SetTarget(&target);
  target.m_restartRequest = true;
  // All six class bits, 0x01 to 0x20, so any character that belongs to some class can be typed.
  target.m_characterClasses = 0x3F;
  target.m_maximumLength = 100;
  line.OnKeyDown(0);  // takes the restart
  for (char16_t c : text) line.OnChar(c);
  // Typing leaves the cursor at the end, so it returns to 0 and is then stepped right to the
  // wanted place.
  line.OnKeyDown(VK_HOME);
  for (int32_t i = 0; i < cursor; ++i) line.OnKeyDown(VK_RIGHT);
  // Insert toggles the mode, and a restart always leaves the line inserting. It is pressed last so
  // that the text itself is typed in insert mode.
  if (!insertMode) line.OnKeyDown(VK_INSERT);
  target.m_log.clear();
}

// Backspace and Delete report the cursor before the text, even where Delete leaves the cursor in
// place. A key that changes nothing reports nothing. Return, Tab, Escape, Up and Down are passed
// on as keys 0 to 4 without touching the text, and a letter's key press does nothing, since
// letters arrive through OnChar.
TEST(TextLine, EditingKeysFollowTheirTable) {
  const struct {
    const char16_t* text;
    int32_t cursor;
    bool insertMode;
    uint32_t key;
    const char16_t* textAfter;
    int32_t cursorAfter;
    std::vector<std::string> log;
  } cases[] = {
      {u"abc", 2, true, VK_BACK, u"ac", 1, {"cursor 1 ins", "text ac"}},
      {u"abc", 0, true, VK_BACK, u"abc", 0, {}},
      {u"abc", 1, true, VK_DELETE, u"ac", 1, {"cursor 1 ins", "text ac"}},
      {u"abc", 3, true, VK_DELETE, u"abc", 3, {}},
      {u"abc", 1, true, VK_LEFT, u"abc", 0, {"cursor 0 ins"}},
      {u"abc", 0, true, VK_LEFT, u"abc", 0, {}},
      {u"abc", 2, false, VK_RIGHT, u"abc", 3, {"cursor 3 ovr"}},
      {u"abc", 3, true, VK_RIGHT, u"abc", 3, {}},
      {u"abc", 2, true, VK_HOME, u"abc", 0, {"cursor 0 ins"}},
      {u"abc", 0, true, VK_HOME, u"abc", 0, {}},
      {u"abc", 1, true, VK_END, u"abc", 3, {"cursor 3 ins"}},
      {u"abc", 3, true, VK_END, u"abc", 3, {}},
      {u"abc", 1, true, VK_INSERT, u"abc", 1, {"cursor 1 ovr"}},
      {u"abc", 1, false, VK_INSERT, u"abc", 1, {"cursor 1 ins"}},
      {u"abc", 1, true, VK_RETURN, u"abc", 1, {"key 0"}},
      {u"abc", 1, true, VK_TAB, u"abc", 1, {"key 1"}},
      {u"abc", 1, true, VK_ESCAPE, u"abc", 1, {"key 2"}},
      {u"abc", 1, true, VK_UP, u"abc", 1, {"key 3"}},
      {u"abc", 1, true, VK_DOWN, u"abc", 1, {"key 4"}},
      {u"abc", 1, true, 'A', u"abc", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " at " << c.cursor);
    CCntrlTextLine line;
    RecordingTarget target;
    Prepare(line, target, c.text, c.cursor, c.insertMode);
    line.OnKeyDown(c.key);
    EXPECT_EQ(line.GetText(), c.textAfter);
    EXPECT_EQ(line.GetCursor(), c.cursorAfter);
    EXPECT_EQ(target.m_log, c.log);
  }
}

TEST(TextLine, TheFieldHoldsTheEditedTextWhenEnterComesAfterABackspace) {
  // The field learns the text only from the reports, so at Enter the last
  // text it was given must be the line's own.
  CCntrlTextLine line;
  RecordingTarget target;
  // Backspace at the end turns "abc" into "ab", and that text must be reported before Return is
  // passed on as key 0.
  Prepare(line, target, u"abc", 3, true);
  line.OnKeyDown(VK_BACK);
  line.OnKeyDown(VK_RETURN);
  // Stays empty if no text was reported at all, and the comparison below then fails.
  std::string lastText;
  for (const std::string& entry : target.m_log) {
    if (entry.rfind("text ", 0) == 0) lastText = entry;
  }
  EXPECT_EQ(lastText, "text " + RecordingTarget::Narrow(line.GetText()));
  EXPECT_EQ(target.m_log.back(), "key 0");
}

TEST(TextLine, TypingInsertsOrOverwritesWithinTheMaximumLength) {
  const struct {
    const char16_t* text;
    int32_t cursor;
    bool insertMode;
    int32_t maximum;
    const char16_t* textAfter;
    int32_t cursorAfter;
  } cases[] = {
      {u"ab", 1, true, 10, u"axb", 2},
      {u"ab", 1, false, 10, u"ax", 2},
      {u"ab", 2, false, 10, u"abx", 3},
      {u"ab", 0, true, 2, u"ab", 0},
      // Overwriting keeps the length, so a full line still takes it ...
      {u"ab", 0, false, 2, u"xb", 1},
      // ... but appending in overwrite mode is held to the maximum too.
      {u"ab", 2, false, 2, u"ab", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << (c.insertMode ? " insert" : " overwrite") << " max "
                                    << c.maximum);
    CCntrlTextLine line;
    RecordingTarget target;
    Prepare(line, target, c.text, c.cursor, c.insertMode);
    // Lowered only now, because Prepare sets its own limit of 100 and needs the room to type the
    // starting text.
    target.m_maximumLength = c.maximum;
    line.OnChar(u'x');
    EXPECT_EQ(line.GetText(), c.textAfter);
    EXPECT_EQ(line.GetCursor(), c.cursorAfter);
    // The text is reported once, changed or not; the cursor not at all.
    EXPECT_EQ(target.m_log, std::vector<std::string>{"text " + RecordingTarget::Narrow(c.textAfter)});
  }
}

TEST(TextLine, CharacterClassesFilterWhatIsTyped) {
  const struct {
    char16_t character;
    // The single class bit that admits the character, or 0 if no class does. Several rows sit at
    // the edge of a range: 0x04E9 is accepted and 0x04EA is not.
    uint32_t acceptedBy;
  } cases[] = {
      {u'A', 0x01},   {u'z', 0x01}, {0x00C0, 0x02}, {0x00FF, 0x02}, {0x00F7, 0},  {0x00BF, 0},
      {u'0', 0x04},   {u'9', 0x04}, {u'!', 0x08},   {u'/', 0x08},   {u':', 0x08}, {u'@', 0x08},
      {u'[', 0x08},   {u'`', 0x08}, {u'{', 0},      {u'~', 0},      {u' ', 0x10}, {0x0401, 0x20},
      {0x04E9, 0x20}, {0x0400, 0},  {0x04EA, 0},    {0x0009, 0},    {0xD83D, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.character));
    // Tries the six classes one at a time. Only the bit named in the row may accept the character,
    // so a row with 0 must be refused by each of them.
    for (uint32_t bit = 1; bit <= 0x20; bit <<= 1) {
      EXPECT_EQ(CCntrlTextLine::IsAccepted(c.character, bit), bit == c.acceptedBy) << "class " << bit;
    }
    EXPECT_EQ(CCntrlTextLine::IsAccepted(c.character, 0x3F), c.acceptedBy != 0);
  }

  CCntrlTextLine line;
  RecordingTarget target;
  Prepare(line, target, u"", 0, true);
  // Narrowed after Prepare, which would otherwise set all the classes again. Class 0x04 takes the
  // digits.
  target.m_characterClasses = 0x04;
  line.OnChar(u'a');
  line.OnChar(u'7');
  EXPECT_EQ(line.GetText(), u"7");
  // The refused letter leaves no entry. This differs from a character refused for length, after
  // which the unchanged text is reported once.
  EXPECT_EQ(target.m_log, std::vector<std::string>{"text 7"});
}

TEST(TextLine, WithoutATargetEverythingIsIgnoredAndARestartStartsOver) {
  CCntrlTextLine line;
  line.OnChar(u'a');
  // Without a target even the mode must not toggle, so the line is still inserting below.
  line.OnKeyDown(VK_INSERT);
  EXPECT_TRUE(line.GetText().empty());
  EXPECT_TRUE(line.IsInsertMode());

  RecordingTarget target;
  Prepare(line, target, u"abc", 1, false);
  // The line now holds "abc" with the cursor at 1 in overwrite mode, so the restart has a text, a
  // position and a mode to reset.
  target.m_restartRequest = true;
  // The restart is taken before the key acts, so End finds an empty line and reports nothing. In
  // the other order it would have reported the cursor at 3.
  line.OnKeyDown(VK_END);
  EXPECT_FALSE(target.m_restartRequest);
  EXPECT_TRUE(line.GetText().empty());
  EXPECT_EQ(line.GetCursor(), 0);
  EXPECT_TRUE(line.IsInsertMode());
  EXPECT_TRUE(target.m_log.empty()) << "End on an empty line changes nothing";
}

TEST(TextLine, AClearRequestIsTakenOnce) {
  RecordingTarget target;
  target.m_restartRequest = true;
  // Taking the request also clears it, so the second call finds nothing.
  EXPECT_TRUE(target.TakeClearRequest());
  EXPECT_FALSE(target.TakeClearRequest());
}

}  // namespace
