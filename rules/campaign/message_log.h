#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"

class CBaseRandom;

namespace Logic::KS {

class CNetwork;
class CWorldFinances;

// A mail of the laptop. The interface takes its text and picture from the
// kind; the log's own messages carry no text and value 0.
struct CMessage {
  uint32_t id = 0;  // from 1, in posting order
  int32_t kind = 0;
  CGameTime time;
  uint8_t read = 0;
  std::u16string text;
  int32_t value = 0;

  friend bool operator==(const CMessage&, const CMessage&) = default;
};

// The campaign's message log: the world, the quests, the finances and the
// locations post into it; world events reach it through the event log, and
// a few of them, and an hourly check, make it post messages of its own.
// Messages are never deleted, only marked read.
class CWorldCommunication : public CFileObject {
 public:
  static constexpr int32_t kCounterCount = 19;
  // Counters: the conquest balance (+1 per location taken by the player,
  // -1 per location lost), locations lost, the game day of the last
  // conquest, then one delivered flag per gift pack; the rest are only kept.
  static constexpr int32_t kConquests = 0;
  static constexpr int32_t kLocationsLost = 1;
  static constexpr int32_t kLastConquestDay = 2;
  static constexpr int32_t kFirstGiftPackFlag = 3;
  static constexpr int32_t kGiftPackCount = 4;

  struct CGiftPack {
    int32_t messageKind;
    int16_t items[3];
  };
  static const CGiftPack kGiftPacks[kGiftPackCount];

  // `statistics` is the logic's statistics interface and `random` the
  // campaign's generator, which draws the kinds of the loss and reminder
  // messages so that a campaign replays from its seed; both kept, not owned.
  CWorldCommunication(CNetwork* statistics, CBaseRandom& random);

  // Appends a message, unread, and answers its id.
  uint32_t PostMessage(int32_t kind, CGameTime time, std::u16string_view text, int32_t value);
  // Null for an unknown id.
  const CMessage* FindMessage(uint32_t id) const;
  // Sets the read flag; null (and nothing changed) for an unknown id.
  CMessage* MarkRead(uint32_t id);
  bool HasUnread() const;
  bool HasMessageOfKind(int32_t kind) const;

  // Every world event, from the event log.
  void OnEvent(int32_t eventKind, CGameTime time, int32_t value);
  // Once per game hour, from the world: the reminder after six days
  // without a conquest, and the gift packs not yet delivered, whose items
  // go to the finances' delivered goods.
  void HourlyCheck(CGameTime time, CWorldFinances& finances);

  const std::vector<CMessage>& GetMessages() const { return m_messages; }
  const std::array<int32_t, kCounterCount>& GetCounters() const { return m_counters; }
  uint32_t GetNextId() const { return m_nextId; }
  CNetwork* GetStatistics() const { return m_statistics; }

 protected:
  // Version 1 holds no counters (they stay as they were); 2 and later do.
  // On failure the log is left as it was.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  // Posts a message of the kind (no text, value 0) unless one exists.
  void PostOnce(int32_t kind, CGameTime time);
  void AddToCounter(int32_t counter, int32_t delta);

  CNetwork* m_statistics;
  CBaseRandom* m_random;
  uint32_t m_nextId = 1;
  std::vector<CMessage> m_messages;
  std::array<int32_t, kCounterCount> m_counters{};
};

}  // namespace Logic::KS
