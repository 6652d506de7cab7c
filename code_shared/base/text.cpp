#include "code_shared/base/text.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/base/text_util.h"

namespace text_detail {

const std::u16string kEmptyText;

}  // namespace text_detail

CBaseText::CBaseText() : m_invalidText(u"<invalid text>") {}

CBaseText::CBaseText(CBaseStreamInSeekable& stream, const std::string& language) : CBaseText() {
  Read(stream, language);
}

const std::u16string& CBaseText::GetString(uint32_t index) const {
  if (index >= m_count) return m_invalidText;
  const auto found = m_entries.find(index);
  if (found != m_entries.end()) return found->second;
  return m_complete ? text_detail::kEmptyText : m_invalidText;
}

void CBaseText::Read(CBaseStreamInSeekable& stream, const std::string& language) {
  // The failure mark is sticky; clear it so that it speaks of this table only.
  stream.ClearFailed();
  uint32_t recordCount = 0;
  uint32_t highestId = 0;
  uint32_t languageCount = 0;
  StreamReadU32(stream, recordCount);
  StreamReadU32(stream, highestId);
  StreamReadU32(stream, languageCount);
  if (stream.HasFailed()) {
    m_complete = false;
    return;
  }
  // H + 1 entries; H = 0xFFFFFFFF would wrap the count to 0, which no
  // writer produces: the table is damaged.
  if (highestId == UINT32_MAX) {
    m_complete = false;
    return;
  }
  m_count = highestId + 1;

  std::string wanted = language;
  MakeLowerCase(wanted);

  uint32_t chosenOffset = 0;
  std::string code;
  for (uint32_t i = 0; i < languageCount; ++i) {
    uint32_t offset = 0;
    StreamReadString(stream, code);
    StreamReadU32(stream, offset);
    if (stream.HasFailed()) {
      m_complete = false;
      return;
    }
    if (i == 0 || code == wanted) chosenOffset = offset;
  }

  if (!stream.Skip(chosenOffset)) {
    m_complete = false;
    return;
  }

  std::u16string text;
  for (uint32_t i = 0; i < recordCount; ++i) {
    uint32_t id = 0;
    StreamReadU32(stream, id);
    StreamReadWideString(stream, text);
    if (stream.HasFailed()) {
      m_complete = false;
      return;
    }
    // A record beyond the highest id has no entry to go to; it is dropped.
    if (id < m_count) m_entries[id] = text;
  }
}
