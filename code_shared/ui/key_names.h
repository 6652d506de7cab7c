#pragma once
// Names of keys, mouse buttons and pad buttons for tooltips, in the
// interface language, from the table the program carries.

#include <cstdint>
#include <memory>
#include <string>

class CBaseText;

class CUIKeyNames {
 public:
  // Language index 0-12 (eng, jap, ger, fra, spa, por, ita, pol, rus, chn,
  // chn, kor, cze); languages the table lacks read English.
  explicit CUIKeyNames(int32_t language);
  ~CUIKeyNames();

  // The key's name and true when the code is listed; else "<unknown>" and false.
  bool GetKeyName(int32_t key, std::u16string& name) const;
  // The table's text id of an input code, -1 when the code is not listed.
  static int32_t TextId(int32_t key);

 private:
  std::unique_ptr<CBaseText> m_text;
};
