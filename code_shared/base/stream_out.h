#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Output byte streams: raw writes, and typed value writes that streams with a
// swap flag reverse (2, 4 or 8 bytes). The CRC-32 is an output stream too.
// Both writes answer whether all bytes were taken.
class CBaseStreamOut {
 public:
  CBaseStreamOut() = default;
  virtual ~CBaseStreamOut() = default;

  CBaseStreamOut(const CBaseStreamOut&) = delete;
  CBaseStreamOut& operator=(const CBaseStreamOut&) = delete;

  virtual bool Write(const void* source, uint32_t count) = 0;
  // Writes one typed value of `count` bytes held in host (little-endian) order.
  virtual bool WriteValue(const void* source, uint32_t count) = 0;
};

class CBaseStreamOutSeekable : public CBaseStreamOut {
 public:
  virtual void Skip(uint32_t count) = 0;
  virtual void Seek(uint32_t position) = 0;
  virtual uint32_t Tell() = 0;
};

// Typed writes through `WriteValue`; each returns the stream.
CBaseStreamOut& StreamWriteU8(CBaseStreamOut& stream, uint8_t value);
CBaseStreamOut& StreamWriteU16(CBaseStreamOut& stream, uint16_t value);
CBaseStreamOut& StreamWriteU32(CBaseStreamOut& stream, uint32_t value);
CBaseStreamOut& StreamWriteU64(CBaseStreamOut& stream, uint64_t value);
CBaseStreamOut& StreamWriteI8(CBaseStreamOut& stream, int8_t value);
CBaseStreamOut& StreamWriteI16(CBaseStreamOut& stream, int16_t value);
CBaseStreamOut& StreamWriteI32(CBaseStreamOut& stream, int32_t value);
CBaseStreamOut& StreamWriteI64(CBaseStreamOut& stream, int64_t value);
CBaseStreamOut& StreamWriteF32(CBaseStreamOut& stream, float value);
CBaseStreamOut& StreamWriteF64(CBaseStreamOut& stream, double value);
CBaseStreamOut& StreamWriteBool(CBaseStreamOut& stream, bool value);  // one byte, 0 or 1

// The length as a 32-bit value, then the bytes.
CBaseStreamOut& StreamWriteString(CBaseStreamOut& stream, const char* data, uint32_t length);
// The count of UTF-16 units as a 32-bit value, then every unit as a 2-byte
// value; a swapping stream reverses the units too, which the wide-string read
// does not undo (the two agree on little-endian streams, the only kind saved).
CBaseStreamOut& StreamWriteWideString(CBaseStreamOut& stream, const char16_t* data, uint32_t count);

inline CBaseStreamOut& StreamWriteString(CBaseStreamOut& stream, std::string_view value) {
  return StreamWriteString(stream, value.data(), static_cast<uint32_t>(value.size()));
}

template <class Traits, class Alloc>
CBaseStreamOut& StreamWriteString(CBaseStreamOut& stream, const std::basic_string<char, Traits, Alloc>& value) {
  return StreamWriteString(stream, value.data(), static_cast<uint32_t>(value.size()));
}

inline CBaseStreamOut& StreamWriteWideString(CBaseStreamOut& stream, std::u16string_view value) {
  return StreamWriteWideString(stream, value.data(), static_cast<uint32_t>(value.size()));
}

template <class Traits, class Alloc>
CBaseStreamOut& StreamWriteWideString(CBaseStreamOut& stream, const std::basic_string<char16_t, Traits, Alloc>& value) {
  return StreamWriteWideString(stream, value.data(), static_cast<uint32_t>(value.size()));
}
