/*
 * Turns event codes into the kind, picture and colour class of an event-log line, and chooses what
 * a character says when addressed. The log lookups are stateless scans of small tables. The
 * comment picker starts from the character's relation to side 0, its definition and the side of
 * the nearest world location, then fetches the text through the desktop. Its counters persist
 * between calls, so repeated requests step through the lines of a kind. Picking can also change
 * the character's side and role.
 */
#include "client/interface/combat_hud_events.h"

#include <algorithm>

#include "client/interface/desktop.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"

namespace combat_hud_events {

struct CPair {
  int32_t key;
  int32_t value;
};
// Event code to log kind. Several codes may share a kind: 16 and 17 both give 3.
constexpr CPair kEventKinds[] = {{13, 0},  {8, 1},   {16, 3},  {17, 3},  {1, 6},   {4, 7},   {6, 8},
                                 {21, 10}, {48, 12}, {47, 13}, {46, 14}, {49, 15}, {50, 16}, {51, 17}};
// Log kind to image id. The closing -1 pair ends the scan in EventLogImage, which has no other
// bound, so it must stay last.
constexpr CPair kImages[] = {{0, 369},  {1, 373},  {2, 371},  {3, 370},  {4, 379},  {5, 374},
                             {6, 377},  {7, 378},  {8, 376},  {9, 372},  {10, 375}, {11, 380},
                             {12, 414}, {13, 416}, {14, 417}, {16, 415}, {-1, -1}};
constexpr int32_t kRedKinds[] = {0, 1, 2, 5, 6, 7, 8, 11, 16, 18};
constexpr int32_t kPlainKinds[] = {4, 10, 15, 20, 21};

// First text id of each comment kind, one row per variant. The closest bases are 16 apart, so a
// kVariants above 16 would run into another kind's lines.
constexpr int32_t kCommentBases[2][Client::Interface::CCommentPicker::kKinds] = {
    {3033, 3081, 3097, 3113, 3231, 3247, 3263, 3049, 3065, 3129, 3145, 3161},
    {3295, 3343, 3359, 3375, 3231, 3247, 3263, 3311, 3327, 3391, 3407, 3423}};

constexpr int32_t kQuestPerson = 4;
constexpr int32_t kQuestPersonSide = 4;
constexpr int32_t kSelfDefender = 3;
constexpr int32_t kHostile = 2;

}  // namespace combat_hud_events

namespace che = combat_hud_events;

