#include "rules/campaign/file_object.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"

namespace Logic::KS {

bool CFileObject::Load(CBaseStreamIn& stream) {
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
