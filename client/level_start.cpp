#include "client/level_start.h"

#include <cstdio>
#include <vector>

#include "code_shared/base/progress.h"
#include "code_shared/base/state_report.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/combat_item.h"
#include "rules/ai/combat_ground.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_character.h"

namespace Client {

namespace {

// The statistics counters of rockets and bullets fired, and of shots that
// hit.
constexpr int32_t kCounterShots = 6;
constexpr int32_t kCounterBurstShots = 7;
constexpr int32_t kCounterShotsHit = 8;
constexpr int32_t kSideCount = 8;

bool IsStanding(const Logic::KS::CPlayer& player) {
  constexpr uint32_t kOut = Logic::KS::CWorldCharacter::kFlagDead | Logic::KS::CWorldCharacter::kFlagDowned;
  return player.IsActive() && (player.GetWorldCharacter().GetFlags() & kOut) == 0;
}

// What a player sees of the fight: each character's side, place on the
// ground, whether it stands and how alert it is; per side the characters in
// the level, those standing and the shots they fired; each member of the
// squad's place and health; each character's health, shots fired and shots
// that hit, and its stance; each door's state; each grenade on its way,
// where it is and who threw it; how many explosions went off since the level
// began.
void ReportFight(const Logic::KS::CCombat& combat, size_t explosions, CBaseStateReport::CLines& lines) {
  int32_t present[kSideCount] = {};
  int32_t standing[kSideCount] = {};
  int32_t shots[kSideCount] = {};
  for (const auto& [id, player] : combat.GetPlayers()) {
    const Logic::KS::CWorldCharacter& character = player->GetWorldCharacter();
    const int32_t side = character.GetSide();
    if (side < 0 || side >= kSideCount) continue;
    ++present[side];
    if (IsStanding(*player)) ++standing[side];
    const Logic::KS::CWorldCharacterStatistics& statistics = character.GetStatistics();
    const int32_t fired = statistics.GetCounter(kCounterShots) + statistics.GetCounter(kCounterBurstShots);
    shots[side] += fired;
    const CMatVector3 at = player->GetPosition();
    lines.Add("character", id, side, at.x, at.z, IsStanding(*player) ? 1 : 0, player->GetAlertState());
    lines.Add("fighter", id, character.GetHealth(), fired, statistics.GetCounter(kCounterShotsHit));
    // 0 prone, 1 ducked, 2 standing, 3 aiming.
    if (const auto* tactical = dynamic_cast<const Logic::KS::CTacticalPlayer*>(player.get()))
      lines.Add("fighter_stance", id, tactical->GetStance());
    if (side == 0) lines.Add("squad_member", id, at.x, at.y, at.z, character.GetHealth());
  }
  for (int32_t side = 0; side < kSideCount; ++side) {
    if (present[side] > 0) lines.Add("side", side, present[side], standing[side], shots[side]);
  }
  for (const auto& [id, item] : combat.GetCombatItems()) {
    const int32_t kind = item->GetKind();
    if (kind == Logic::KS::CCombatItem::kKindDoor) {
      lines.Add("door", id, item->GetState());
      // A door the player's side knows: its panel under the pointer.
      if (combat.GetKnowledge().KnowsItem(id)) lines.Add("door_known", id);
    }
    // Doors by the level's numbers, mines and explosives spots: what a
    // player sees opened, cleared or blown up.
    if (const auto* door = dynamic_cast<const Logic::KS::CCombatItemDoor*>(item.get())) {
      lines.Add("level_item", id, kind, door->GetState(), door->GetDoorNumber());
    } else if (kind == Logic::KS::CCombatItem::kKindMine || kind == Logic::KS::CCombatItem::kKindExplosivesSpot) {
      lines.Add("level_item", id, kind, item->GetState(), item->GetNumber());
    }
    // A grenade on its way or lying, with the character who threw it (the
    // computer's throws too): -1 when no character of the fight threw it.
    if (item->GetKind() == Logic::KS::CCombatItem::kKindGrenade) {
      const CMatVector3 at = item->GetPosition();
      const int32_t thrower = combat.GetPlayerById(item->GetOwnerId()) != nullptr ? item->GetOwnerId() : -1;
      lines.Add("grenade", id, at.x, at.y, at.z, thrower);
    }
  }
  lines.Add("explosions", static_cast<int64_t>(explosions));
}

}  // namespace

CLevelStart::CLevelStart(std::string dataRoot, Game::KS::CSystem& game)
    : m_dataRoot(std::move(dataRoot)), m_game(game) {
  CBaseStateReport::Instance().Register(this, "fight", [this](CBaseStateReport::CLines& lines) {
    Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
    Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
    if (const Logic::KS::CCombat* combat = instance != nullptr ? instance->GetCombat() : nullptr)
      ReportFight(*combat, m_explosions.size(), lines);
  });
}

CLevelStart::~CLevelStart() { CBaseStateReport::Instance().Unregister(this); }

std::unique_ptr<Logic::KS::CLevelInstance> CLevelStart::Create(CBaseProgress* /*progress*/,
                                                               const std::string& levelFile) {
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  if (logic == nullptr || logic->GetLevel() == nullptr || logic->GetWorld() == nullptr) return nullptr;
  // The running instance refers to the ground: it goes first.
  if (logic->GetLevelInstance() != nullptr) logic->ReleaseLevel();
  m_ground.reset();
  m_explosions.clear();

  // The ground of the level from what the game ships beside its file: the
  // navigation mesh and the walls and solids that shots and sight meet.
  auto ground = std::make_unique<Logic::KS::CCombatGround>();
  std::string error;
  if (!ground->OpenLevel(m_dataRoot, levelFile, m_files, error)) {
    std::fprintf(stderr, "%s: %s; the level runs without a fight\n", levelFile.c_str(), error.c_str());
    return nullptr;
  }
  Logic::KS::CLevelEnvironment environment;
  environment.dataPath = m_dataRoot;
  environment.levelFile = levelFile;
  environment.level = logic->GetLevel();
  environment.files = &m_files;
  environment.world = logic->GetWorld();
  environment.catalogue = &logic->GetCatalogue();
  environment.random = &logic->GetRandom();
  environment.statistics = m_game.GetNetwork();
  environment.prepareCharacter = [this, logic](const std::string& name, int32_t side, Logic::KS::CPlacementRole& role) {
    Logic::KS::CWorldCharacter* character =
        logic->PrepareCombatCharacter(name, side, role, Logic::KS::CSystem::SpawnKindFor(side, role));
    if (character != nullptr && m_prepared) m_prepared(*character);
    return character;
  };
  std::unique_ptr<Logic::KS::CSystemLevelInstance> instance = ground->StartLevel(environment, error);
  if (!instance) {
    std::fprintf(stderr, "%s: %s\n", levelFile.c_str(), error.c_str());
    return nullptr;
  }
  m_ground = std::move(ground);
  return instance;
}

Logic::KS::CCombat* CLevelStart::RunningCombat() {
  if (m_ground == nullptr) return nullptr;
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  if (instance == nullptr) {
    // The level was left: its ground goes with it.
    m_ground.reset();
    return nullptr;
  }
  return instance->GetCombat();
}

void CLevelStart::BeforeLogic() {
  // The characters placed since the last frame (all of them before the
  // first) get their hit zones now, as the headless fight makes them right
  // after placing them; otherwise their bodies would be made after the
  // frame's grenades and blasts, in another order, and the fight would go
  // another way from the same seed.
  if (Logic::KS::CCombat* combat = RunningCombat()) m_ground->SyncScene(*combat);
}

void CLevelStart::StepAfterLogic(float scaledStep) {
  Logic::KS::CCombat* combat = RunningCombat();
  if (combat == nullptr) return;
  for (const auto& [id, item] : combat->GetCombatItems())
    if (item->GetKind() == Logic::KS::CCombatItem::kKindExplosion) m_explosions.insert(id);
  // Thrown things fly in the ground's scene while the fight runs.
  if (scaledStep > 0.0f) {
    m_ground->StepAfterLogic(*combat, scaledStep);
  } else {
    m_ground->SyncScene(*combat);
  }
}

}  // namespace Client
