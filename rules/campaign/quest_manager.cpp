/*
 * Keeps the running state of the quests and carries it through offer, activation, counting,
 * reporting and payment. ActivateQuest and CompleteQuest move a quest on, and CompleteQuest queues
 * rewards that the next Update pays before it counts conditions. Counting sets `complete`, which
 * CanReport demands before a quest can be handed in. Changed quests gather as pointers in
 * m_changed until ClearChanged, so the states must stay at their addresses: reset and load write
 * into the existing objects.
 */
#include "rules/campaign/quest_manager.h"

#include <algorithm>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_condition.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

namespace quest_manager_detail {

// Smallest stored quest state: number, version, two days, three bytes and
// the progress count; smallest pending reward: quest, character, reward.
constexpr uint32_t kSmallestStateBytes = 4 + 1 + 4 + 4 + 3 + 4;
// The 18 is three slots of 2 + 4 bytes; the value and the length of an empty text follow, 36 bytes
// in total. These sums mirror the SaveBody layouts and must change with them.
constexpr uint32_t kSmallestRewardBytes = 4 + 4 + 1 + 1 + 18 + 4 + 4;
constexpr uint32_t kProgressBytes = 5;

// Counts grow frame by frame; they stop at the 32-bit limits instead of
// wrapping into the negative and undoing a quest's progress.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

}  // namespace quest_manager_detail

// Progress entry i belongs to condition i of the definition, so the size is set before Reset
// clears the entries. The definition is pointed to, not copied, and must outlive the state.
CQuestState::CQuestState(const CQuestDefinition& definition) : m_definition(&definition) {
  progress.resize(definition.conditions.size());
  Reset();
}

void CQuestState::Reset() {
  daysLeft = m_definition->timeLimitDays;
  startDay = -1;
  state = m_definition->activeAtStart ? kActive : (m_definition->locked ? kLocked : kAvailable);
  changed = false;
  complete = false;
  for (CProgress& entry : progress) entry = CProgress{};
}

int32_t CQuestState::CountCondition(const CWorldQuestCondition& condition, const CWorld& world,
                                    const Logic::CLevel* level, const CCombat* combat) const {
  int32_t count = condition.EvaluateWorld(world);
  if (level != nullptr && combat != nullptr) {
    count = quest_manager_detail::SaturatingAdd(count, condition.EvaluateLevel(*level, *combat));
  }
  return count;
}

bool CQuestState::Update(const CWorld& world, const Logic::CLevel* level, const CCombat* combat) {
  using quest_manager_detail::SaturatingAdd;
  const auto& conditions = m_definition->conditions;
  const size_t steps = std::min(conditions.size(), progress.size());
  if (state == kAvailable || state == kLocked) {
    for (size_t i = 0; i < steps; ++i) {
      if (!conditions[i]->CountsBeforeActivation()) continue;
      // Conditions that count early add up here while the quest is on offer or locked, without
      // setting `done` or `complete`. ActivateQuest keeps these counts, so an accumulating
      // condition with target 5 and 3 counted early needs 2 more.
      progress[i].count = SaturatingAdd(progress[i].count, CountCondition(*conditions[i], world, level, combat));
    }
    return false;
  }
  if (state != kActive) return false;
  const bool wasComplete = complete;
  // Worked out afresh on an active update: one unmet condition clears it, so a quest can become
  // incomplete again when a count drops. A quest without conditions is complete at its first
  // active update.
  complete = true;
  for (size_t i = 0; i < steps; ++i) {
    const CWorldQuestCondition& condition = *conditions[i];
    const int32_t count = CountCondition(condition, world, level, combat);
    // With a target of 3 and readings of 1 and then 2, an accumulating condition reaches 3 and is
    // done, while another holds just the latest reading, 2, and is not.
    progress[i].count = condition.Accumulates() ? SaturatingAdd(progress[i].count, count) : count;
    // Signed: a negative count never reaches a target.
    progress[i].done = progress[i].count >= condition.GetTarget();
    if (!progress[i].done) complete = false;
  }
  const bool report = changed || complete != wasComplete;
  changed = false;
  // The limit runs only while the quest is incomplete, so one waiting to be reported does not
  // fail. The start day is taken at the first such update, not at activation. Limit 3 and start
  // day 10 give 3 + 10 - 12 = 1 day left on day 12 and 0 on day 13, which fails the quest.
  if (!complete && m_definition->timeLimitDays > 0) {
    const int32_t day = static_cast<int32_t>(world.GetTime().GetSeconds() / CGameTime::kSecondsPerDay);
    if (startDay == -1) startDay = day;
    daysLeft = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(m_definition->timeLimitDays) + startDay - day, INT32_MIN, INT32_MAX));
    if (daysLeft <= 0) {
      state = kFailed;
      return true;
    }
  }
  return report;
}

bool CQuestState::HasConditionFor(const std::string& typeName) const {
  for (const auto& condition : m_definition->conditions) {
    if (condition->IsAbout(typeName)) return true;
  }
  return false;
}

