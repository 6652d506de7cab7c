#pragma once

#include <cstdint>
#include <string_view>

#include "code_shared/base/stream_out.h"

namespace Logic::KS {

// Typed writes that remember whether every byte was taken, since the stream
// operators do not report it. Shared by the money, shop, trader and message
// records, whose SaveBody answers Ok().
class CRecordOut {
 public:
  explicit CRecordOut(CBaseStreamOut& stream) : m_stream(stream) {}

  CRecordOut& U8(uint8_t value) { return Value(&value, 1); }
  CRecordOut& U16(uint16_t value) { return Value(&value, 2); }
  CRecordOut& U32(uint32_t value) { return Value(&value, 4); }
  CRecordOut& I32(int32_t value) { return Value(&value, 4); }
  CRecordOut& F32(float value) { return Value(&value, 4); }
  // A 32-bit byte count, then the bytes.
  CRecordOut& Narrow(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    if (!text.empty()) m_ok = m_stream.Write(text.data(), static_cast<uint32_t>(text.size())) && m_ok;
    return *this;
  }
  // A 32-bit count of UTF-16 units, then each unit as a 2-byte value.
  CRecordOut& Wide(std::u16string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) Value(&unit, 2);
    return *this;
  }
  // Folds in the answer of a nested record's Save.
  CRecordOut& Nested(bool saved) {
    m_ok = saved && m_ok;
    return *this;
  }

  bool Ok() const { return m_ok; }

 private:
  CRecordOut& Value(const void* value, uint32_t size) {
    m_ok = m_stream.WriteValue(value, size) && m_ok;
    return *this;
  }

  CBaseStreamOut& m_stream;
  bool m_ok = true;
};

}  // namespace Logic::KS