namespace Client::Interface {

// The position is converted from level to map coordinates before the search. Null without a
// running level or a world.
const Logic::KS::CWorldObjectLocation* NearestWorldLocation(Logic::KS::CSystem& logic,
                                                            const Logic::KS::CPlayer& character) {
  Logic::KS::CLevelInstance* level = logic.GetLevelInstance();
  Logic::KS::CWorld* world = logic.GetWorld();
  if (level == nullptr || world == nullptr) return nullptr;
  const CMatVector2 point = level->GetPlacement().LevelToMap(character.GetPosition());
  return world->GetMap().GetLocations().FindNearestLocation(point, false);
}

int32_t EventLogKindOfEvent(int32_t eventCode) {
  for (const che::CPair& pair : che::kEventKinds) {
    if (pair.key == eventCode) return pair.value;
  }
  return -1;
}

int32_t EventLogImage(int32_t logKind) {
  for (const che::CPair* pair = che::kImages; pair->key != -1; ++pair) {
    if (pair->key == logKind) return pair->value;
  }
  return -1;
}

// Kinds in neither list, including the -1 of an unmapped event, get class 1.
int32_t EventLogColorClass(int32_t logKind) {
  if (std::find(std::begin(che::kRedKinds), std::end(che::kRedKinds), logKind) != std::end(che::kRedKinds)) return 2;
  if (std::find(std::begin(che::kPlainKinds), std::end(che::kPlainKinds), logKind) != std::end(che::kPlainKinds))
    return 0;
  return 1;
}

// --- comments ------------------------------------------------------------------------------

std::u16string CCommentPicker::GetCommentText(int32_t kind, int32_t variant) {
  if (kind < 0 || kind >= kKinds || variant < 0 || variant > 1) return {};
  // Each variant and kind pair has its own counter, even where both rows share a base. Kind 7 of
  // variant 1 with its counter at 2 gives 3311 + 2 = 3313.
  int32_t& counter = m_counters[static_cast<size_t>(variant * kKinds + kind)];
  const int32_t id = che::kCommentBases[variant][kind] + counter;
  counter = (counter + 1) % kVariants;
  return m_desktop->GetText(CDesktop::kCharacterTexts, id);
}

std::u16string CCommentPicker::GetQuestCommentText(int32_t comment) {
  if (comment < 0 || comment > 1) return {};
  // The quest counters lie behind the two blocks of kKinds used by GetCommentText, so the array
  // needs room for both.
  int32_t& counter = m_counters[static_cast<size_t>(2 * kKinds + comment)];
  const int32_t id = kQuestComments[comment] + counter;
  counter = (counter + 1) % kQuestVariants;
  return m_desktop->GetText(CDesktop::kCharacterTexts, id);
}

// Returns true only with a text to show. The side and role changes of the quest branch stay in
// force even when the text turns out empty and the result is false.
bool CCommentPicker::PickComment(Logic::KS::CWorldCharacter& character, Logic::KS::CSystem& logic,
                                 std::u16string& text) {
  text.clear();
  if (Logic::KS::GetSideRelation(0, character.GetSide()) == che::kHostile) return false;
  Logic::KS::CLevelInstance* level = logic.GetLevelInstance();
  Logic::KS::CWorld* world = logic.GetWorld();
  if (level == nullptr || logic.GetWorldLink() == nullptr || world == nullptr) return false;
  Logic::KS::CCombat* combat = level->GetCombat();
  const Logic::KS::CPlayer* body = combat != nullptr ? combat->GetPlayerById(character.GetId()) : nullptr;
  const Logic::KS::CWorldObjectLocation* location = body != nullptr ? NearestWorldLocation(logic, *body) : nullptr;
  // Without a body in the combat there is no location, which counts as not calm.
  const bool calm = location != nullptr && (location->GetSide() == 0 || location->GetSide() == 1);
  const Logic::KS::CCharacterDefinition& description = character.GetDefinition();
  const bool trade = !description.traderGoods.empty();
  const bool busy = !calm || trade;
  // The character's own line comes first, but only when busy. In a calm place, someone without
  // trader goods falls through to the quest or general lines despite having a text index.
  if (description.textIndex != -1 && busy) {
    text = m_desktop->GetText(CDesktop::kCharacterTexts, description.textIndex + kOwnCommentBase);
  } else if (description.side == che::kQuestPerson) {
    if (world->GetQuests().HasOpenQuestFor(description.name)) {
      text = GetQuestCommentText(1);
      // The branch tests the definition's side, while this sets the live character's side, the one
      // the hostility check above reads on the next call.
      character.SetSide(che::kQuestPersonSide);
      if (body != nullptr) {
        Logic::KS::CPlacementRole role;
        role.kind = che::kSelfDefender;
        const CMatVector3 at = body->GetPosition();
        // The route is a single point, the body's present position.
        role.route3d.push_back({at.x, at.y, at.z});
        level->AssignRole(character.GetId(), role);
      }
    } else {
      text = GetQuestCommentText(0);
    }
  } else {
    // Type 4 in a calm place without goods takes kind 5, base 3247; when busy it takes kind 0,
    // base 3033. Unlisted types leave the text empty.
    switch (description.npcType) {
      case 0:
      case 2: text = GetCommentText(busy ? 0 : 2, 0); break;
      case 1: text = GetCommentText(7, 0); break;
      case 3: text = GetCommentText(7, 1); break;
      case 4: text = GetCommentText(busy ? 0 : 5, 0); break;
      default: break;
    }
  }
  // A person with nothing to say shows no empty bubble.
  return !text.empty();
}

}  // namespace Client::Interface
