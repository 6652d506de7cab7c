/*
 * Turns keyboard messages into edits of one line of text and reports the results to the attached
 * target. Key-down messages move the cursor, erase, switch the mode or pass special keys on, while
 * character messages go through the class filter and then the length check. Both paths share the
 * cursor and the text, with the cursor running from 0 to the text length, where it means
 * appending. A key-down must come before its character message, because only the key-down path
 * takes up a pending clear request.
 */
#include "client/text_line.h"

#include "client/text_target.h"
#include "platform/win32/messages.h"

// One matching class is enough, and with no class bits set everything is refused. Control
// characters such as 0x08 from Backspace fall in none of the ranges, so they never enter the text.
bool CCntrlTextLine::IsAccepted(char16_t c, uint32_t classes) {
  if ((classes & CCntrlTextTarget::kClassLatinLetters) != 0 && ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) {
    return true;
  }
  if ((classes & CCntrlTextTarget::kClassLatin1Letters) != 0 && c >= 0x00C0 && c <= 0x00FF && c != 0x00F7) return true;
  if ((classes & CCntrlTextTarget::kClassDigits) != 0 && c >= u'0' && c <= u'9') return true;
  // The three ranges leave gaps for digits and letters: '5' is 0x35, between 0x2F and 0x3A, so it
  // needs the digit class.
  if ((classes & CCntrlTextTarget::kClassPunctuation) != 0 &&
      ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60))) {
    return true;
  }
  if ((classes & CCntrlTextTarget::kClassSpace) != 0 && c == 0x20) return true;
  if ((classes & CCntrlTextTarget::kClassCyrillic) != 0 && c >= 0x0401 && c <= 0x04E9) return true;
  return false;
}

void CCntrlTextLine::OnKeyDown(uint32_t key) {
  if (m_target == nullptr) return;
  // Taken before the key acts, so a Backspace that arrives with the request finds cursor 0 and
  // erases nothing.
  if (m_target->TakeClearRequest()) {
    m_cursor = 0;
    m_text.clear();
    m_insertMode = true;
  }
  // Measured after the clear; an older length would let End put the cursor beyond the emptied
  // text.
  const int32_t length = static_cast<int32_t>(m_text.size());
  switch (key) {
    case VK_BACK:
      if (m_cursor > 0) {
        // Stepping left first turns Backspace into a removal at the cursor: "abc" with cursor 2
        // goes to cursor 1 and becomes "ac".
        --m_cursor;
        RemoveChar();
        m_target->OnCursorChanged(m_cursor, m_insertMode);
        // The field knows the text only from these reports; without this one
        // it would keep (and hand on at Enter) the character just erased.
        m_target->OnTextChanged(m_text);
      }
      break;
    case VK_DELETE:
      if (m_cursor < length) {
        RemoveChar();
        m_target->OnCursorChanged(m_cursor, m_insertMode);
        m_target->OnTextChanged(m_text);
      }
      break;
    case VK_LEFT:
      if (m_cursor > 0) {
        --m_cursor;
        m_target->OnCursorChanged(m_cursor, m_insertMode);
      }
      break;
    case VK_RIGHT:
      if (m_cursor < length) {
        ++m_cursor;
        m_target->OnCursorChanged(m_cursor, m_insertMode);
      }
      break;
    case VK_HOME:
      if (m_cursor > 0) {
        m_cursor = 0;
        m_target->OnCursorChanged(m_cursor, m_insertMode);
      }
      break;
    case VK_END:
      if (m_cursor < length) {
        m_cursor = length;
        m_target->OnCursorChanged(m_cursor, m_insertMode);
      }
      break;
    case VK_INSERT:
      m_insertMode = !m_insertMode;
      m_target->OnCursorChanged(m_cursor, m_insertMode);
      break;
    case VK_RETURN: m_target->OnKey(CCntrlTextTarget::kKeyEnter); break;
    case VK_TAB: m_target->OnKey(CCntrlTextTarget::kKeyTab); break;
    case VK_ESCAPE: m_target->OnKey(CCntrlTextTarget::kKeyEscape); break;
    case VK_UP: m_target->OnKey(CCntrlTextTarget::kKeyUp); break;
    case VK_DOWN: m_target->OnKey(CCntrlTextTarget::kKeyDown); break;
    default: break;
  }
}

void CCntrlTextLine::OnChar(char16_t character) {
  if (m_target == nullptr) return;
  if (!IsAccepted(character, m_target->m_characterClasses)) return;
  // A full line may refuse the character, yet the target still gets the unchanged text reported.
  InsertChar(character, m_target->m_maximumLength);
  m_target->OnTextChanged(m_text);
}

void CCntrlTextLine::InsertChar(char16_t character, int32_t maximum) {
  const int32_t length = static_cast<int32_t>(m_text.size());
  // Overwriting in the middle keeps the length; appending grows it in either
  // mode, so both check the maximum then.
  const bool grows = m_insertMode || m_cursor >= length;
  // With maximum 3 and "abc", cursor 1, an insert is refused, but overwriting with 'x' gives "axc"
  // and cursor 2.
  if (grows && length >= maximum) return;
  if (m_cursor < 0 || m_cursor > length) m_cursor = length;
  if (m_insertMode || m_cursor == length) {
    m_text.insert(m_text.begin() + m_cursor, character);
  } else {
    m_text[static_cast<size_t>(m_cursor)] = character;
  }
  ++m_cursor;
}

void CCntrlTextLine::RemoveChar() {
  // A cursor at the end has no character under it, so Delete there changes nothing.
  if (m_cursor < 0 || m_cursor >= static_cast<int32_t>(m_text.size())) return;
  m_text.erase(static_cast<size_t>(m_cursor), 1);
}
