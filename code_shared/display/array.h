#pragma once
// The engine's growable array. Elements lie contiguously; aligned instances
// start their data on a 64-byte boundary so that SIMD routines and streaming
// stores can work on them directly. Growth is 1.5 x count + 16, or exactly
// what was asked when that is more, so repeated one-at-a-time inserts stay
// amortised while a pose sized once for a skeleton allocates nothing again.
//
// Trivially copyable elements are moved as bytes and left uninitialised in a
// gap; other elements (curve players) are constructed and destroyed one by
// one by Resize and moved by construction when the block grows.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <class T, bool Aligned>
class CDspArray {
 public:
  static constexpr uintptr_t kAlignment = 64;

  CDspArray() = default;
  CDspArray(const CDspArray& other) { CopyFrom(other); }
  CDspArray& operator=(const CDspArray& other) {
    if (this != &other) {
      Clear();
      CopyFrom(other);
    }
    return *this;
  }
  ~CDspArray() { Free(); }

  T* GetData() { return m_data; }
  const T* GetData() const { return m_data; }
  uint32_t GetCount() const { return m_count; }
  uint32_t GetCapacity() const { return m_capacity; }
  T& operator[](uint32_t index) { return m_data[index]; }
  const T& operator[](uint32_t index) const { return m_data[index]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

  // Room for n elements at index: those before stay, those from index on move
  // up by n. New elements of a trivial type are not initialised; for other
  // types the caller constructs them. False when the memory is not there (the
  // array is then unchanged).
  bool InsertGap(uint32_t index, uint32_t n) {
    const uint32_t c = m_count;
    if (index > c || n > UINT32_MAX - c) return false;
    if (c + n <= m_capacity) {
      MoveUp(m_data, index, c, n);
      m_count = c + n;
      return true;
    }
    uint64_t capacity = static_cast<uint64_t>(c) * 3 / 2 + 16;
    if (capacity < static_cast<uint64_t>(c) + n) capacity = static_cast<uint64_t>(c) + n;
    if (capacity > UINT32_MAX || capacity * sizeof(T) > (uint64_t{1} << 40)) return false;
    void* allocation = std::malloc(static_cast<size_t>(capacity * sizeof(T) + (Aligned ? kAlignment : 0)));
    if (allocation == nullptr) return false;
    T* data = static_cast<T*>(Aligned ? AlignUp(allocation) : allocation);
    Relocate(data, 0, index, 0);
    Relocate(data, index, c, n);
    std::free(m_allocation);
    m_allocation = allocation;
    m_data = data;
    m_capacity = static_cast<uint32_t>(capacity);
    m_count = c + n;
    return true;
  }

  // Sets the count, growing through InsertGap when the capacity is short.
  // Non-trivial elements are constructed above the old count and destroyed
  // beyond the new one.
  bool Resize(uint32_t count) {
    const uint32_t old = m_count;
    if (count > m_capacity) {
      if (!InsertGap(old, count - old)) return false;
    }
    if constexpr (!std::is_trivially_copyable_v<T>) {
      for (uint32_t i = old; i < count; ++i) new (m_data + i) T();
      for (uint32_t i = count; i < old; ++i) m_data[i].~T();
    }
    m_count = count;
    return true;
  }

  void Clear() { Resize(0); }

 private:
  static void* AlignUp(void* pointer) {
    // Strictly above the allocation, so a block that happens to be aligned
    // still moves up by 64: the extra bytes are always there for this.
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    return reinterpret_cast<void*>((address + kAlignment) & ~(kAlignment - 1));
  }

  // Elements [from, to) of this array go to destination + index + shift.
  void Relocate(T* destination, uint32_t from, uint32_t to, uint32_t shift) {
    if (from >= to) return;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memcpy(static_cast<void*>(destination + from + shift), m_data + from, (to - from) * sizeof(T));
    } else {
      for (uint32_t i = from; i < to; ++i) {
        new (destination + i + shift) T(std::move(m_data[i]));
        m_data[i].~T();
      }
    }
  }

  static void MoveUp(T* data, uint32_t index, uint32_t count, uint32_t n) {
    if (n == 0 || index >= count) return;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memmove(static_cast<void*>(data + index + n), data + index, (count - index) * sizeof(T));
    } else {
      for (uint32_t i = count; i-- > index;) {
        new (data + i + n) T(std::move(data[i]));
        data[i].~T();
      }
    }
  }

  void CopyFrom(const CDspArray& other) {
    if (other.m_count == 0 || !InsertGap(0, other.m_count)) return;
    for (uint32_t i = 0; i < other.m_count; ++i) {
      if constexpr (std::is_trivially_copyable_v<T>)
        std::memcpy(static_cast<void*>(m_data + i), other.m_data + i, sizeof(T));
      else new (m_data + i) T(other.m_data[i]);
    }
  }

  void Free() {
    if constexpr (!std::is_trivially_copyable_v<T>) {
      for (uint32_t i = 0; i < m_count; ++i) m_data[i].~T();
    }
    std::free(m_allocation);
    m_allocation = nullptr;
    m_data = nullptr;
    m_count = m_capacity = 0;
  }

  void* m_allocation = nullptr;
  T* m_data = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};
