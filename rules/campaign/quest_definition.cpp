/*
 * Turns quest text into definitions and pays out the rewards they list. ReadQuestDefinitions
 * splits the text into entries and hands an entry's head and raw body to the CQuestDefinition
 * constructor, which runs a second parser over the body and appends conditions and rewards in the
 * order of the keys. Apply pays items, money, traders, joining and achievements. Unlocking a quest
 * and sending an e-mail are left to CWorldQuestManager::Update, which calls Apply first.
 */
#include "rules/campaign/quest_definition.h"

#include <utility>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/network.h"
#include "rules/campaign/quest_condition.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

namespace quest_definition_detail {

constexpr int32_t kQuest = static_cast<int32_t>(MakeFileTag("qust"));
constexpr CBaseKeyword kTopLevel[] = {{"Quest", kQuest}, {"end", -1}};

enum : int32_t {
  kVisitArea = static_cast<int32_t>(MakeFileTag("cnva")),
  kKillType = static_cast<int32_t>(MakeFileTag("cnkt")),
  kConquer = static_cast<int32_t>(MakeFileTag("cncl")),
  kItems = static_cast<int32_t>(MakeFileTag("cndi")),
  kRewardMoney = static_cast<int32_t>(MakeFileTag("rwmo")),
  kRewardItem = static_cast<int32_t>(MakeFileTag("rwit")),
  kRewardJoin = static_cast<int32_t>(MakeFileTag("rwjo")),
  kRewardQuest = static_cast<int32_t>(MakeFileTag("rwuq")),
  kRewardTrader = static_cast<int32_t>(MakeFileTag("rwut")),
  kRewardAchievement = static_cast<int32_t>(MakeFileTag("rwac")),
  kRewardEmail = static_cast<int32_t>(MakeFileTag("rwem")),
  kUnlocked = static_cast<int32_t>(MakeFileTag("unby")),
  kDestination = static_cast<int32_t>(MakeFileTag("stdn")),
  kTimeLimit = static_cast<int32_t>(MakeFileTag("tmlm")),
  kReportFile = static_cast<int32_t>(MakeFileTag("rpfl")),
  kActive = static_cast<int32_t>(MakeFileTag("acby")),
};

constexpr CBaseKeyword kBlockKeys[] = {
    {"ConditionVisitArea", kVisitArea},
    {"ConditionKillType", kKillType},
    {"ConditionConquerLocation", kConquer},
    {"ConditionItems", kItems},
    {"RewardMoney", kRewardMoney},
    {"RewardItem", kRewardItem},
    {"RewardJoin", kRewardJoin},
    {"RewardUnlockQuest", kRewardQuest},
    {"RewardUnlockTrader", kRewardTrader},
    {"RewardAchievement", kRewardAchievement},
    {"RewardEmail", kRewardEmail},
    {"UnlockedByDefault", kUnlocked},
    {"SetDestinationNPC", kDestination},
    {"TimeLimit", kTimeLimit},
    {"ReportFile", kReportFile},
    {"ActiveByDefault", kActive},
    {"end", -1},
};

// A missing number stores 0.
int32_t ReadNumber(CUtlScriptParser& parser) {
  int32_t value = 0;
  if (!parser.ReadInt(value)) return 0;
  return value;
}

std::string ReadText(CUtlScriptParser& parser) {
  std::string text;
  parser.ReadQuotedString(text);
  return text;
}

void PostRewardEvent(CWorldCharacter& character, int32_t kind, int32_t firstId) {
  auto event = std::make_unique<CCharacterEvent>();
  event->Init(kind, 0.2f);
  event->value = firstId;
  character.GetEventQueue().Post(std::move(event));
}

}  // namespace quest_definition_detail

CQuestReward::CQuestReward(int32_t rewardType) : type(rewardType) {}

CQuestReward::CQuestReward(int32_t rewardType, int32_t rewardValue) : type(rewardType), value(rewardValue) {}

CQuestReward::CQuestReward(int32_t rewardType, std::string rewardText)
    : type(rewardType), text(std::move(rewardText)) {}

bool CQuestReward::AddItem(int16_t itemIndex, int32_t count) {
  // -1 marks an empty slot, so the lowest free one is taken. Equal items are not merged: adding
  // item 5 twice uses two slots.
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    if (items[slot] != -1) continue;
    items[slot] = itemIndex;
    counts[slot] = count;
    return true;
  }
  return false;
}

