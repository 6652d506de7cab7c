/*
 * One copy of the clock stamps both the kept entry and the message, and the entry is stored before
 * the message log hears of it.
 */
#include "rules/campaign/world_event_log.h"

#include "rules/campaign/message_log.h"

namespace Logic::KS {

CWorldEventLog::CWorldEventLog(const CGameTime& clock, CWorldCommunication& messages)
    : m_clock(clock), m_messages(messages) {}

void CWorldEventLog::Post(int32_t kind, int32_t value) {
  const CGameTime now = m_clock;
  m_entries.push_back(CWorldEvent{now, kind, value});
  m_messages.OnEvent(kind, now, value);
}

}  // namespace Logic::KS
