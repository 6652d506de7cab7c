#include "presentation/system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/state_report.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/display/view.h"
#include "engine/game/entity.h"
#include "engine/game/ground_decals.h"
#include "engine/game/level.h"
#include "engine/game/world_view.h"
#include "engine/visual/entity.h"
#include "presentation/audio_manager.h"
#include "presentation/audio_voice.h"
#include "presentation/combat.h"
#include "presentation/cursor.h"
#include "presentation/player.h"
#include "presentation/player_control_mouse.h"
#include "presentation/player_display.h"
#include "presentation/sight_cones.h"
#include "presentation/vehicle.h"
#include "presentation/world_overlays.h"
#include "rules/ai/level_instance.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_units.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_character.h"

namespace Game::KS {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace

// What the player sees of the tactical world: the level shown and where
// the camera looks from (its target, yaw and distance).
void CSystem::ReportWorldLines(CBaseStateReport::CLines& lines) {
  if (GetLevel() == nullptr || m_levelName.empty()) return;
  lines.Add("level", m_levelName, "loaded");
  const CCamTarget& camera = m_cameraControl.GetCurrentCamera();
  lines.Add("camera", camera.target.x, camera.target.y, camera.target.z, camera.yaw, camera.distance);
  // Whether the water mirrors the world this frame, and how (the world
  // view's reflection mode).
  if (const Game::CWorldView* view = GetWorldView())
    lines.Add("water_reflection", view->IsReflectionActive(), view->GetReflectionMode());
  // The marks on the ground, shown or fading out: each one's serial,
  // state, opacity and centre.
  if (const Game::Ground::CManager* marks = GetLevel()->GetGroundManager()) {
    const auto add = [&lines](const Game::Ground::DynamicDecal::CDecal* mark) {
      if (mark != nullptr)
        lines.Add("ground_decal", mark->GetSerial(), mark->GetState(), mark->GetOpacity(), mark->GetCentreX(),
                  mark->GetCentreZ());
    };
    for (size_t i = 0; i < marks->GetActiveCount(); ++i) add(marks->GetActive(i));
    for (size_t i = 0; i < marks->GetRetiringCount(); ++i) add(marks->GetRetiring(i));
  }
  // The level's containers: number, stacks and item units held.
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  const Logic::KS::CCombat* combat = instance != nullptr ? instance->GetCombat() : nullptr;
  if (combat == nullptr) return;
  for (const auto& [id, item] : combat->GetCombatItems()) {
    const auto* container = dynamic_cast<const Logic::KS::CCombatItemContainer*>(item.get());
    if (container == nullptr) continue;
    lines.Add("container", container->GetContainerNumber(), container->GetContainer().GetSlots().size(),
              Logic::KS::CountItemUnits(logic->GetCatalogue(), container->GetContainer()));
  }
  // What each character is drawn wearing: its id and how many parts each
  // body slot shows (cap, head, glasses, torso, vest, legs, feet,
  // attachments).
  if (m_combat != nullptr) {
    for (const auto& [id, player] : m_combat->GetPlayers()) {
      const CPlayerDisplay& display = player->GetDisplay();
      std::array<size_t, CPlayerDisplay::kSlotCount> counts{};
      for (int32_t slot = 0; slot < CPlayerDisplay::kSlotCount; ++slot)
        counts[static_cast<size_t>(slot)] = display.GetPartCount(slot);
      lines.Add("body_parts", id, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6],
                counts[7]);
      // How tall the body is drawn: from its lowest to its highest bone, in
      // level units. One standing is as tall as a man; one fallen lies low.
      const CDspSkeletonPose& pose = display.GetSkeletonPose();
      float low = 0.0f, high = 0.0f;
      for (uint32_t bone = 0; bone < pose.GetBoneCount(); ++bone) {
        const float y = pose.GetBoneTransform(bone).position.y;
        low = bone == 0 ? y : std::min(low, y);
        high = bone == 0 ? y : std::max(high, y);
      }
      lines.Add("body_height", id, std::lround(high - low));
    }
  }
  // The level's vehicles as they are shown: id, kind (1 tank, 2 target
  // dummy, 0 plain), side, where it stands, the way its turret points (a
  // tank's, else the hull's) in whole degrees from the level's x axis
  // towards its z axis, the turret's state (0 idle, 2 firing, 3 recoiling,
  // 4 destroyed), whether its model is drawn (a tank's turret too) and its
  // hit points.
  if (m_combat != nullptr) {
    for (const auto& [id, vehicle] : m_combat->GetVehicles()) {
      const auto* logic = combat->GetVehicleById(id);
      if (logic == nullptr) continue;
      const auto* tank = dynamic_cast<const CVehicleTank*>(vehicle.get());
      const auto* gunner = dynamic_cast<const Logic::KS::CVehicleTank*>(logic);
      const float heading = gunner != nullptr ? gunner->GetGunner().GetHeading() : logic->GetHeading();
      const bool drawn = vehicle->GetModel() != nullptr && (tank == nullptr || tank->GetTurretModel() != nullptr);
      const CMatVector3& at = logic->GetStandPosition();
      lines.Add("vehicle", id, vehicle->GetKind(), logic->GetSide(), at.x, at.y, at.z,
                std::lround(heading * kDegreesPerRadian), tank != nullptr ? tank->GetTurretState() : 0, drawn ? 1 : 0,
                logic->GetHitPoints());
    }
  }
  // What the mercenaries' voices have said: each voice's id, the lines it
  // has begun and the kind of the line the mixer plays now (-1: silent).
  if (m_audio != nullptr) {
    for (const auto& [voiceId, voice] : m_audio->GetVoices())
      lines.Add("voice", voiceId, voice->GetLinesStarted(), voice->GetSoundingKind());
  }
  // The leaves of the level's doors: the door's item id, the leaf's entity
  // and how far it has turned from where the level placed it, in whole
  // degrees.
  for (const auto& [id, item] : combat->GetCombatItems()) {
    if (item->GetKind() != Logic::KS::CCombatItem::kKindDoor) continue;
    for (uint32_t leaf : item->GetSourceObjectStrings()) {
      const Game::CStaticEntity* entity = GetLevel()->FindStaticEntity(leaf);
      if (entity == nullptr || entity->GetVisualEntity() == nullptr) continue;
      const float turn = entity->GetVisualEntity()->GetMotion().angles.y;
      lines.Add("door_leaf", id, leaf, std::lround(turn * kDegreesPerRadian));
    }
  }
}

