/*
 * Checks whether the player has done what a tutorial step asks for. Test reads the game state
 * through CTutorialWorld and answers done, pending or failed, while CollectMarkerPositions appends
 * the places to point out for that step. Some conditions need Start first, so that earlier camera
 * use or an old selection does not count. The conditions about mercenaries share one Test, which
 * picks the characters and leaves the check of a single one to TestMerc.
 */
#include "presentation/tutorial_conditions.h"

#include <algorithm>
#include <cmath>

namespace Game::KS {

namespace {

// Indexed by the camera type, so kPan to kReset must stay within 0 to 3. The comparison is strict:
// a threshold of 0 still needs some usage.
constexpr float kCameraThresholds[4] = {2.5f, 2.5f, 1.2f, 0.0f};
constexpr float kSelectionGrace = 2.0f;
constexpr float kFullMagazine = 0.999f;
constexpr int32_t kCommandGoto = 7;
constexpr int32_t kCommandAttack = 18;
constexpr float kPlannedGotoReach = 10.0f;
constexpr float kPlannedAttackReach = 1.0f;

int32_t DoneIf(bool done) { return done ? kTutorialDone : kTutorialPending; }

// A planned lesson: exactly a move near the box, then an attack on the dummy.
bool HasPlannedMoveAndAttack(CTutorialWorld& world, const char* name, const char* box, const char* dummy) {
  std::vector<CTutorialCommand> commands;
  world.GetQueuedCommands(name, commands);
  CMatVector3 boxPoint;
  CMatVector3 dummyPoint;
  if (commands.size() != 2 || !world.FindBox(box, boxPoint) || !world.FindVehicle(dummy, dummyPoint)) return false;
  const CTutorialCommand& move = commands.front();
  const CTutorialCommand& attack = commands.back();
  const float dx = move.point.x - boxPoint.x;
  const float dz = move.point.z - boxPoint.z;
  // The move is measured on the ground plane, ignoring height, and the attack in all three
  // dimensions. A move off by 6 and 8 is exactly 10 away and fails; 6 and 7 give about 9.2 and
  // pass.
  return move.kind == kCommandGoto && std::sqrt(dx * dx + dz * dz) < kPlannedGotoReach &&
         attack.kind == kCommandAttack && (attack.point - dummyPoint).Length() < kPlannedAttackReach;
}

void AddBoxAndDummy(CTutorialWorld& world, const char* box, const char* dummy, std::vector<CMatVector3>& out) {
  CMatVector3 point;
  // A name that is not found adds no marker, so the output may grow by none, one or two points.
  if (world.FindBox(box, point)) out.push_back(point);
  if (world.FindVehicle(dummy, point)) out.push_back(point);
}

}  // namespace

int32_t CTutorialConditionCombatItemAllGone::Test(CTutorialWorld& world) {
  std::vector<CTutorialItem> items;
  world.GetCombatItemsOfKind(m_value, items);
  // Also done at once when no such item existed to begin with.
  return DoneIf(items.empty());
}

void CTutorialConditionCombatItemAllGone::CollectMarkerPositions(CTutorialWorld& world,
                                                                 std::vector<CMatVector3>& out) const {
  std::vector<CTutorialItem> items;
  world.GetCombatItemsOfKind(m_value, items);
  for (const CTutorialItem& item : items) out.push_back(item.position);
}

int32_t CTutorialConditionCombatItemStatus::Test(CTutorialWorld& world) {
  CTutorialItem item;
  // An item that cannot be found leaves the step pending; it does not fail.
  return DoneIf(world.GetCombatItem(m_itemId, item) && item.state == m_state);
}

void CTutorialConditionCombatItemStatus::CollectMarkerPositions(CTutorialWorld& world,
                                                                std::vector<CMatVector3>& out) const {
  CTutorialItem item;
  if (world.GetCombatItem(m_itemId, item)) out.push_back(item.position);
}

int32_t CTutorialConditionCombatItemInBox::Test(CTutorialWorld& world) {
  std::vector<CTutorialItem> grenades;
  world.GetCombatItemsOfKind(kTutorialItemGrenade, grenades);
  // One grenade inside is enough, and just its position at the moment of the test counts.
  return DoneIf(std::any_of(grenades.begin(), grenades.end(),
                            [&](const CTutorialItem& grenade) { return world.BoxContains(m_box, grenade.position); }));
}

void CTutorialConditionCombatItemInBox::CollectMarkerPositions(CTutorialWorld& world,
                                                               std::vector<CMatVector3>& out) const {
  CMatVector3 point;
  if (world.FindBox(m_box, point)) out.push_back(point);
}

int32_t CTutorialConditionTargetContext::Test(CTutorialWorld& world) {
  std::string selected;
  int32_t kind = -1;
  return DoneIf(world.GetTargetContext(selected, kind) && selected == m_name && kind == m_kind);
}

int32_t CTutorialConditionPlanMode::Test(CTutorialWorld& world) {
  switch (m_lesson) {
    case 0: return DoneIf(world.IsPlanMode());
    case 1: return DoneIf(HasPlannedMoveAndAttack(world, "Joker", "backyard_shoot_a", "targetdummy_shoot_a"));
    case 2: return DoneIf(HasPlannedMoveAndAttack(world, "Hartman", "backyard_shoot_d", "targetdummy_shoot_d"));
    case 3:
      return DoneIf(world.GetGroupedCommandKind("Joker") == kCommandAttack &&
                    world.GetGroupedCommandKind("Hartman") == kCommandAttack);
    // Reads the current mode alone, so it is also done if plan mode was not on before.
    case 4: return DoneIf(!world.IsPlanMode());
    default: return kTutorialPending;
  }
}

void CTutorialConditionPlanMode::CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const {
  if (m_lesson == 1) AddBoxAndDummy(world, "backyard_shoot_a", "targetdummy_shoot_a", out);
  if (m_lesson == 2) AddBoxAndDummy(world, "backyard_shoot_d", "targetdummy_shoot_d", out);
}

void CTutorialConditionSelectPlayer::Start(CTutorialWorld& world) {
  // A step asking for one character must see a fresh selection; with several names the present
  // selection may already count.
  if (m_names.size() == 1) world.ClearSelection();
}

int32_t CTutorialConditionSelectPlayer::Test(CTutorialWorld& world) {
  size_t count = 0;
  bool stranger = false;
  // Counts the wanted names among the selected ones; comparing that count with the list's size
  // works as long as neither list repeats a name.
  for (const std::string& selected : world.GetSelectedNames()) {
    if (std::find(m_names.begin(), m_names.end(), selected) != m_names.end()) {
      ++count;
    } else {
      stranger = true;
    }
  }
  // Comes before the done test. Up to a clock of 2 a stranger is tolerated: two wanted characters
  // plus a stranger are done at 1 but failed at 3.
  if (GetClock() > kSelectionGrace && stranger) return kTutorialFailed;
  return DoneIf(count == m_names.size());
}

void CTutorialConditionCamera::Start(CTutorialWorld& world) {
  if (m_type == kFollow) {
    // If the camera already follows the wanted character, the step would otherwise be done without
    // any action.
    world.StopFollowing();
  } else if (m_type >= kPan && m_type <= kReset) {
    world.ClearCameraUsage(m_type);
  }
}

int32_t CTutorialConditionCamera::Test(CTutorialWorld& world) {
  if (m_type == kFollow) {
    const std::string followed = world.GetFollowedName();
    if (followed == m_name) return kTutorialDone;
    // Following nobody is merely unfinished, whereas following someone else fails the step.
    return followed.empty() ? kTutorialPending : kTutorialFailed;
  }
  // Also keeps the threshold lookup below within its array.
  if (m_type < kPan || m_type > kReset) return kTutorialPending;
  return DoneIf(world.GetCameraUsage(m_type) > kCameraThresholds[m_type]);
}

int32_t CTutorialConditionMerc::Test(CTutorialWorld& world) {
  if (m_who == kNamed) {
    CTutorialCharacter character;
    // A named character who is missing, inactive or dead can no longer meet the condition, so this
    // fails instead of waiting.
    if (!world.FindCharacter(m_name, character) || !character.active || character.dead) return kTutorialFailed;
    return DoneIf(TestMerc(character, world));
  }
  std::vector<CTutorialCharacter> players;
  world.GetActivePlayers(players);
  if (m_who == kAny) {
    for (const CTutorialCharacter& player : players) {
      if (TestMerc(player, world)) return kTutorialDone;
    }
    return kTutorialPending;
  }
  // Any other setting requires the whole group to pass in the same test. With no active players
  // the loop has nothing to refuse and the answer is done.
  for (const CTutorialCharacter& player : players) {
    if (!TestMerc(player, world)) return kTutorialPending;
  }
  return kTutorialDone;
}

bool CTutorialConditionMercInventory::TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) {
  const auto holds = [this](const CTutorialSlot& slot) { return slot.item == m_item; };
  const auto* bodyEnd = character.body + CTutorialCharacter::kBodySlots;
  const auto* bagEnd = character.bag + CTutorialCharacter::kBagSlots;
  switch (m_check) {
    // Only the body slots count here, and the amount is not looked at: a slot with amount 0 passes
    // this check but adds nothing to the next one.
    case 0: return std::any_of(character.body, bodyEnd, holds);
    case 1: {
      // Sums body and bag in 64 bits, so large amounts cannot overflow the total.
      int64_t amount = 0;
      for (const auto* slot = character.body; slot != bodyEnd; ++slot) amount += holds(*slot) ? slot->amount : 0;
      for (const auto* slot = character.bag; slot != bagEnd; ++slot) amount += holds(*slot) ? slot->amount : 0;
      return amount > 0;
    }
    case 2: {
      // The item must be in full condition, in either the body or the bag; a damaged one does not
      // count.
      const float maximum = world.GetItemMaximumCondition(m_item);
      const auto whole = [&](const CTutorialSlot& slot) { return holds(slot) && slot.condition >= maximum; };
      return std::any_of(character.body, bodyEnd, whole) || std::any_of(character.bag, bagEnd, whole);
    }
    default: return false;
  }
}

