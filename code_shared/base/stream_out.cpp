/*
 * Encodes fixed-width values, bools and length-prefixed strings onto an output stream. Numbers
 * pass through one template that hands their bytes to the stream's WriteValue, and each function
 * returns the stream so calls can be chained.
 */
#include "code_shared/base/stream_out.h"

namespace stream_out_cpp {

template <class T>
CBaseStreamOut& WriteTyped(CBaseStreamOut& stream, const T& value) {
  // The parameter type of the calling function fixes the width on the stream, so an int passed to
  // StreamWriteU16 still takes two bytes.
  stream.WriteValue(&value, sizeof(T));
  return stream;
}

}  // namespace stream_out_cpp

CBaseStreamOut& StreamWriteU8(CBaseStreamOut& stream, uint8_t value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteU16(CBaseStreamOut& stream, uint16_t value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteU32(CBaseStreamOut& stream, uint32_t value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteU64(CBaseStreamOut& stream, uint64_t value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteI8(CBaseStreamOut& stream, int8_t value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteI16(CBaseStreamOut& stream, int16_t value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteI32(CBaseStreamOut& stream, int32_t value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteI64(CBaseStreamOut& stream, int64_t value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteF32(CBaseStreamOut& stream, float value) {
  return stream_out_cpp::WriteTyped(stream, value);
}
CBaseStreamOut& StreamWriteF64(CBaseStreamOut& stream, double value) {
  return stream_out_cpp::WriteTyped(stream, value);
}

CBaseStreamOut& StreamWriteBool(CBaseStreamOut& stream, bool value) {
  // Stores exactly 0 or 1 in one byte, whatever the size of bool.
  const uint8_t byte = value ? 1 : 0;
  stream.WriteValue(&byte, 1);
  return stream;
}

CBaseStreamOut& StreamWriteString(CBaseStreamOut& stream, const char* data, uint32_t length) {
  StreamWriteU32(stream, length);
  // An empty string is just its four-byte zero length, and data is not used then.
  if (length != 0) stream.Write(data, length);
  return stream;
}

CBaseStreamOut& StreamWriteWideString(CBaseStreamOut& stream, const char16_t* data, uint32_t count) {
  StreamWriteU32(stream, count);
  // The count is in UTF-16 units, not bytes: 3 units give a four-byte count and then 6 bytes,
  // passed on one unit at a time.
  for (uint32_t i = 0; i < count; ++i) stream.WriteValue(&data[i], 2);
  return stream;
}