bool CQuestState::SaveBody(CBaseStreamOut& stream) const {
  CRecordOut out(stream);
  out.U8(kBodyVersion).I32(daysLeft).I32(startDay).U8(static_cast<uint8_t>(state));
  out.U8(changed ? 1 : 0).U8(complete ? 1 : 0).U32(static_cast<uint32_t>(progress.size()));
  for (const CProgress& entry : progress) out.I32(entry.count).U8(entry.done ? 1 : 0);
  return out.Ok();
}

bool CQuestState::LoadBody(CBaseStreamIn& stream) {
  uint8_t version = 0;
  int32_t loadedDaysLeft = 0;
  int32_t loadedStartDay = 0;
  uint8_t loadedState = 0;
  uint8_t loadedChanged = 0;
  uint8_t loadedComplete = 0;
  StreamReadU8(stream, version);
  StreamReadI32(stream, loadedDaysLeft);
  StreamReadI32(stream, loadedStartDay);
  StreamReadU8(stream, loadedState);
  StreamReadU8(stream, loadedChanged);
  StreamReadU8(stream, loadedComplete);
  uint32_t count = 0;
  if (stream.HasFailed() || loadedState > kLocked ||
      !BaseStreamDetail::ReadStoredCount(stream, quest_manager_detail::kProgressBytes, count)) {
    return false;
  }
  // Sized by the definition's conditions, not by the stored count: with 3 conditions and 2 stored
  // entries the third stays at zero. Surplus entries must still be read so that the stream stands
  // at the next record. Members are assigned after the last check, so a failed load changes
  // nothing.
  std::vector<CProgress> loaded(progress.size());
  for (uint32_t i = 0; i < count; ++i) {
    int32_t value = 0;
    uint8_t done = 0;
    StreamReadI32(stream, value);
    StreamReadU8(stream, done);
    if (stream.HasFailed()) return false;
    if (i < loaded.size()) loaded[i] = CProgress{value, done == 1};
  }
  daysLeft = loadedDaysLeft;
  startDay = loadedStartDay;
  state = loadedState;
  changed = loadedChanged == 1;
  complete = loadedComplete == 1;
  progress = std::move(loaded);
  return true;
}

CWorldQuestManager::CWorldQuestManager(const CQuestDefinitionMap& definitions, CWorldCommunication& messages)
    : CFileObject(FileTag::kWorldQuestManager, FileVersion::kWorldQuestManager), m_messages(messages) {
  for (const auto& [number, definition] : definitions) m_quests.push_back(std::make_unique<CQuestState>(*definition));
  m_pending.reserve(kReservedRewards);
}

CQuestState* CWorldQuestManager::FindQuestById(int32_t number) const {
  for (const auto& quest : m_quests) {
    if (quest->GetDefinition().number == number) return quest.get();
  }
  return nullptr;
}

bool CWorldQuestManager::HasOpenQuestFor(const std::string& name) const {
  for (const auto& quest : m_quests) {
    if (quest->state == CQuestState::kActive && !quest->complete && quest->HasConditionFor(name)) return true;
  }
  return false;
}

// Three passes rank the quests: one ready to be reported to this character, then one the character
// offers, then one the character gave that is still running. If quest 2 is on offer and quest 5 is
// ready to report, quest 5 is answered.
CQuestState* CWorldQuestManager::FindQuestForCharacter(const std::string& name) const {
  for (const auto& quest : m_quests) {
    if (quest->state == CQuestState::kActive && quest->complete && quest->GetDefinition().destination == name) {
      return quest.get();
    }
  }
  for (const auto& quest : m_quests) {
    if (quest->state == CQuestState::kAvailable && quest->GetDefinition().giver == name) return quest.get();
  }
  for (const auto& quest : m_quests) {
    if (quest->state == CQuestState::kActive && !quest->complete && quest->GetDefinition().giver == name) {
      return quest.get();
    }
  }
  return nullptr;
}

bool CWorldQuestManager::CanReport(int32_t number, const CWorldCharacter& character) const {
  const CQuestState* quest = FindQuestById(number);
  if (quest == nullptr || !quest->complete) return false;
  for (const auto& condition : quest->GetDefinition().conditions) {
    if (!condition->CanFulfil(character)) return false;
  }
  return true;
}

void CWorldQuestManager::ActivateQuest(int32_t number) {
  CQuestState* quest = FindQuestById(number);
  if (quest == nullptr) return;
  quest->state = CQuestState::kActive;
  MarkChanged(*quest);
}

