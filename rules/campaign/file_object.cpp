#include "rules/campaign/file_object.h"

#include <string>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"

namespace Logic::KS {

namespace file_object_detail {

thread_local CFileLoadReport* t_report = nullptr;
thread_local uint32_t t_depth = 0;

std::string TagText(uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((tag >> shift) & 0xFF);
    text += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return text;
}

}  // namespace file_object_detail

CFileLoadReport::CFileLoadReport(CBaseStreamIn& stream)
    : m_stream(stream), m_startRemaining(stream.Remaining()), m_outer(file_object_detail::t_report) {
  file_object_detail::t_report = this;
}

CFileLoadReport::~CFileLoadReport() { file_object_detail::t_report = m_outer; }

bool CFileLoadReport::GetOffset(uint64_t& offset) const {
  const uint64_t remaining = m_stream.Remaining();
  if (m_startRemaining == CBaseStreamIn::kUnknownRemaining || remaining == CBaseStreamIn::kUnknownRemaining ||
      remaining > m_startRemaining) {
    return false;
  }
  offset = m_startRemaining - remaining;
  return true;
}

std::string CFileLoadReport::Describe() const {
  if (m_failure.tag == 0) {
    uint64_t offset = 0;
    return GetOffset(offset) ? "reading stopped at byte " + std::to_string(offset) : std::string("reading stopped");
  }
  std::string text = "record \"" + file_object_detail::TagText(m_failure.tag) + "\"";
  if (m_failure.offsetsKnown) {
    text += " at byte " + std::to_string(m_failure.recordOffset) + " (reading stopped at byte " +
            std::to_string(m_failure.stopOffset) + ")";
  }
  return text;
}

void CFileLoadReport::OnLoadBegins(uint32_t depth) {
  // A record begins beside or below one that failed: that failure was
  // passed over.
  if (m_failure.tag != 0 && m_failureDepth >= depth) m_failure = CFileLoadFailure();
}

void CFileLoadReport::OnLoadEnds(uint32_t depth, bool loaded, uint32_t tag, bool recordKnown, uint64_t recordOffset) {
  if (loaded) {
    if (m_failure.tag != 0 && m_failureDepth > depth) m_failure = CFileLoadFailure();
    return;
  }
  // The first failure is the innermost: the records around it fail after it.
  if (m_failure.tag != 0) return;
  m_failure.tag = tag;
  m_failureDepth = depth;
  uint64_t stop = 0;
  m_failure.offsetsKnown = recordKnown && GetOffset(stop);
  m_failure.recordOffset = recordOffset;
  m_failure.stopOffset = stop;
}

bool CFileObject::Load(CBaseStreamIn& stream) {
  using namespace file_object_detail;
  CFileLoadReport* report = t_report;
  const uint32_t depth = t_depth;
  uint64_t recordOffset = 0;
  bool recordKnown = false;
  if (report != nullptr) {
    report->OnLoadBegins(depth);
    recordKnown = report->GetOffset(recordOffset);
  }
  ++t_depth;
  const bool loaded = LoadRecord(stream);
  --t_depth;
  if (report != nullptr) report->OnLoadEnds(depth, loaded, m_tag, recordKnown, recordOffset);
  return loaded;
}

bool CFileObject::LoadRecord(CBaseStreamIn& stream) {
  // A stream failed earlier has lost its place; nothing after that can be
  // trusted to be this record.
  if (stream.HasFailed()) return false;
  uint32_t tag = 0;
  uint16_t version = 0;
  StreamReadU32(stream, tag);
  StreamReadU16(stream, version);
  if (stream.HasFailed() || tag != m_tag) return false;
  // The body's answer stands, but a body that ran off the end of the stream
  // cannot have been read, whatever it says.
  const bool loaded = LoadBody(stream, version);
  return loaded && !stream.HasFailed();
}

bool CFileObject::Save(CBaseStreamOut& stream) {
  uint8_t tagBytes[4];
  const uint32_t tag = m_tag;
  for (int i = 0; i < 4; ++i) tagBytes[i] = static_cast<uint8_t>(tag >> (8 * i));
  uint8_t versionBytes[2] = {static_cast<uint8_t>(m_version), static_cast<uint8_t>(m_version >> 8)};
  if (!stream.WriteValue(tagBytes, 4) || !stream.WriteValue(versionBytes, 2)) return false;
  return SaveBody(stream);
}

}  // namespace Logic::KS
