/*
 * Keeps one device's presses and releases in a bounded first-in, first-out queue.
 */
#include "platform/dinput/state_source.h"

void CDinputChanges::Clear() {
  m_changes.clear();
  m_overflow = false;
}

void CDinputChanges::Add(DWORD offset, bool down) {
  // When full, the new change is dropped and uses no sequence number.
  if (m_changes.size() >= kDinputBufferSize) {
    m_overflow = true;
    return;
  }
  DIDEVICEOBJECTDATA change;
  change.dwOfs = offset;
  change.dwData = down ? 0x80 : 0;
  change.dwSequence = ++m_sequence;
  m_changes.push_back(change);
}

HRESULT CDinputChanges::Take(DIDEVICEOBJECTDATA* changes, DWORD& count) {
  DWORD taken = 0;
  while (taken < count && !m_changes.empty()) {
    changes[taken++] = m_changes.front();
    m_changes.pop_front();
  }
  count = taken;
  const bool overflow = m_overflow;
  // An overflow is reported once, by the next Take, even if count is 0.
  m_overflow = false;
  return overflow ? DI_BUFFEROVERFLOW : DI_OK;
}
