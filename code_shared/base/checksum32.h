#pragma once

#include <cstdint>

#include "code_shared/base/stream_out.h"

// CRC-32 with the reflected polynomial 0xEDB88320 but without the usual
// inversions: the register starts at 0 or at the caller's value, and the
// result is the register itself ("abc" from 0 gives 0xCA6598D0). As an output
// stream it takes anything a writer produces; it also serves as the hash of
// bone names and resource path components.
class CBaseChecksum32 : public CBaseStreamOut {
 public:
  CBaseChecksum32() = default;
  CBaseChecksum32(const void* data, uint32_t length, uint32_t start);

  // A null `data` is ignored.
  bool Write(const void* data, uint32_t count) override;
  // The same update as Write: a checksum never reverses values.
  bool WriteValue(const void* data, uint32_t count) override { return Write(data, count); }

  uint32_t GetValue() const { return m_value; }
  void SetValue(uint32_t value) { m_value = value; }

  // The register after running `count` bytes through it from `start`.
  static uint32_t Update(uint32_t start, const void* data, uint32_t count);

 private:
  uint32_t m_value = 0;
};
