#pragma once

#include <cstdint>
#include <string>

class CCntrlTextTarget;

// A one-line text editor fed by key-down and character messages: a cursor,
// insert or overwrite mode, a character filter and a maximum length from its
// target, to which it reports text, cursor and special keys. Without a
// target it ignores everything.
class CCntrlTextLine {
 public:
  // Virtual-key code of a key-down message.
  void OnKeyDown(uint32_t key);
  // One UTF-16 unit of a character message.
  void OnChar(char16_t character);
  // Adds the character at the cursor (inserting, or replacing the one under
  // the cursor in overwrite mode) unless that would make the text longer
  // than `maximum`; the cursor moves past it.
  void InsertChar(char16_t character, int32_t maximum);
  // Removes the character at the cursor; the cursor stays.
  void RemoveChar();

  // Whether a target accepting these classes takes the character.
  static bool IsAccepted(char16_t character, uint32_t classes);

  void SetTarget(CCntrlTextTarget* target) { m_target = target; }
  CCntrlTextTarget* GetTarget() const { return m_target; }
  int32_t GetCursor() const { return m_cursor; }
  const std::u16string& GetText() const { return m_text; }
  bool IsInsertMode() const { return m_insertMode; }

 private:
  int32_t m_cursor = 0;
  std::u16string m_text;
  bool m_insertMode = true;
  CCntrlTextTarget* m_target = nullptr;
};
