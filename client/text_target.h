#pragma once

#include <cstdint>
#include <string>

// A text field that the keyboard text-input line edits.
class CCntrlTextTarget {
 public:
  // Character classes accepted by a field.
  static constexpr uint32_t kClassLatinLetters = 0x01;   // A-Z, a-z
  static constexpr uint32_t kClassLatin1Letters = 0x02;  // U+00C0-U+00FF without U+00F7
  static constexpr uint32_t kClassDigits = 0x04;         // 0-9
  static constexpr uint32_t kClassPunctuation = 0x08;    // U+0021-002F, U+003A-0040, U+005B-0060
  static constexpr uint32_t kClassSpace = 0x10;          // U+0020
  static constexpr uint32_t kClassCyrillic = 0x20;       // U+0401-U+04E9

  // Keys reported by OnKey.
  static constexpr int32_t kKeyEnter = 0;
  static constexpr int32_t kKeyTab = 1;
  static constexpr int32_t kKeyEscape = 2;
  static constexpr int32_t kKeyUp = 3;
  static constexpr int32_t kKeyDown = 4;

  virtual void OnTextChanged(const std::u16string& text) = 0;
  virtual void OnCursorChanged(int32_t cursor, bool insertMode) = 0;
  virtual void OnKey(int32_t key) = 0;
  virtual ~CCntrlTextTarget() = default;

  // The clear request, answered once: true when the field asked for the
  // line to start over, and the request is cleared in the same call.
  bool TakeClearRequest() {
    const bool requested = m_restartRequest;
    m_restartRequest = false;
    return requested;
  }

  // Set by the field to have the line start over (empty, cursor 0, insert
  // mode) at the next key.
  bool m_restartRequest = false;
  uint32_t m_characterClasses = 0;
  int32_t m_maximumLength = 0;
};