// What the player commands: plan mode, the selected characters with the
// orders queued for each (count, then the kinds in order), and the kind of
// order the cursor would give over the world (-1: none) with the cursor's
// shape, the orders queued for each of the player's characters, and where
// the characters and doors are on the screen.
void CSystem::ReportPlayerControlLines(CBaseStateReport::CLines& lines) {
  if (GetLevel() == nullptr || m_levelName.empty() || m_mouse == nullptr) return;
  lines.Add("plan", m_planMode);
  const Logic::KS::CPlayerSquad* squad = m_mouse->GetCurrentSquad();
  const std::vector<Logic::KS::CPlayerControl*> none;
  const std::vector<Logic::KS::CPlayerControl*>& selected =
      squad != nullptr ? squad->GetSelection().GetControls() : none;
  lines.Add("selected", selected.size());
  for (Logic::KS::CPlayerControl* control : selected) {
    const auto* queue = dynamic_cast<const Logic::KS::CPlayerControlQueue*>(control);
    std::string kinds;
    size_t count = 0;
    if (queue != nullptr) {
      for (const Logic::KS::CPlayerCommand& command : queue->GetQueue()) {
        kinds += (count++ == 0 ? "" : ",") + std::to_string(command.GetKind());
      }
    }
    lines.Add("selected_character", control->GetBody().GetWorldCharacter().GetId(), count, kinds);
  }
  const bool aimed = m_mouse->HasTarget() && m_mouse->GetTarget().valid;
  lines.Add("cursor_order", aimed ? static_cast<int64_t>(m_mouse->GetTarget().kind) : int64_t{-1});
  if (m_cursor != nullptr) lines.Add("cursor_shape", m_cursor->GetShape());
  const PlayerControlLevel level = GetPlayerControlLevel();
  ReportPlayerControl(*m_mouse, level, lines);
  CDspView* view = GetWorldView() != nullptr ? GetWorldView()->GetMainView() : nullptr;
  if (level.combat != nullptr && view != nullptr) ReportScreenPoints(*level.combat, view->GetMatrices(), lines);
  if (m_combat != nullptr && view != nullptr) {
    ReportSpeechBubbles(*m_combat, view->GetMatrices(), lines);
    ReportFloatingNumbers(*m_combat, view->GetMatrices(), lines);
  }
  // The sight cones drawn in plan mode: the character, its relation to
  // the player (0 friendly, 1 neutral, 2 hostile), the tint's alpha and
  // the batch it fades in with (0 the first, which the others join once
  // faded in).
  if (m_sightCones != nullptr) {
    const std::vector<SightConeBatch>& batches = m_sightCones->GetBatches();
    for (size_t b = 0; b < batches.size(); ++b) {
      const float alpha = CSightCones::AlphaOfFade(batches[b].fade) * 0.25f;
      for (const SightConeRecord& record : batches[b].records)
        lines.Add("sight_cone", record.id, record.relation, alpha, b);
    }
  }
}

}  // namespace Game::KS