void CQuestReward::Apply(const std::string& questText, CWorld& world, CPlayer* receiver, CCombat* combat,
                         CNetwork* statistics) const {
  using namespace quest_definition_detail;
  switch (type) {
    case kItem: {
      if (receiver == nullptr) return;
      CWorldCharacter& character = receiver->GetWorldCharacter();
      for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (items[slot] == -1 || counts[slot] <= 0) continue;
        int32_t taken = 0;
        // Units go in one at a time because the inventory may refuse some of them, which
        // AddNewItem answers with -1. With 5 units and room for 3, `taken` is 3 and `left` is 2:
        // kEventItem is posted for the item and the other 2 go on to the drop below.
        for (int32_t unit = 0; unit < counts[slot]; ++unit) {
          if (character.GetInventory().AddNewItem(items[slot], false) != -1) ++taken;
        }
        if (taken > 0) PostRewardEvent(character, kEventItem, items[slot]);
        const int32_t left = counts[slot] - taken;
        if (left <= 0) continue;
        const CItemRecord* record = world.GetCatalogue().GetItem(items[slot]);
        if (combat != nullptr && record != nullptr) {
          // A slot holds at most a 16-bit amount; bigger rests go in several.
          std::vector<CItemSlot> dropped;
          // A rest of 70000 becomes slots of 32767, 32767 and 4466; the last subtraction takes
          // `rest` below zero and ends the loop.
          for (int32_t rest = left; rest > 0; rest -= INT16_MAX) {
            dropped.emplace_back(*record, static_cast<int16_t>(rest < INT16_MAX ? rest : INT16_MAX));
          }
          combat->DropItems(true, false, receiver->GetPosition(), dropped);
        }
        PostRewardEvent(character, kEventItemDropped, -1);
      }
      return;
    }
    case kMoney:
      if (value <= 0) return;
      world.GetFinances().ChangeBalance(CWorldFinances::kKindQuestReward, questText, value);
      if (receiver != nullptr) PostRewardEvent(receiver->GetWorldCharacter(), kEventMoney, value);
      return;
    case kUnlockTrader:
      if (CWorldTrader* trader = world.FindTrader(text)) trader->Unlock();
      return;
    case kJoin:
      // The character who joins is looked up by the destination name passed in, not by the
      // reward's own text, so a SetDestinationNPC key also decides who joins.
      if (CWorldCharacter* character = world.FindCharacter(questText)) character->SetFlags(kFlagJoins, true);
      return;
    case kAchievement:
      // The stored value counts from 1 and the call from 0: value 1 unlocks achievement 0.
      if (statistics != nullptr) statistics->UnlockAchievement(value - 1);
      return;
    // kUnlockQuest and kEmail end here without effect; they need the quest list and the message
    // log, which the manager holds.
    default: return;
  }
}

bool CQuestReward::SaveBody(CBaseStreamOut& stream) const {
  CRecordOut out(stream);
  out.U8(kBodyVersion).U8(static_cast<uint8_t>(type));
  // An empty slot's -1 goes out as 0xFFFF and comes back as -1 through the signed read in
  // LoadBody. Unused slots are written too, so the part before the text is fixed at 2 + 3 * 6 + 4
  // = 24 bytes.
  for (int32_t slot = 0; slot < kSlotCount; ++slot) out.U16(static_cast<uint16_t>(items[slot])).I32(counts[slot]);
  out.I32(value).Narrow(text);
  return out.Ok();
}

bool CQuestReward::LoadBody(CBaseStreamIn& stream) {
  // Reads fill a local reward, and one failure check after the last of them decides whether it
  // replaces this one. The version is read to keep the position but is not compared.
  CQuestReward loaded;
  uint8_t version = 0;
  uint8_t loadedType = 0;
  StreamReadU8(stream, version);
  StreamReadU8(stream, loadedType);
  loaded.type = loadedType;
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    StreamReadI16(stream, loaded.items[slot]);
    StreamReadI32(stream, loaded.counts[slot]);
  }
  StreamReadI32(stream, loaded.value);
  StreamReadString(stream, loaded.text);
  if (stream.HasFailed()) return false;
  *this = std::move(loaded);
  return true;
}