bool CTutorialConditionMercStatus::TestMerc(const CTutorialCharacter& character, CTutorialWorld& /*world*/) {
  switch (m_type) {
    case 0:
      // The factor absorbs rounding without letting a round go missing in ordinary magazines: for
      // a size of 30 the bound is 29.97, so 30 passes and 29 does not. A size of 0 passes.
      return static_cast<float>(character.magazineLoaded) >= kFullMagazine * static_cast<float>(character.magazineSize);
    case 1: return character.fireMode == 0;
    case 2: return character.fireMode == 1;
    // Being at or above the maximum counts as full.
    case 3: return character.pool0 >= character.pool0Maximum;
    default: return false;
  }
}

bool CTutorialConditionMercDamageVehicle::TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) {
  const std::vector<std::string> damagers = world.TakeVehicleDamagers(m_vehicle);
  return std::find(damagers.begin(), damagers.end(), character.name) != damagers.end();
}

void CTutorialConditionMercDamageVehicle::CollectMarkerPositions(CTutorialWorld& world,
                                                                 std::vector<CMatVector3>& out) const {
  CMatVector3 point;
  if (world.FindVehicle(m_vehicle, point)) out.push_back(point);
}

bool CTutorialConditionMercStance::TestMerc(const CTutorialCharacter& character, CTutorialWorld& /*world*/) {
  return character.stance == m_stance;
}

bool CTutorialConditionMercInBox::TestMerc(const CTutorialCharacter& character, CTutorialWorld& world) {
  // Tests where the character is now; having passed through the box earlier does not count.
  return world.BoxContains(m_box, character.position);
}

void CTutorialConditionMercInBox::CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const {
  CMatVector3 point;
  if (world.FindBox(m_box, point)) out.push_back(point);
}

}  // namespace Game::KS
