/*
 * Keeps the campaign's messages together with a set of counters, and posts messages of its own
 * when locations change hands or the hourly check finds a reason. The two triggers share the
 * counters: a conquest stores the day from which HourlyCheck measures idleness. Messages sit in a
 * vector, so a pointer from FindMessage or MarkRead holds only until the next message is posted or
 * a log is loaded.
 */
#include "rules/campaign/message_log.h"

#include <algorithm>
#include <utility>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/world_event_log.h"

namespace Logic::KS {

namespace message_log_detail {

// id, kind, time, read, the text's unit count, value.
constexpr uint32_t kSmallestMessageBytes = 4 + 4 + 4 + 1 + 4 + 4;

// Message kinds the log posts itself.
constexpr int32_t kFirstConquest = 27;
constexpr int32_t kThirdConquest = 28;
constexpr int32_t kFifthConquest = 29;
constexpr int32_t kFirstLossKind = 30;  // 30 or 31
constexpr int32_t kFirstIdleKind = 32;  // 32, 33 or 34
constexpr int64_t kIdleDays = 5;

}  // namespace message_log_detail

// The position of a pack selects its delivered flag, so pack 2 uses counter 5. Reordering the
// table would attach the flags in existing saves to other packs.
const CWorldCommunication::CGiftPack CWorldCommunication::kGiftPacks[kGiftPackCount] = {
    {9, {71, 1131, 2097}},
    {10, {72, 1130, 2098}},
    {11, {73, 1128, 2095}},
    {12, {70, 1129, 2096}},
};

CWorldCommunication::CWorldCommunication(CNetwork* statistics, CBaseRandom& random)
    : CFileObject(FileTag::kWorldCommunication, FileVersion::kWorldCommunication), m_statistics(statistics),
      m_random(&random) {}

uint32_t CWorldCommunication::PostMessage(int32_t kind, CGameTime time, std::u16string_view text, int32_t value) {
  // The next id is saved with the log, so numbering continues after a load instead of starting
  // again at 1.
  const uint32_t id = m_nextId++;
  m_messages.push_back(CMessage{id, kind, time, 0, std::u16string(text), value});
  return id;
}

const CMessage* CWorldCommunication::FindMessage(uint32_t id) const {
  for (const CMessage& message : m_messages) {
    if (message.id == id) return &message;
  }
  return nullptr;
}

CMessage* CWorldCommunication::MarkRead(uint32_t id) {
  for (CMessage& message : m_messages) {
    if (message.id != id) continue;
    message.read = 1;
    return &message;
  }
  return nullptr;
}

bool CWorldCommunication::HasUnread() const {
  return std::any_of(m_messages.begin(), m_messages.end(), [](const CMessage& each) { return each.read == 0; });
}

bool CWorldCommunication::HasMessageOfKind(int32_t kind) const {
  return std::any_of(m_messages.begin(), m_messages.end(), [kind](const CMessage& each) { return each.kind == kind; });
}

void CWorldCommunication::PostOnce(int32_t kind, CGameTime time) {
  if (!HasMessageOfKind(kind)) PostMessage(kind, time, std::u16string_view(), 0);
}

void CWorldCommunication::AddToCounter(int32_t counter, int32_t delta) {
  // Counters come from save games too; wrap like the stored 32 bits rather
  // than overflow.
  m_counters[counter] = static_cast<int32_t>(static_cast<uint32_t>(m_counters[counter]) + static_cast<uint32_t>(delta));
}

void CWorldCommunication::OnEvent(int32_t eventKind, CGameTime time, int32_t /*value*/) {
  using namespace message_log_detail;
  if (eventKind == CWorldEventLog::kKindLocationTakenByEnemy) {
    AddToCounter(kLocationsLost, 1);
    AddToCounter(kConquests, -1);
    // The kind is drawn before PostOnce looks for it, so each loss advances the generator even if
    // nothing is posted. Kinds 30 and 31 are checked separately, and both can appear in one
    // campaign.
    PostOnce(kFirstLossKind + static_cast<int32_t>(m_random->NextBelow(2)), time);
  } else if (eventKind == CWorldEventLog::kKindLocationTakenByPlayer) {
    AddToCounter(kConquests, 1);
    PostOnce(kFirstConquest, time);
    // The balance counts, not the total: three conquests and one loss leave 2, and this message
    // waits for the next conquest.
    if (m_counters[kConquests] > 2) PostOnce(kThirdConquest, time);
    if (m_counters[kConquests] > 4) PostOnce(kFifthConquest, time);
    m_counters[kLastConquestDay] = static_cast<int32_t>(time.GetDay());
  }
}

void CWorldCommunication::HourlyCheck(CGameTime time, CWorldFinances& finances) {
  using namespace message_log_detail;
  // Widening to 64 bits keeps the subtraction from overflowing on a loaded counter. With the last
  // conquest on day 10, day 15 gives 5 and stays silent, while day 16 gives 6 and posts. Before
  // the first conquest the count runs from day 0.
  if (static_cast<int64_t>(time.GetDay()) - m_counters[kLastConquestDay] > kIdleDays) {
    PostOnce(kFirstIdleKind + static_cast<int32_t>(m_random->NextBelow(3)), time);
  }
  for (int32_t pack = 0; pack < kGiftPackCount; ++pack) {
    // A reference, so that setting it marks the pack in the saved counters and later checks skip
    // it.
    int32_t& delivered = m_counters[kFirstGiftPackFlag + pack];
    if (delivered != 0) continue;
    delivered = 1;
    PostMessage(kGiftPacks[pack].messageKind, time, std::u16string_view(), 0);
    for (int16_t item : kGiftPacks[pack].items) finances.AddDeliveredItem(item);
  }
}

bool CWorldCommunication::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  uint32_t nextId = 0;
  StreamReadU32(stream, nextId);
  uint32_t count = 0;
  if (stream.HasFailed() ||
      !BaseStreamDetail::ReadStoredCount(stream, message_log_detail::kSmallestMessageBytes, count)) {
    return false;
  }
  std::vector<CMessage> messages;
  messages.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CMessage message;
    uint32_t kind = 0;
    uint32_t seconds = 0;
    uint32_t value = 0;
    StreamReadU32(stream, message.id);
    StreamReadU32(stream, kind);
    StreamReadU32(stream, seconds);
    StreamReadU8(stream, message.read);
    StreamReadWideString(stream, message.text);
    StreamReadU32(stream, value);
    if (stream.HasFailed()) return false;
    message.kind = static_cast<int32_t>(kind);
    message.time = CGameTime(seconds);
    message.value = static_cast<int32_t>(value);
    messages.push_back(std::move(message));
  }
  // Starting from the present counters lets a version 1 record, which has none, leave them
  // unchanged.
  std::array<int32_t, kCounterCount> counters = m_counters;
  if (version >= 2) {
    for (int32_t& counter : counters) StreamReadI32(stream, counter);
    if (stream.HasFailed()) return false;
  }
  // Nothing is assigned until every read has succeeded.
  m_nextId = nextId;
  m_messages = std::move(messages);
  m_counters = counters;
  return true;
}

bool CWorldCommunication::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  // The order must match LoadBody, with the counters after the messages. Kind and value pass
  // through unsigned casts that LoadBody reverses, so negative numbers survive.
  out.U32(m_nextId).U32(static_cast<uint32_t>(m_messages.size()));
  for (const CMessage& message : m_messages) {
    out.U32(message.id).U32(static_cast<uint32_t>(message.kind)).U32(message.time.GetSeconds());
    out.U8(message.read).Wide(message.text).U32(static_cast<uint32_t>(message.value));
  }
  for (int32_t counter : m_counters) out.I32(counter);
  return out.Ok();
}

}  // namespace Logic::KS
