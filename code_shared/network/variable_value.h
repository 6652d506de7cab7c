/*
 * Holds one value whose kind is chosen at run time. The From functions set the kind and payload,
 * and the getters check the kind before they read, so a wrong guess gives 0 or null and no
 * conversion takes place. Numbers share a union, while text and byte blocks live in their own heap
 * buffers. Both ways of copying end in operator=, which duplicates those buffers.
 */
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <memory>

namespace Network {

// The online layer's typed value: a kind and its payload. Kinds 4 and 5
// own a heap copy of their data; copies are deep, and a null string or
// block stays null.
class CVariableValue {
 public:
  enum EKind : int32_t {
    kInt32 = 0,
    kInt64 = 1,
    kFloat = 2,
    kDouble = 3,
    kWideString = 4,
    kBytes = 5,
    kNone = 6,
  };

  CVariableValue() = default;
  // Declaring the copy operations suppresses the implicit moves, so std::move on a value still
  // makes a deep copy.
  CVariableValue(const CVariableValue& other);
  CVariableValue& operator=(const CVariableValue& other);
  ~CVariableValue() = default;

  static CVariableValue FromInt32(int32_t value);
  static CVariableValue FromInt64(int64_t value);
  static CVariableValue FromFloat(float value);
  static CVariableValue FromDouble(double value);
  // A zero-terminated copy of `text`; null stays null.
  static CVariableValue FromWideString(const char16_t* text);
  // A copy of `size` bytes; null data stays null.
  static CVariableValue FromBytes(const void* data, uint32_t size);

  int32_t GetKind() const { return m_kind; }
  // The payload read as that kind; 0 (or null) for a value of another kind.
  int32_t GetInt32() const { return m_kind == kInt32 ? m_int32 : 0; }
  int64_t GetInt64() const { return m_kind == kInt64 ? m_int64 : 0; }
  float GetFloat() const { return m_kind == kFloat ? m_float : 0.0f; }
  double GetDouble() const { return m_kind == kDouble ? m_double : 0.0; }
  const char16_t* GetWideString() const { return m_kind == kWideString ? m_text.get() : nullptr; }
  const uint8_t* GetBytes() const { return m_kind == kBytes ? m_bytes.get() : nullptr; }
  uint32_t GetByteCount() const { return m_kind == kBytes ? m_byteCount : 0; }

 private:
  int32_t m_kind = kNone;
  // The numbers overlap in eight bytes. m_int64 carries the initialiser because it spans them all,
  // and operator= copies the union through it.
  union {
    int32_t m_int32;
    int64_t m_int64 = 0;
    float m_float;
    double m_double;
  };
  std::unique_ptr<char16_t[]> m_text;
  std::unique_ptr<uint8_t[]> m_bytes;
  // Can be non-zero while m_bytes is null: FromBytes(nullptr, 16) keeps the count 16. Test the
  // pointer from GetBytes before relying on the count.
  uint32_t m_byteCount = 0;
};

// Header-only so that users of the layer need no library of it.

namespace variable_value_detail {

inline std::unique_ptr<char16_t[]> CopyText(const char16_t* text) {
  if (text == nullptr) return nullptr;
  size_t length = 0;
  while (text[length] != 0) ++length;
  // One unit more than the length for the terminator: "ab" has length 2, so 3 units or 6 bytes are
  // copied.
  auto copy = std::make_unique<char16_t[]>(length + 1);
  std::memcpy(copy.get(), text, (length + 1) * sizeof(char16_t));
  return copy;
}

}  // namespace variable_value_detail

// The member initialisers have already made this an empty kNone value, so the assignment starts
// from a valid state.
inline CVariableValue::CVariableValue(const CVariableValue& other) { *this = other; }

inline CVariableValue& CVariableValue::operator=(const CVariableValue& other) {
  // Without this test a self-assignment would free the buffers below and then try to copy from
  // them.
  if (this == &other) return *this;
  m_text.reset();
  m_bytes.reset();
  m_byteCount = 0;
  m_kind = other.m_kind;
  m_int64 = other.m_int64;
  if (other.m_kind == kWideString) {
    m_text = variable_value_detail::CopyText(other.m_text.get());
  } else if (other.m_kind == kBytes) {
    m_byteCount = other.m_byteCount;
    if (other.m_bytes) {
      m_bytes = std::make_unique<uint8_t[]>(other.m_byteCount);
      // A block of size 0 still gets a non-null pointer, which keeps it distinct from a null
      // block.
      if (other.m_byteCount != 0) std::memcpy(m_bytes.get(), other.m_bytes.get(), other.m_byteCount);
    }
  }
  return *this;
}

inline CVariableValue CVariableValue::FromInt32(int32_t value) {
  CVariableValue result;
  result.m_kind = kInt32;
  // Clears all eight bytes first, as the write to m_int32 covers only four of them.
  result.m_int64 = 0;
  result.m_int32 = value;
  return result;
}

inline CVariableValue CVariableValue::FromInt64(int64_t value) {
  CVariableValue result;
  result.m_kind = kInt64;
  result.m_int64 = value;
  return result;
}

inline CVariableValue CVariableValue::FromFloat(float value) {
  CVariableValue result;
  result.m_kind = kFloat;
  result.m_int64 = 0;
  result.m_float = value;
  return result;
}

inline CVariableValue CVariableValue::FromDouble(double value) {
  CVariableValue result;
  result.m_kind = kDouble;
  result.m_double = value;
  return result;
}

inline CVariableValue CVariableValue::FromWideString(const char16_t* text) {
  CVariableValue result;
  result.m_kind = kWideString;
  result.m_text = variable_value_detail::CopyText(text);
  return result;
}

inline CVariableValue CVariableValue::FromBytes(const void* data, uint32_t size) {
  CVariableValue result;
  result.m_kind = kBytes;
  result.m_byteCount = size;
  if (data != nullptr) {
    result.m_bytes = std::make_unique<uint8_t[]>(size);
    if (size != 0) std::memcpy(result.m_bytes.get(), data, size);
  }
  return result;
}

}  // namespace Network
