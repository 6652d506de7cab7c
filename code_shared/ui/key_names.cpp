/*
 * Turns input codes into localised names. The constructor parses the carried table for one
 * language, and each lookup maps the code to a text id, then reads that text.
 */
#include "code_shared/ui/key_names.h"

#include <cstddef>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/text.h"

const uint8_t* UIKeyNameTableBytes(size_t& size);

namespace ui_key_names {

const char* const kLanguageCodes[13] = {"eng", "jap", "ger", "fra", "spa", "por", "ita",
                                        "pol", "rus", "chn", "chn", "kor", "cze"};

}  // namespace ui_key_names

CUIKeyNames::CUIKeyNames(int32_t language) {
  size_t size = 0;
  const uint8_t* bytes = UIKeyNameTableBytes(size);
  CBaseMemoryStreamIn stream(bytes, static_cast<uint32_t>(size), false, false);
  const char* code = language >= 0 && language < 13 ? ui_key_names::kLanguageCodes[language] : "eng";
  m_text = std::make_unique<CBaseText>(stream, code);
}

CUIKeyNames::~CUIKeyNames() = default;

// The gaps at 54, 101 and 108-128 are squeezed out, so listed codes get the unbroken ids 1-122: 53
// gives 54, 55 stays 55, 102 gives 101, 129 gives 107. Id 0 stays free for codes that are not
// listed.
int32_t CUIKeyNames::TextId(int32_t key) {
  if (key >= 0 && key <= 53) return key + 1;
  if (key >= 55 && key <= 100) return key;
  if (key >= 102 && key <= 107) return key - 1;
  if (key >= 129 && key <= 144) return key - 22;
  return -1;
}

bool CUIKeyNames::GetKeyName(int32_t key, std::u16string& name) const {
  const int32_t id = TextId(key);
  name = m_text->GetString(static_cast<uint32_t>(id < 0 ? 0 : id));
  return id >= 0;
}
