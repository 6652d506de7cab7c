#pragma once

#include <cstdint>
#include <vector>

#include "rules/campaign/game_time.h"

namespace Logic::KS {

class CWorldCommunication;

// A noteworthy world event, stamped with the campaign clock.
struct CWorldEvent {
  CGameTime time;
  int32_t kind = 0;
  int32_t value = -1;  // as a rule the id of the world object concerned, -1 for none

  friend bool operator==(const CWorldEvent&, const CWorldEvent&) = default;
};

// Where world objects report events without knowing the world: each event
// is kept, oldest first, and handed at once to the message log. Not saved.
class CWorldEventLog {
 public:
  // Kinds whose posters outside the world update are fixed.
  static constexpr int32_t kKindShopDelivery = 9;
  static constexpr int32_t kKindLocationTakenByEnemy = 6;
  static constexpr int32_t kKindLocationTakenByPlayer = 13;

  // Both are the world's and must outlive the log; the clock is read at
  // every post.
  CWorldEventLog(const CGameTime& clock, CWorldCommunication& messages);

  void Post(int32_t kind, int32_t value);

  const std::vector<CWorldEvent>& GetEntries() const { return m_entries; }
  // The strategic map tells each event once and then empties the list.
  void Clear() { m_entries.clear(); }
  // For world objects that post a message of their own beside an event.
  CWorldCommunication& GetMessages() { return m_messages; }

 private:
  const CGameTime& m_clock;
  CWorldCommunication& m_messages;
  std::vector<CWorldEvent> m_entries;
};

}  // namespace Logic::KS
