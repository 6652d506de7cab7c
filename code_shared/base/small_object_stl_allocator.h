#pragma once

#include <cstddef>
#include <new>
#include <string>

#include "code_shared/base/small_object_allocator.h"

// Standard-container allocator on the process's small-object allocator:
// n elements take n × sizeof(T) bytes through the locked calls.
template <class T>
class CBaseSmallObjectStlAllocator {
  // Blocks are aligned to their size class only (and the heap's alignment).
  static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned types need another allocator");

 public:
  using value_type = T;

  CBaseSmallObjectStlAllocator() noexcept = default;
  template <class U>
  CBaseSmallObjectStlAllocator(const CBaseSmallObjectStlAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
    void* block = allocator != nullptr ? allocator->AllocateLocked(count * sizeof(T)) : nullptr;
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* pointer, size_t count) noexcept {
    CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
    if (allocator != nullptr) allocator->DeallocateLocked(pointer, count * sizeof(T));
  }

  template <class U>
  bool operator==(const CBaseSmallObjectStlAllocator<U>&) const noexcept {
    return true;
  }
};

// The engine's strings: up to 15 narrow or 7 UTF-16 characters live inside
// the string object; longer ones take capacity + 1 characters from the pools.
using CBaseString = std::basic_string<char, std::char_traits<char>, CBaseSmallObjectStlAllocator<char>>;
using CBaseWideString = std::basic_string<char16_t, std::char_traits<char16_t>, CBaseSmallObjectStlAllocator<char16_t>>;