bool CWorldQuestManager::CompleteQuest(int32_t number, CPlayer& player) {
  CQuestState* quest = FindQuestById(number);
  CWorldCharacter& character = player.GetWorldCharacter();
  // Checked before anything changes, because Fulfil takes things from the character one condition
  // after another and nothing here could give them back.
  if (quest == nullptr || !CanReport(number, character)) return false;
  quest->state = CQuestState::kCompleted;
  MarkChanged(*quest);
  bool handedOver = false;
  for (const auto& condition : quest->GetDefinition().conditions) {
    // Fulfil has to run for every condition, so the call must not sit behind a test of
    // `handedOver`. However many conditions took something, one event is posted.
    if (condition->Fulfil(character)) handedOver = true;
  }
  if (handedOver) {
    auto event = std::make_unique<CCharacterEvent>();
    event->Init(kEventItemsHandedOver, 0.0f);
    character.GetEventQueue().Post(std::move(event));
  }
  for (const CQuestReward& reward : quest->GetDefinition().rewards) {
    // The character is queued by id and looked up at payment, so the entry can be saved and does
    // not depend on the player object staying alive.
    m_pending.push_back(CQuestRewardEntry{number, character.GetId(), reward});
  }
  return true;
}

void CWorldQuestManager::CollectQuestTexts(std::vector<std::string>& out, int32_t state, bool complete) const {
  for (const auto& quest : m_quests) {
    if (quest->state != state || quest->complete != complete) continue;
    out.push_back(complete ? quest->GetDefinition().destination : quest->GetDefinition().giver);
  }
}

void CWorldQuestManager::MarkChanged(CQuestState& quest) {
  if (std::find(m_changed.begin(), m_changed.end(), &quest) == m_changed.end()) m_changed.push_back(&quest);
}

void CWorldQuestManager::ResetAll() {
  for (const auto& quest : m_quests) quest->Reset();
  m_pending.clear();
}

void CWorldQuestManager::Update(CWorld& world, const Logic::CLevel* level, CCombat* combat, CNetwork* statistics) {
  // Paying can queue nothing new, but take the list first all the same.
  const std::vector<CQuestRewardEntry> pending = std::move(m_pending);
  m_pending.clear();
  for (const CQuestRewardEntry& entry : pending) {
    const CQuestState* owner = FindQuestById(entry.questNumber);
    const std::string destination = owner != nullptr ? owner->GetDefinition().destination : std::string();
    CPlayer* receiver = nullptr;
    if (combat != nullptr && entry.characterId != -1) receiver = combat->GetPlayerById(entry.characterId);
    entry.reward.Apply(destination, world, receiver, combat, statistics);
    // Apply does nothing for this kind or for the e-mail below, so both are finished here. Only a
    // locked quest is made available: unlocking one that is already active or completed does not
    // set it back.
    if (entry.reward.type == CQuestReward::kUnlockQuest && entry.reward.value != -1) {
      CQuestState* unlocked = FindQuestById(entry.reward.value);
      if (unlocked != nullptr && unlocked->state == CQuestState::kLocked) unlocked->state = CQuestState::kAvailable;
    }
    if (entry.reward.type == CQuestReward::kEmail && entry.reward.value != -1) {
      m_messages.PostMessage(entry.reward.value, world.GetTime(), u"none", 1);
    }
  }
  for (const auto& quest : m_quests) {
    if (quest->Update(world, level, combat)) MarkChanged(*quest);
  }
}

bool CWorldQuestManager::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  using namespace quest_manager_detail;
  std::vector<CQuestState> before;
  before.reserve(m_quests.size());
  // Copies of the states and the pending list serve as the way back. `restore` writes them into
  // the existing objects, which keeps the pointers in m_changed valid. It moves the saved list
  // out, so it can run just once.
  for (const auto& quest : m_quests) before.push_back(*quest);
  std::vector<CQuestRewardEntry> pendingBefore = m_pending;
  const auto restore = [&] {
    for (size_t i = 0; i < m_quests.size(); ++i) *m_quests[i] = before[i];
    m_pending = std::move(pendingBefore);
    return false;
  };
  // Resetting first gives quests that the record does not mention their starting state instead of
  // their current progress.
  ResetAll();
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestStateBytes, count)) return restore();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t number = 0;
    StreamReadI32(stream, number);
    if (stream.HasFailed()) return restore();
    CQuestState* quest = FindQuestById(number);
    if (quest == nullptr || !quest->LoadBody(stream)) return restore();
  }
  if (!BaseStreamDetail::ReadStoredCount(stream, kSmallestRewardBytes, count)) return restore();
  for (uint32_t i = 0; i < count; ++i) {
    CQuestRewardEntry entry;
    StreamReadI32(stream, entry.questNumber);
    StreamReadI32(stream, entry.characterId);
    if (stream.HasFailed() || !entry.reward.LoadBody(stream)) return restore();
    m_pending.push_back(std::move(entry));
  }
  return true;
}

bool CWorldQuestManager::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.U32(static_cast<uint32_t>(m_quests.size()));
  for (const auto& quest : m_quests) {
    // The number goes ahead of the body because LoadBody needs it to pick the quest that reads the
    // body.
    out.I32(quest->GetDefinition().number);
    out.Nested(quest->SaveBody(stream));
  }
  out.U32(static_cast<uint32_t>(m_pending.size()));
  for (const CQuestRewardEntry& entry : m_pending) {
    out.I32(entry.questNumber).I32(entry.characterId);
    out.Nested(entry.reward.SaveBody(stream));
  }
  return out.Ok();
}

}  // namespace Logic::KS
