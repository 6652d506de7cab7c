#pragma once
// Fixed-capacity table of values addressed by index, the storage behind every
// display handle (textures, views, shaders, declarations, registered objects).
// Add takes the lowest free index; an index may be reused once removed.

#include <cstdint>
#include <vector>

template <class T>
class CDspSlotTable {
 public:
  explicit CDspSlotTable(int32_t capacity) : m_entries(capacity > 0 ? static_cast<size_t>(capacity) : 0) {}

  int32_t GetCapacity() const { return static_cast<int32_t>(m_entries.size()); }
  int32_t GetUsedCount() const { return m_usedCount; }
  int32_t GetHighestUsed() const { return m_highestUsed; }

  // The new entry's index, or -1 when the table is full.
  int32_t Add(const T& value) {
    if (m_usedCount >= GetCapacity()) return -1;
    const int32_t index = m_lowestFree;
    Entry& entry = m_entries[static_cast<size_t>(index)];
    entry.value = value;
    entry.used = true;
    ++m_usedCount;
    for (int32_t i = index + 1; i < GetCapacity(); ++i) {
      if (!m_entries[static_cast<size_t>(i)].used) {
        m_lowestFree = i;
        break;
      }
    }
    if (index > m_highestUsed || m_usedCount == 1) m_highestUsed = index;
    return index;
  }

  // Ignored for an index above the highest used one or a free entry.
  void Remove(int32_t index) {
    if (!IsUsed(index)) return;
    Entry& entry = m_entries[static_cast<size_t>(index)];
    entry.used = false;
    entry.value = T{};
    --m_usedCount;
    if (index == m_highestUsed) {
      m_highestUsed = 0;
      for (int32_t i = index - 1; i >= 0; --i) {
        if (m_entries[static_cast<size_t>(i)].used) {
          m_highestUsed = i;
          break;
        }
      }
    }
    if (index < m_lowestFree) m_lowestFree = index;
  }

  bool IsUsed(int32_t index) const {
    if (index < 0 || index > m_highestUsed) return false;
    const auto at = static_cast<size_t>(index);
    return at < m_entries.size() && m_entries[at].used;
  }
  // The value of a used entry, or null.
  T* Get(int32_t index) { return IsUsed(index) ? &m_entries[static_cast<size_t>(index)].value : nullptr; }
  const T* Get(int32_t index) const { return IsUsed(index) ? &m_entries[static_cast<size_t>(index)].value : nullptr; }

  // Walk over the used entries from index 0 upwards. The walk keeps its
  // position in the table, so the entry just returned may remove itself.
  // Answers -1 at the end.
  int32_t First() {
    m_cursor = -1;
    return Next();
  }
  int32_t Next() {
    if (m_usedCount == 0) return -1;
    for (int32_t i = m_cursor + 1; i <= m_highestUsed && i < GetCapacity(); ++i) {
      if (m_entries[static_cast<size_t>(i)].used) {
        m_cursor = i;
        return i;
      }
    }
    m_cursor = m_highestUsed;
    return -1;
  }

 private:
  struct Entry {
    T value{};
    bool used = false;
  };
  std::vector<Entry> m_entries;
  int32_t m_usedCount = 0;
  int32_t m_highestUsed = 0;
  int32_t m_lowestFree = 0;
  int32_t m_cursor = -1;
};
