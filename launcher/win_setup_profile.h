#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The launcher's settings section, "display" below the key
// Software\Velbrook\Kestrano of the current user: the values the game reads at
// start-up (platform/win32/registry.h says where the file lives).
class CWinSetupProfile {
 public:
  explicit CWinSetupProfile(std::string keyPath = "Software\\Velbrook\\Kestrano\\display");

  // The stored 32-bit value, or `defaultValue` when it is missing. A value of
  // another kind (text, bytes) or a settings file that cannot be read also
  // gives the default, and the problem is noted in GetProblems.
  int32_t ReadSetting(const char* valueName, int32_t defaultValue);
  // Stores a 32-bit value; false (with a note) when the file cannot be written.
  bool WriteSetting(const char* valueName, int32_t value);

  // A problem met: the string-table text that says it (a format taking the
  // value's name) and the value's name.
  struct Problem {
    uint32_t m_text = 0;
    std::string m_valueName;
  };
  static constexpr uint32_t kTextUnreadable = 21;
  static constexpr uint32_t kTextNotANumber = 22;
  static constexpr uint32_t kTextNotStored = 23;
  const std::vector<Problem>& GetProblems() const { return m_problems; }
  // The settings file behind the key ("" when the key path is malformed).
  std::string GetFilePath() const;

 private:
  std::string m_keyPath;
  std::vector<Problem> m_problems;
};