// `destination` starts as the giver, so a quest is reported to whoever gave it unless a key names
// another. It copies the member, since `giverName` has been moved from by then; this relies on
// `giver` being declared before `destination`.
CQuestDefinition::CQuestDefinition(int32_t questNumber, std::string giverName, int32_t lines, const std::string& body)
    : number(questNumber), giver(std::move(giverName)), lineCount(lines), destination(giver) {
  using namespace quest_definition_detail;
  CUtlScriptParser parser(body);
  for (;;) {
    std::string word;
    const int32_t code = parser.ReadKeyword(kBlockKeys, word);
    if (word.empty()) break;
    switch (code) {
      case kVisitArea: {
        // The text is read in its own statement because C++ leaves the order of evaluating
        // arguments open, and the two reads must follow the order in the file. The same holds for
        // the item number in kItems and kRewardItem.
        std::string area = ReadText(parser);
        conditions.push_back(std::make_unique<CWorldQuestConditionAreaEntered>(std::move(area), ReadNumber(parser)));
        break;
      }
      case kKillType: {
        std::string type = ReadText(parser);
        conditions.push_back(std::make_unique<CWorldQuestConditionNPCKilled>(std::move(type), ReadNumber(parser)));
        break;
      }
      case kConquer: conditions.push_back(std::make_unique<CWorldQuestConditionOwnLocation>(ReadNumber(parser))); break;
      case kItems: {
        const int32_t item = ReadNumber(parser);
        conditions.push_back(std::make_unique<CWorldQuestConditionItems>(item, ReadNumber(parser)));
        break;
      }
      case kRewardMoney: rewards.emplace_back(CQuestReward::kMoney, ReadNumber(parser)); break;
      case kRewardItem: {
        CQuestReward reward(CQuestReward::kItem);
        const int32_t item = ReadNumber(parser);
        reward.AddItem(static_cast<int16_t>(item), ReadNumber(parser));
        rewards.push_back(std::move(reward));
        break;
      }
      case kRewardJoin: rewards.emplace_back(CQuestReward::kJoin); break;
      case kRewardQuest: rewards.emplace_back(CQuestReward::kUnlockQuest, ReadNumber(parser)); break;
      case kRewardTrader: rewards.emplace_back(CQuestReward::kUnlockTrader, ReadText(parser)); break;
      case kRewardAchievement: rewards.emplace_back(CQuestReward::kAchievement, ReadNumber(parser)); break;
      case kRewardEmail: rewards.emplace_back(CQuestReward::kEmail, ReadNumber(parser)); break;
      case kUnlocked: locked = false; break;
      case kDestination: destination = ReadText(parser); break;
      case kTimeLimit: timeLimitDays = ReadNumber(parser); break;
      case kReportFile: reportDocument = ReadNumber(parser); break;
      // Activity outranks the lock: CQuestState::Reset starts such a quest as active even when
      // `locked` is still true.
      case kActive: activeAtStart = true; break;
      default: break;  // not a key: ignored
    }
  }
}

// Defined here, where quest_condition.h is included: the header just forward-declares
// CWorldQuestCondition, and unique_ptr needs the full type to delete it.
CQuestDefinition::~CQuestDefinition() = default;

int32_t ReadQuestDefinitions(const std::string& text, CQuestDefinitionMap& definitions) {
  using namespace quest_definition_detail;
  CUtlScriptParser parser(text);
  int32_t read = 0;
  while (parser.SkipWhitespace(false) && parser.SkipComments()) {
    std::string word;
    if (!parser.ReadIdentifier(word) || word.empty()) break;
    if (LookupKeyword(word, kTopLevel) != kQuest) {
      if (!parser.SkipLine()) break;
      continue;
    }
    if (!parser.OpenBlock(true)) continue;
    int32_t number = 0;
    std::string giver;
    int32_t lineCount = 0;
    parser.ReadInt(number);
    parser.SkipComma();
    parser.ReadQuotedString(giver);
    parser.SkipComma();
    if (!parser.ReadInt(lineCount)) lineCount = 0;
    // A broken head or a missing body drops this entry and the search for the next one goes on
    // from here. A body that cannot be read stops the loop below, keeping the entries stored so
    // far.
    if (!parser.CloseBlock(true) || !parser.OpenBlock(false)) continue;
    std::string body;
    if (!parser.ReadBlock(body, false)) break;
    // Replacing an entry destroys the earlier definition. CQuestState keeps a plain pointer to its
    // definition, so the map must be filled before the manager is built from it and not reloaded
    // while the manager lives.
    definitions[number] = std::make_unique<CQuestDefinition>(number, std::move(giver), lineCount, body);
    ++read;
    parser.Advance();
  }
  return read;
}

}  // namespace Logic::KS
