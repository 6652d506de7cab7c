/*
 * Joins the campaign's rules to its pictures, sound and input, from making the world to drawing a
 * frame. A level loads in two stages: LoadLevelResources builds the presentation combat and parks
 * the new logic level in m_pendingLevel, then InitLogicLevel or InitLogicLevelFromStream moves it
 * into the logic system and FinishGameSystem presents its characters and vehicles. After that
 * UpdateCamera delivers the characters' events, UpdateWorld advances cones, dynamics, mouse and
 * combat, and CollectObjects lists what to draw. Logic and presentation point into each other, so
 * unloading keeps a fixed order. Plan mode and an open overlay share one pause.
 */
#include "presentation/system.h"

#include <cstdio>

#include "code_shared/base/progress.h"
#include "code_shared/base/state_report.h"
#include "code_shared/display/light.h"
#include "code_shared/display/redraw.h"
#include "code_shared/display/view.h"
#include "code_shared/math/frustum.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/input/main.h"
#include "code_shared/math/transform.h"
#include "code_shared/physics/main.h"
#include "code_shared/scene/list.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound_group.h"
#include "engine/game/entity.h"
#include "engine/game/level.h"
#include "engine/game/world_view.h"
#include "engine/logic/level.h"
#include "engine/terrain/main.h"
#include "engine/terrain/world.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/entity.h"
#include "engine/visual/ks_system.h"
#include "engine/visual/level.h"
#include "engine/visual/light_scene.h"
#include "engine/visual/static_entity_scene.h"
#include "presentation/action_camera.h"
#include "presentation/animation_set.h"
#include "presentation/audio_events.h"
#include "presentation/audio_manager.h"
#include "presentation/character_events.h"
#include "presentation/combat.h"
#include "presentation/combat_effects.h"
#include "presentation/cursor.h"
#include "presentation/dynamics.h"
#include "presentation/fog_of_war.h"
#include "presentation/level_lighting.h"
#include "presentation/player.h"
#include "presentation/player_bodies.h"
#include "presentation/player_control_mouse.h"
#include "presentation/player_feedback.h"
#include "presentation/player_feedback_sink.h"
#include "presentation/sight_cones.h"
#include "presentation/target_context.h"
#include "presentation/tutorial_controller.h"
#include "presentation/tutorial_system_world.h"
#include "presentation/vehicle.h"
#include "presentation/world_marker.h"
#include "presentation/world_overlays.h"
#include "rules/ai/level_instance.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/network.h"
#include "rules/campaign/system.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/tactical_player.h"

namespace Game::KS {

namespace {

// A character's presentation as the plan mode's highlight reaches it: the
// highlight's material replaces its own, the wrapper draws as an extra
// pass.
class CHudModeOfPlayer final : public CHudModeTarget {
 public:
  // The character is borrowed, not owned: UpdateMarkersAndCones makes these wrappers afresh on
  // each call and drops them when it returns.
  CHudModeOfPlayer(int32_t id, CPlayer& player) : m_id(id), m_player(&player) {}
  int32_t GetHudModeId() const override { return m_id; }
  bool IsInHiddenBuilding() const override { return (m_player->GetFlags() & CPlayer::kSeeThrough) != 0; }
  void SetHudModeMaterials(CDspMaterial* material, CDspMaterial* wrapper) override {
    m_player->SetOverlayMaterials(material, wrapper);
  }

 private:
  int32_t m_id;
  CPlayer* m_player;
};

// The share of the progress given to each BeginStep of the level loading below.
constexpr float kResourceStep = 0.05f;
// The static entities' shadows are cast by the sun, steepened, from far away.
constexpr float kSunDistance = 500000.0f;
// Ten times kSunDistance, so a level lying 500000 units from the light is still well within its
// range.
constexpr float kSunRange = 5000000.0f;
constexpr float kShadowExtrusion = 6.0f;
constexpr float kShadowBias = 0.05f;
// Characters fall into place in steps of a tenth of a second; a ragdoll
// that never rests stops being waited for.
constexpr float kSettleStep = 0.1f;
// With steps of 0.1 seconds this lets the fallen move for at most 10 simulated seconds.
constexpr int32_t kSettleSteps = 100;
constexpr uint32_t kCharacterDead = 0x4;
// A character's sounds are heard while the camera's target is this near.
constexpr float kHearingDistance = 600.0f;
constexpr uint32_t kFogOfWarSize = 1024;

// A selection marker of the mouse control drawn as one of the world's
// marker effects.
class CWorldSelectionMarker final : public CSelectionMarker {
 public:
  CWorldSelectionMarker(const Visual::CTemplateManager& templates, int32_t kind)
      : m_marker(templates, kind, kMatIdentityTransform) {
    m_marker.Restart();
  }
  void Show(const CMatTransform& transform) override {
    m_marker.SetTransform(transform);
    // Restarts only a hidden marker. One that is already shown just moves, so calling Show every
    // frame does not set its effect back to the beginning.
    if (!m_marker.IsActive()) m_marker.Restart();
    m_marker.SetActive(true, true);
  }
  void Hide() override { m_marker.SetActive(false, true); }
  bool IsShown() const override { return m_marker.IsActive(); }
  void Advance(float timeStep, float time) override { m_marker.Update(timeStep, time); }
  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame,
                    const CWorldViewContexts& contexts) override {
    m_marker.CollectNodes(camera, list, frame, contexts);
  }

 private:
  CWorldMarker m_marker;
};

// The running level as the mouse control reaches it.
PlayerControlLevel LevelOfLogic(Logic::KS::CSystem* logic) {
  // The level is looked up on every call and not kept, so callers follow a change of level by
  // themselves. Without a level the result is empty; the controls are filled in only for a
  // CSystemLevelInstance and the rays only when the combat has services, so callers must test the
  // part they use.
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  if (instance == nullptr) return {};
  PlayerControlLevel level;
  level.combat = instance->GetCombat();
  if (auto* running = dynamic_cast<Logic::KS::CSystemLevelInstance*>(instance))
    level.controls = &running->GetControls();
  const Logic::KS::CCombatServices* services = Logic::KS::GetCombatServices(level.combat);
  level.rays = services != nullptr ? services->rays : nullptr;
  return level;
}

// No character presented: the target context treats a character missing
// from its map as not shown.
const std::map<int32_t, std::unique_ptr<CPlayer>>& NoPresentedCharacters() {
  // Static because a reference is returned: the empty map has to outlive the call.
  static const std::map<int32_t, std::unique_ptr<CPlayer>> kNone;
  return kNone;
}

}  // namespace

bool CFileSystemFiles::ReadWholeFile(const std::string& path, std::string& text) const {
  CFsFileSystem* files = CFsFileSystem::Instance();
  if (files == nullptr || !files->FileExists(path)) return false;
  // Severity 1: a file that turns out unreadable is the caller's refusal,
  // not the end of the program.
  CFsFileInput input(path, 1);
  if (!input.IsOpen()) return false;
  text.resize(input.GetSize());
  // An empty file counts as read, with empty text. When the read fails the text has already been
  // resized, so its contents mean something only if the result is true.
  return text.empty() || input.Read(text.data(), static_cast<uint32_t>(text.size()));
}

CSystem::CSystem(const std::string& dataRoot, const std::string& logicPath, CCursor* cursor,
                 Logic::KS::CNetwork* network)
    : Game::CSystem(dataRoot), m_cursor(cursor), m_network(network), m_logicPath(logicPath) {
  // The defaults are written straight into the settings, not through SetOptionValue, so they get
  // no changed mark here. A forced ApplyOptions is what passes them on to the display and the
  // sound.
  for (int32_t i = 0; i < kOptionCount; ++i) m_settings[i] = kGameOptionDefaults[i];
  m_audio = std::make_unique<CAudioManager>(dataRoot + "sounds/voices/", dataRoot + "music/");
  // Both callbacks capture this object, which is why the destructor unregisters them before it
  // takes anything apart.
  CBaseStateReport::Instance().Register(this, "world",
                                        [this](CBaseStateReport::CLines& lines) { ReportWorldLines(lines); });
  CBaseStateReport::Instance().Register(this, "player_control",
                                        [this](CBaseStateReport::CLines& lines) { ReportPlayerControlLines(lines); });
}

// Makes the bodies on demand for a caller that comes before LoadConfiguration, then without
// progress. LoadConfiguration keeps a table it finds here, so pointers handed out earlier stay
// good.
CPlayerBodies* CSystem::GetBodies() {
  if (m_bodies == nullptr) m_bodies = std::make_unique<CPlayerBodies>(GetDataRoot(), nullptr);
  return m_bodies.get();
}

CSystem::~CSystem() {
  CBaseStateReport::Instance().Unregister(this);
  // The world view goes with the base system, after the bodies below: its
  // shadow workers, which read the bodies' shadow meshes, end first.
  if (CWorldView* view = GetWorldView()) view->GetMainList().StopStencilShadows();
  m_fogOfWar.reset();
  m_hudMarkers.reset();
  // The mouse control holds a bare pointer to the audio manager and, like the cones, refers to the
  // level's characters. Both therefore go before ReleaseCombat and before the audio.
  m_mouse.reset();
  m_sightCones.reset();
  EndTutorial();
  // The presentation combat was made with the audio, the action camera, the dynamics and the
  // effects table, so these four are deleted only after it.
  ReleaseCombat();
  m_audio.reset();
  m_pendingLevel.reset();
  m_actionCamera.reset();
  m_dynamics.reset();
  m_combatEffects.reset();
  m_worldMarkers.clear();
  m_oneFrameItems.clear();
  m_drawnOneFrameItems.clear();
}

std::unique_ptr<CActionCamera> CSystem::MakeActionCamera() { return std::make_unique<CActionCamera>(); }

// The ear sits at the camera itself. UpdateCamera measures kHearingDistance from the camera's
// target instead, so the two points differ.
CMatVector3 CSystem::GetListenerPosition() const {
  CMatTransform camera;
  m_cameraControl.GetCurrentCamera().GetTransform(camera);
  return camera.position;
}

void CSystem::CreateWorld(uint8_t visualFlag) {
  auto visual = std::make_unique<Visual::KS::CSystem>(GetDataRoot(), visualFlag != 0);
  auto logic = std::make_unique<Logic::KS::CSystem>(GetDataRoot(), m_logicPath, m_network, m_files, m_saveFiles);
  // Everything made further down takes its logic pointer from GetCampaignLogicSystem, so the parts
  // have to be handed over first.
  CreateWorldParts(std::move(visual), std::move(logic));
  if (GetWorldView() != nullptr) GetWorldView()->SetMainListOption();
  m_fogOfWar = std::make_unique<CFogOfWar>(kFogOfWarSize, kFogOfWarSize);
  MakeMouseControl();
  // Deletes the old cones before the new ones are made. The assignment alone would build the new
  // object first, and for a while two worker threads would run side by side.
  m_sightCones.reset();
  m_sightCones = std::make_unique<CSightCones>(GetCampaignLogicSystem());
  m_hudMarkers = std::make_unique<CHudModeMaterials>(GetCampaignLogicSystem());
}

PlayerControlLevel CSystem::GetPlayerControlLevel() const { return LevelOfLogic(GetCampaignLogicSystem()); }

void CSystem::MakeMouseControl() {
  // The logic pointer is captured by value in the links, so the mouse control belongs to this one
  // logic system and must be made again when CreateWorld replaces it. The level, by contrast, is
  // looked up on each use.
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  CPlayerControlMouse::Links links;
  links.level = [logic] { return LevelOfLogic(logic); };
  // Answers a query by building a target context for that moment and copying its results into a
  // plain struct, so the mouse control keeps no context between queries.
  links.targets = [this, logic](const CPlayerTargetQuery& query) {
    CPlayerTarget target;
    Logic::KS::CCombat* combat = LevelOfLogic(logic).combat;
    // The acting character is one of the level's bodies, which the context
    // may turn to face the point.
    auto* acting =
        const_cast<Logic::KS::CTacticalCharacter*>(dynamic_cast<const Logic::KS::CTacticalCharacter*>(query.acting));
    // Without a running fight, or with an acting character that is not a tactical one, the mouse
    // gets the default target.
    if (combat == nullptr || acting == nullptr) return target;
    static const std::vector<Visual::CGroup*> kNoGroups;
    const CPlayerTargetContext context(m_combat != nullptr ? m_combat->GetPlayers() : NoPresentedCharacters(), *combat,
                                       query.hiddenGroups != nullptr ? *query.hiddenGroups : kNoGroups, query.direction,
                                       query.origin, *acting, query.seeThroughHidden,
                                       static_cast<int32_t>(query.requestedKind));
    target.valid = context.IsValid();
    target.kind = context.GetKind();
    target.point = context.GetPoint();
    target.characterId = context.GetCharacterId();
    target.vehicleId = context.GetVehicleId();
    target.bodyPart = context.GetBodyPart();
    target.objectId = context.GetObjectId();
    target.throughHidden = context.IsThroughHidden();
    return target;
  };
  links.cursor = m_cursor;
  links.audio = m_audio.get();
  links.focusCamera = [this](const CMatVector3& point, const std::string& name) {
    m_cameraControl.FocusOn(point, name, true);
  };
  m_mouse = std::make_unique<CPlayerControlMouse>(std::move(links));
}

void CSystem::LoadConfiguration(CBaseProgress* progress) {
  const Visual::CTemplateManager& templates = GetVisualSystem()->GetTemplateManager();
  // Dynamics and effects table are replaced on each call, while the animations and bodies further
  // down are kept once made. A presentation combat refers to both of the former, so none may be in
  // use while this runs.
  m_dynamics = std::make_unique<CDynamics>(templates);
  if (m_mouse != nullptr) {
    // The mouse control gets a maker rather than finished markers, so it decides the kinds it
    // wants while the templates stay known only here.
    m_mouse->CreateSelectionMarkers(
        [&templates](int32_t kind) { return std::make_unique<CWorldSelectionMarker>(templates, kind); });
  }
  LoadEquipment(templates);
  m_combatEffects = std::make_unique<CCombatEffectsTable>(templates, GetDynamicDecals());
  // Made once: the characters on the screen and the portraits keep them
  // across campaigns.
  if (m_animations == nullptr) m_animations = std::make_unique<CAnimationSet>(GetVisualSystem()->GetTemplateManager());
  if (m_bodies == nullptr) m_bodies = std::make_unique<CPlayerBodies>(GetDataRoot(), progress);
  auto marker = std::make_unique<CWorldMarker>(templates, CWorldMarker::kTutorialPoint, kMatIdentityTransform);
  marker->Restart();
  m_worldMarkers.push_back(std::move(marker));
}

void CSystem::LoadEquipment(const Visual::CTemplateManager& templates) {
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  if (logic == nullptr) return;
  Logic::KS::CCatalogue& catalogue = logic->GetCatalogue();
  // The catalogue outlives new games: its items are registered once.
  if (!catalogue.GetItems().empty()) return;
  std::string error;
  // A failed load is printed and does not stop the game. The issues are listed and the equipment
  // values computed all the same, from whatever the catalogue received.
  if (!m_equipment.Load(GetDataRoot(), m_files, &templates, catalogue, error))
    std::fprintf(stderr, "equipment: %s\n", error.c_str());
  for (const std::string& issue : m_equipment.DescribeIssues()) std::fprintf(stderr, "equipment: %s\n", issue.c_str());
  // The hiring prices count each mercenary's starting equipment.
  catalogue.ComputeEquipmentValues();
}

void CSystem::LoadLevelResources(CBaseProgress* progress, const std::string& levelName) {
  // Without a caller's progress the steps go to a throwaway object, so the code below can report
  // them without null checks. The level factory still gets the caller's pointer and may see null.
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  Game::CLevel* level = GetLevel();
  m_levelName = levelName;
  // The list points into feedback displays owned by the presented characters, so it is emptied
  // before the combat that owns those characters is deleted.
  m_feedbackShown.clear();
  if (m_combat != nullptr) m_combat->ReleaseItems();
  m_combat.reset();
  // Each step stays open: the next one nests inside it.
  steps.BeginStep(kResourceStep, "Load dynamics");
  if (m_dynamics != nullptr && level != nullptr) {
    m_dynamics->SetLevel(level->GetWaterManager(), level->GetMoveEffectManager());
    m_dynamics->SetMoveTypes(GetMoveEffects());
  }
  steps.BeginStep(kResourceStep, "Load combat resources");
  if (m_combatEffects != nullptr) m_combatEffects->RequestAssets();
  steps.BeginStep(kResourceStep, "Load weapon resources");
  m_weaponNodes.RequestAssets();
  steps.BeginStep(kResourceStep, "Creating combat");
  // If the level, the effects or the dynamics are missing, m_combat stays null. The later steps
  // test for that and then present no characters or vehicles.
  if (level != nullptr && m_combatEffects != nullptr && m_dynamics != nullptr)
    m_combat = std::make_unique<CCombat>(*level, *m_combatEffects, *m_dynamics, m_actionCamera.get(), m_audio.get());
  // The new logic level waits in m_pendingLevel until InitLogicLevel or InitLogicLevelFromStream
  // moves it on. Without a factory it is null.
  m_pendingLevel = m_levelFactory ? m_levelFactory(progress, levelName) : nullptr;
  // The level's light from its making on, before anything in it looks.
  PassLightingToLogic(m_pendingLevel.get());
  if (m_pendingLevel != nullptr && m_pendingLevel->GetCombat() != nullptr && m_combat != nullptr) {
    Logic::KS::CCombat& logicCombat = *m_pendingLevel->GetCombat();
    // Listening starts before the objects are met, so whatever the logic reports from here on
    // reaches the presentation as well.
    logicCombat.AddListener(m_combat.get());
    // The level's objects (doors, containers...) were registered while the
    // level was made, before anyone listened: the presentation meets them
    // now, so that it can find their parts, doors know their leaves and a
    // door the level opened shows open.
    for (const auto& [id, item] : logicCombat.GetCombatItems()) m_combat->MeetObject(*item);
  }

  // The action camera is used without a null check here, in UpdateCamera, UpdateWorld and
  // TogglePlanMode, so it must exist before a level is loaded.
  m_actionCamera->Reset();
  if (m_animations != nullptr) m_animations->ShowDefault();
  Visual::KS::CSystem* visual = GetCampaignVisualSystem();
  visual->SetUpBuildings();
  PatchGround::CWorld* terrain = visual->GetTerrain().GetWorld();
  if (terrain != nullptr) terrain->SetPatchLightMapFlag(true);

  Visual::CLevel* visualLevel = visual->GetLevel();
  if (Visual::CLightScene* lights = visualLevel != nullptr ? visualLevel->GetLightScene() : nullptr) {
    const Visual::CLightEnvironment& setting = lights->GetEnvironment();
    CMatVector3 direction = setting.vectors[0];
    // The length test avoids a division by zero. A zero light vector stays zero here, becomes (0,
    // -2, 0) on the next line and ends as a sun straight overhead.
    if (direction.Length() > 1.1920929e-7f) direction = direction * (1.0f / direction.Length());
    // After the first scaling the level part of the vector is at most 1 long, so a fall of 2 keeps
    // the sun at least about 63 degrees high and the shadows short. Example: (1, 0, 0) becomes (1,
    // -2, 0), scaled (0.447, -0.894, 0).
    direction.y = -2.0f;
    if (direction.Length() > 1.1920929e-7f) direction = direction * (1.0f / direction.Length());
    const CMatVector3& colour = setting.colors[2];
    // The light stands against its own direction. With (0.447, -0.894, 0) it lands near (-223600,
    // 447200, 0), far enough away for its rays to be almost parallel across the level.
    const CDspPointLight sun(2, CMatColor(colour.x, colour.y, colour.z), kSunRange, 1.0f, direction * -kSunDistance, 0);
    visualLevel->GetStaticEntityScene().BuildShadowVolumes(true, 1, sun, kShadowExtrusion, kShadowBias);
  }
  if (terrain != nullptr) {
    const CMatBoundingBox& box = terrain->GetBounds();
    // The camera is bounded on the ground plane only, by x and z; the terrain's height range is
    // not passed.
    m_cameraControl.SetBounds(box.min.x, box.min.z, box.max.x, box.max.z);
  }
  m_cameraControl.Reset();
}

void CSystem::InitLogicLevel(CBaseProgress* progress) {
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  steps.BeginStep(kResourceStep, "Init logic level");
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  // The move leaves m_pendingLevel empty: from here the logic system owns the level, and
  // LevelOfLogic and the steps of FinishGameSystem find it there.
  if (logic != nullptr && m_pendingLevel != nullptr) logic->InitLevel(std::move(m_pendingLevel));
  FinishGameSystem(&steps);
}

bool CSystem::InitLogicLevelFromStream(CBaseProgress* progress, CBaseStreamIn& stream, std::string& error) {
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  steps.BeginStep(kResourceStep, "Init logic level");
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  if (logic == nullptr) {
    error = "no campaign to continue the fight in";
    return false;
  }
  // The result is kept while FinishGameSystem runs, because that step is taken after a failed load
  // too and presents whatever level the logic then has. Only a missing logic system returns before
  // it.
  const bool loaded = logic->InitLevelFromStream(std::move(m_pendingLevel), stream, error);
  FinishGameSystem(&steps);
  return loaded;
}

// The progress must not be null here; both callers pass their local steps object, which stands in
// when nobody watches.
void CSystem::FinishGameSystem(CBaseProgress* progress) {
  progress->BeginStep(kResourceStep, "Finish game system");
  m_planMode = false;
  StartTutorial();
  if (GetWorldView() != nullptr) GetWorldView()->SetOverlayPass(false);
  // Plan mode has just been switched off, so an open overlay is the only thing that can still hold
  // the level paused.
  SetPaused(m_overlayOpen);
  for (auto& marker : m_worldMarkers) marker->Restart();
  CreatePlayers();
  // Every vehicle of the level joins the combat presentation, which places,
  // updates and hands it to the world view with the characters.
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  Logic::KS::CCombat* combat = instance != nullptr ? instance->GetCombat() : nullptr;
  if (combat != nullptr && m_combat != nullptr) {
    const Visual::CTemplateManager& templates = GetVisualSystem()->GetTemplateManager();
    for (const auto& [id, vehicle] : combat->GetVehicles()) {
      // Tanks are picked out by their type at run time because their presentation also takes the
      // dynamics; any other vehicle gets the plain one.
      auto* tank = dynamic_cast<Logic::KS::CVehicleTank*>(vehicle.get());
      if (tank != nullptr) {
        m_combat->AddVehicle(id, std::make_unique<CVehicleTank>(*tank, templates, m_dynamics.get()));
      } else {
        m_combat->AddVehicle(id, std::make_unique<CVehicle>(*vehicle, templates));
      }
    }
  }
  progress->BeginStep(kResourceStep, "Update assets");
  LoadAssetsStep(progress, 0.1f);
  // A model takes its meshes when it is placed: the vehicles' models asked
  // for theirs above and have them only now.
  if (m_combat != nullptr) m_combat->PlaceVehicles();
  if (m_mouse != nullptr) m_mouse->ResetForLevel();
  // The camera starts on the squad's first member.
  if (m_combat != nullptr) {
    for (const auto& [id, player] : m_combat->GetPlayers()) {
      const Logic::KS::CPlayer& character = player->GetLogicCharacter();
      // The characters are held in a map ordered by id, so this finds the lowest id that is active
      // on side 0. If there is none, the camera is not moved here.
      if (character.GetWorldCharacter().GetSide() != 0 || !character.IsActive()) continue;
      m_cameraControl.LookAt(character.GetPosition(), false);
      break;
    }
  }
}

void CSystem::CreatePlayers() {
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  Logic::KS::CCombat* combat = instance != nullptr ? instance->GetCombat() : nullptr;
  // Does nothing unless the logic combat, the presentation combat and the bodies all exist. The
  // code below, the settling loop included, uses m_combat without testing it again.
  if (combat == nullptr || m_combat == nullptr || m_bodies == nullptr) return;
  m_feedbackShown.clear();
  using Inventory = Logic::KS::CWorldCharacterInventory;
  for (const auto& [id, logicPlayer] : combat->GetPlayers()) {
    auto* character = dynamic_cast<Logic::KS::CTacticalCharacter*>(logicPlayer.get());
    if (character == nullptr) continue;
    const Logic::KS::CWorldCharacter& person = character->GetWorldCharacter();
    const int32_t relation = Logic::KS::GetSideRelation(0, person.GetSide());
    auto feedback = std::make_unique<CPlayerFeedbackDisplay>(person.GetSide() == 0, relation);
    // The pointer has to be taken now: the display is moved into the character just below and this
    // variable is then empty. The object itself stays where it is, so the pointer remains good for
    // as long as the character lives.
    m_feedbackShown.push_back(&feedback->GetFeedback());
    auto player = std::make_unique<CPlayer>(*character, relation, m_animations.get(), *m_bodies, &m_weaponNodes,
                                            m_dynamics.get(), std::move(feedback));
    // From here the logic character is tied to the presented one through the listener and the
    // ragdoll, so the logic level has to go first when the fight is released.
    character->AddListener(player.get());
    character->BindRagdoll(player->GetHitRagdoll());
    // Keeps a way to reach the character after its owner is moved into the combat, which leaves
    // the local pointer null.
    CPlayer& shown = *player;
    m_combat->AddPlayer(id, std::move(player));
    // Each speaking character's lines load with its level.
    if (m_audio != nullptr) m_audio->GetVoice(person.GetDefinition().voiceType);
    // Someone already dead when the level begins falls at once, and the loop at the end of this
    // method lets the body settle before it is seen.
    if ((person.GetFlags() & kCharacterDead) != 0) {
      shown.OnDeath(CMatVector3(), 5);
    } else {
      shown.PlayIdleAnimation();
    }
    const Inventory& inventory = person.GetInventory();
    const int32_t weapon = inventory.GetSlot(Inventory::kSlotWeapon, -1).itemIndex;
    // Index -1 means an empty slot. The attachment is looked up only when there is a weapon to
    // carry it.
    if (weapon != -1) {
      shown.SetWeapon(weapon);
      const int32_t attachment = inventory.GetSlot(Inventory::kSlotAttachment, -1).itemIndex;
      if (attachment != -1) shown.SetAttachment(attachment);
    }
    DressPlayer(shown, inventory);
  }
  // The fallen come to rest before the first frame.
  for (int32_t step = 0; step < kSettleSteps; ++step) {
    // Each step moves the physics first and then lets the ragdolls still simulating take up their
    // new pose. The first step in which none is simulating ends the loop, so a level without
    // fallen characters costs a single physics step.
    bool moving = false;
    if (CPskMain::Instance != nullptr) CPskMain::Instance->Simulate(kSettleStep);
    for (const auto& [id, player] : m_combat->GetPlayers()) {
      if (!player->IsRagdollSimulating()) continue;
      player->UpdateAnimation(kSettleStep, kSettleStep, 0);
      moving = true;
    }
    if (!moving) break;
  }
}

void CSystem::DressPlayer(CPlayer& shown, const Logic::KS::CWorldCharacterInventory& inventory) const {
  using Inventory = Logic::KS::CWorldCharacterInventory;
  // What is worn in the clothing slots shows on the body part its clothing
  // kind names, drawn as the item's visual id; an empty slot keeps the
  // part the character's description gives.
  for (int32_t slot = Inventory::kSlotCap; slot <= Inventory::kSlotLegs; ++slot) {
    const int32_t item = inventory.GetSlot(slot, -1).itemIndex;
    // An item that the clothing table does not know is passed over in the same way as an empty
    // slot, and the part from the character's description stays.
    if (item == -1 || m_equipment.GetClothings().Find(item) == nullptr) continue;
    const Logic::KS::CItemRecord* record = inventory.GetItemRecord(slot, 0);
    const Logic::KS::CItemClothingData* clothing = record != nullptr ? record->GetClothingData() : nullptr;
    if (clothing == nullptr) continue;
    const int32_t part = clothing->clothingKind;
    // Accepts parts from kPartCap up to, but not including, kPartKinds, and leaves out the head,
    // so clothing can never replace a character's head.
    if (part < CPlayerBodies::kPartCap || part >= CPlayerBodies::kPartKinds || part == CPlayerBodies::kPartHead)
      continue;
    shown.SetBodyPart(part, record->GetResourceId());
  }
}

// Runs when a level is unloaded and again from the destructor. Each step tests for what it
// releases, so a second call finds nothing to do.
void CSystem::ReleaseCombat() {
  // The logic's characters and combat tell the presentation until they go.
  if (Logic::KS::CSystem* logic = GetCampaignLogicSystem(); logic != nullptr && logic->GetLevelInstance() != nullptr)
    logic->ReleaseLevel();
  m_feedbackShown.clear();
  if (m_combat != nullptr) m_combat->ReleaseItems();
  m_combat.reset();
}

void CSystem::OnUnloadLevel() {
  // The cones and the mouse control hold the level's characters and
  // building groups; none may outlive them.
  if (m_sightCones != nullptr) m_sightCones->ReleaseLevel();
  if (m_mouse != nullptr) m_mouse->ResetForLevel();
  // What the fight counted is stored before its level goes.
  if (m_network != nullptr) m_network->StoreStats();
  EndTutorial();
  ReleaseCombat();
  if (m_audio != nullptr) m_audio->StopAll();
  m_levelName.clear();
  // Also drops a level whose resources were loaded but which was never handed to the logic system.
  m_pendingLevel.reset();
}

void CSystem::UpdateCamera(float timeStep, int32_t /*frame*/) {
  // The clock and the time scale come before the test for a level, so both go on when none is
  // loaded. DrawWorldOverlays gets this running time.
  m_runningTime += timeStep;
  SetTimeScale(m_actionCamera->GetTimeFactor());
  Logic::CSystem* logic = GetLogicSystem();
  if (logic == nullptr || logic->GetLevel() == nullptr) return;
  // An open overlay takes the mouse and the keys away from the camera, whatever SetWorldInputState
  // last said.
  const bool mouse = m_mouseOverWorld && !m_overlayOpen;
  const bool keys = m_keysForWorld && !m_overlayOpen;
  const CCntrlMain* input = CCntrlMain::GetInstance();
  Visual::CLevel* level = GetVisualSystem()->GetLevel();
  m_cameraControl.Update(input != nullptr ? input->GetValues() : nullptr, timeStep, mouse, keys,
                         level != nullptr ? level->GetHeightfield() : nullptr);
  if (m_combat != nullptr) {
    const CMatVector3& target = m_cameraControl.GetCurrentCamera().target;
    CAudioEvents* sounds = m_audio != nullptr ? m_audio->GetEventPlayer() : nullptr;
    const PlayerControlLevel running = LevelOfLogic(GetCampaignLogicSystem());
    const Logic::KS::CPlayerControlManager* controls = running.controls;
    // The level's rays, for the hits of this frame's logic update.
    m_combat->SetRayCaster(running.rays);
    for (const auto& [id, player] : m_combat->GetPlayers()) {
      const CMatVector3 at = player->GetLogicCharacter().GetPosition();
      const Logic::KS::CWorldCharacter& person = player->GetLogicCharacter().GetWorldCharacter();
      CEventSpeaker speaker;
      speaker.side = person.GetSide();
      speaker.voiceId = person.GetDefinition().voiceType;
      // Controlled means that this machine's player control manager has a local control for the
      // character; without controls nobody counts as controlled.
      speaker.controlled = controls != nullptr && controls->FindLocalControl(id) != nullptr;
      speaker.position = at;
      const int32_t reaction = DeliverGameEvents(player->GetCommandEvents(), speaker, *m_actionCamera, m_audio.get());
      // DeliverGameEvents may choose a reaction for the speaker. kNoSlot means it chose none, and
      // the character's present reaction is left alone.
      if (reaction != CActionCamera::kNoSlot) player->SetReaction(reaction, 0.0f);
      if (sounds != nullptr && (target - at).Length() < kHearingDistance) {
        for (uint32_t event : player->GetSoundEvents()) sounds->PlayAt(static_cast<int32_t>(event), at);
      }
      // Cleared on every frame, or the same events would be delivered again on the next. A sound
      // made too far from the camera's target is therefore lost, not played late.
      player->ClearEvents();
    }
  }
  // In plan mode the first test stops the second, so the action camera is not advanced. A true
  // result can thus only switch plan mode on, never off.
  if (!m_planMode && m_actionCamera->Update(m_cameraControl, timeStep)) TogglePlanMode();
}

// Two clocks run through this method: the scaled step follows the action camera's time factor and
// drives the dynamics, while the real step drives the cones, so their fading keeps its pace in
// slow motion.
void CSystem::UpdateWorld(float scaledStep, float timeStep, int32_t frame) {
  Logic::CSystem* logic = GetLogicSystem();
  if (logic == nullptr || logic->GetLevel() == nullptr) return;
  UpdateTutorial(scaledStep, timeStep);
  PassLightingToLogic(GetCampaignLogicSystem() != nullptr ? GetCampaignLogicSystem()->GetLevelInstance() : nullptr);
  if (m_sightCones != nullptr) m_sightCones->Update(timeStep);
  if (m_dynamics != nullptr) m_dynamics->Update(scaledStep);
  Logic::KS::CCombat* combat = LevelOfLogic(GetCampaignLogicSystem()).combat;
  CDspView* mainView = GetWorldView() != nullptr ? GetWorldView()->GetMainView() : nullptr;
  if (m_mouse != nullptr) {
    static const std::vector<std::string> kNoAreas;
    Visual::CLevel* visualLevel = GetVisualSystem()->GetLevel();
    m_mouse->UpdateHiddenGroups(visualLevel != nullptr ? visualLevel->GetGroups() : nullptr,
                                combat != nullptr ? combat->GetAreaWatch().GetAreaNames() : kNoAreas);
    // While the action camera is moving, neither the mouse nor the keys reach the mouse control.
    const bool cameraFlight = m_actionCamera->IsMoving();
    const bool mouseInput = m_mouseOverWorld && !m_overlayOpen && !cameraFlight;
    const bool keyInput = m_keysForWorld && !cameraFlight;
    // Stands in when there is no input device object, so that the mouse control always gets a full
    // array of values, here all zero.
    static const int32_t kNoInput[CCntrlMain::kValueCount] = {};
    const CCntrlMain* input = CCntrlMain::GetInstance();
    m_mouse->SetPlanMode(m_planMode);
    if (mainView != nullptr)
      m_mouse->Update(input != nullptr ? input->GetValues() : kNoInput, timeStep, mainView->GetMatrices(), mouseInput,
                      keyInput);
    if (!m_planMode) m_mouse->UpdateSelectionMarkers(scaledStep, timeStep);
  }
  if (m_combat != nullptr && mainView != nullptr) {
    CDspView* reflection = GetWorldView()->GetReflectionView();
    const CMatFrustum view = mainView->GetFrustum();
    // Without a reflection view the main frustum is passed twice, so the combat gets two valid
    // frustums either way.
    const CMatFrustum second = reflection != nullptr ? reflection->GetFrustum() : view;
    m_combat->Update(scaledStep, timeStep, view, second, {}, frame);
  }
  UpdateMarkersAndCones();
  UpdateLevelQuests();
}

void CSystem::PassLightingToLogic(Logic::KS::CLevelInstance* instance) {
  // Called with the pending level while it loads and with the running one on every update. An
  // instance of another type, or a level without a light scene, is passed over.
  auto* running = dynamic_cast<Logic::KS::CSystemLevelInstance*>(instance);
  Visual::CLevel* visualLevel = GetVisualSystem() != nullptr ? GetVisualSystem()->GetLevel() : nullptr;
  const Visual::CLightScene* scene = visualLevel != nullptr ? visualLevel->GetLightScene() : nullptr;
  // The namespace has to be written out: inside this class the bare name means the method itself
  // and hides the free function. The same holds for UpdateMarkersAndCones and DrawWorldOverlays
  // below.
  if (running != nullptr && scene != nullptr) Game::KS::PassLightingToLogic(*scene, running->GetLights());
}

void CSystem::UpdateLevelQuests() {
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  if (instance == nullptr || logic->GetWorld() == nullptr) return;
  // The fight's kills and visits count for the quests here; the kill names
  // are this frame's only, so that no death is counted twice.
  logic->GetWorld()->UpdateQuests(instance->GetLogicLevel(), instance->GetCombat());
  if (Logic::KS::CCombat* combat = instance->GetCombat(); combat != nullptr) combat->ClearNames();
}

void CSystem::UpdateMarkersAndCones() {
  Logic::KS::CCombat* combat = LevelOfLogic(GetCampaignLogicSystem()).combat;
  CDspView* mainView = GetWorldView() != nullptr ? GetWorldView()->GetMainView() : nullptr;
  if (combat == nullptr || mainView == nullptr) return;
  // Every character the combat presentation holds takes the highlight.
  std::vector<CHudModeOfPlayer> players;
  std::vector<CHudModeTarget*> targets;
  if (m_combat != nullptr) {
    players.reserve(m_combat->GetPlayers().size());
    for (const auto& [id, player] : m_combat->GetPlayers())
      if (player != nullptr) players.emplace_back(id, *player);
    // The addresses are taken in a second pass, once the vector is complete. Taken while it was
    // being filled, they would dangle as soon as it grew and moved its elements.
    for (CHudModeOfPlayer& player : players) targets.push_back(&player);
  }
  Game::KS::UpdateMarkersAndCones(*combat, m_planMode, m_sightCones.get(), mainView->GetFrustum(), m_mouse.get(),
                                  m_hudMarkers.get(), targets);
}

void CSystem::CollectObjects(const CCamBase* /*camera*/, std::vector<CWorldViewItem*>& items) {
  if (m_combat != nullptr) m_combat->CollectItems(items);
  if (m_sightCones != nullptr) items.push_back(m_sightCones.get());
  if (m_dynamics != nullptr) items.push_back(m_dynamics.get());
  // The frame's own picture drawn once more shows what the frame did.
  if (!CDspRedraw::IsActive()) {
    // The items queued since the last frame become the drawn ones, and those drawn before are
    // thrown away. With A queued, this frame draws A, a redraw of the same picture draws A again,
    // and the next frame drops it unless it was queued anew.
    m_drawnOneFrameItems.swap(m_oneFrameItems);
    m_oneFrameItems.clear();
  }
  items.insert(items.end(), m_drawnOneFrameItems.begin(), m_drawnOneFrameItems.end());
  // The mouse control's previews belong to the running fight and are left out in plan mode.
  if (!m_planMode && m_mouse != nullptr) m_mouse->CollectPreviews(items);
}

void CSystem::DrawWorldOverlays(CUIDesktop& desktop, const CUITemplates& templates) {
  CDspView* mainView = GetWorldView() != nullptr ? GetWorldView()->GetMainView() : nullptr;
  if (mainView == nullptr) return;
  Game::KS::DrawWorldOverlays(desktop, templates, *mainView, m_mouse.get(), m_feedbackShown, m_planMode, m_runningTime);
  if (m_combat != nullptr) DrawSpeechBubbles(desktop, *mainView, *m_combat);
}

void CSystem::RenderFogOfWar(bool shown) {
  // The frame drawn once more has had its fading step.
  if (m_fogOfWar == nullptr || CDspRedraw::IsActive()) return;
  std::vector<CFogOfWar::CRevealPoint> points;
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  // The points are gathered on hidden frames too: when the fog is not shown they go to Defer
  // instead of Render, so no frame's points are simply dropped here.
  CollectFogOfWarPoints(logic != nullptr ? logic->GetWorld() : nullptr, points);
  if (shown) m_fogOfWar->Render(points);
  else m_fogOfWar->Defer(points);
}

void CSystem::CatchUpFogOfWar() {
  if (m_fogOfWar != nullptr) m_fogOfWar->CatchUp();
}

void CSystem::StartNewGame(uint8_t campaignMode) {
  // A level still loaded (a lost campaign's, behind the game over and the
  // menu) goes first: the new world deletes the level's logic, which the
  // level's presentation and the mouse control hold.
  if (GetLevel() != nullptr) UnloadLevel();
  if (Logic::KS::CSystem* logic = GetCampaignLogicSystem(); logic != nullptr) logic->NewWorld(campaignMode);
  m_overlayOpen = false;
  // With the overlay closed, only plan mode can still hold the pause; it is switched off when the
  // next level reaches FinishGameSystem.
  SetPaused(m_planMode);
}

void CSystem::UpdateLogicWorld(float timeStep) {
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  if (logic == nullptr || logic->GetWorld() == nullptr) return;
  logic->GetWorld()->Update(timeStep);
  // Outside a fight there is no level and no combat to count from, so both are null;
  // UpdateLevelQuests passes the real ones.
  logic->GetWorld()->UpdateQuests(nullptr, nullptr);
}

void CSystem::SetWorldInputState(bool mouseOverWorld, bool keysForWorld) {
  m_mouseOverWorld = mouseOverWorld;
  m_keysForWorld = keysForWorld;
}

void CSystem::SetOverlayPause(bool open) {
  m_overlayOpen = open;
  // Two causes share one pause. Closing the overlay while plan mode is on gives true || false, so
  // the level stays paused.
  SetPaused(m_planMode || m_overlayOpen);
}

void CSystem::TogglePlanMode() {
  // Switched first, because the overlay pass, the mouse control and the pause below all take the
  // new value.
  m_planMode = !m_planMode;
  m_actionCamera->StopMove();
  if (GetWorldView() != nullptr) GetWorldView()->SetOverlayPass(m_planMode);
  // The level stays loaded here, so Clear is enough; ReleaseLevel's wait for the worker is needed
  // only when the characters are about to go.
  if (m_sightCones != nullptr) m_sightCones->Clear();
  Logic::CSystem* logic = GetLogicSystem();
  if (m_mouse != nullptr && logic != nullptr && logic->GetLevel() != nullptr) m_mouse->SetPlanMode(m_planMode);
  SetPaused(m_planMode || m_overlayOpen);
}

void CSystem::SetColourGradients(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  // The colours are kept as well as passed on. All four slots go to the cones, while the mouse
  // control's previews use only the second.
  m_interfaceColors[0] = c0;
  m_interfaceColors[1] = c1;
  m_interfaceColors[2] = c2;
  m_interfaceColors[3] = c3;
  if (m_sightCones != nullptr) {
    for (int32_t slot = 0; slot < 4; ++slot) m_sightCones->SetColor(slot, m_interfaceColors[slot]);
  }
  if (m_mouse != nullptr) m_mouse->SetPreviewColour(c1);
}

int32_t CSystem::GetOptionValue(int32_t index) const {
  // An index out of range gives 0, which a caller cannot tell from an option that is set to 0.
  return index >= 0 && index < kOptionCount ? m_settings[index] : 0;
}

void CSystem::SetOptionValue(int32_t index, int32_t value) {
  // Setting the value an option already has leaves no mark, so ApplyOptions redoes only what was
  // touched. The mark is not taken back: going from 1 to 2 and back to 1 still counts as changed.
  if (index < 0 || index >= kOptionCount || m_settings[index] == value) return;
  m_settings[index] = value;
  m_settingChanged[index] = 1;
}

bool CSystem::IsOptionChanged(int32_t index) const {
  return index >= 0 && index < kOptionCount && m_settingChanged[index] != 0;
}

void CSystem::ApplyOptions(bool force) {
  if (force || m_settingChanged[kShaderQuality] != 0 || m_settingChanged[kReflectionQuality] != 0) {
    const int32_t reflection = m_settings[kReflectionQuality];
    if (GetWorldView() != nullptr)
      GetWorldView()->SetQuality(m_settings[kShaderQuality] != 0, reflection == 0 ? 0 : (reflection == 1 ? 1 : 2));
  }
  if (force || m_settingChanged[kTerrainQuality] != 0) {
    // The best terrain quality the video memory holds, from the one asked.
    for (int32_t level = m_settings[kTerrainQuality]; level >= 0; --level) {
      // The setting is lowered along with the attempt, so it ends up showing the quality really in
      // use. Asking for 2 tries a budget of 60 and 75, then 40 and 50 for level 1, then 20 and 25
      // for level 0, stopping at the first that is accepted.
      SetOptionValue(kTerrainQuality, level);
      if (GetVisualSystem() != nullptr &&
          GetVisualSystem()->SetTerrainCacheBudget(PatchGround::CCacheBudget((level + 1) * 20, (level + 1) * 25)))
        break;
    }
  }
  // The option works the other way round from the offset: value 1 gives offset 0, any other value
  // gives 1.
  if ((force || m_settingChanged[kTextureQuality] != 0) && GetVisualSystem() != nullptr)
    GetVisualSystem()->GetAssetManager().SetResourceTextureLevelOffset(m_settings[kTextureQuality] != 1 ? 1 : 0);
  CSndMain* sound = CSndMain::Instance;
  // Options hold percentages and sound groups take fractions, so 75 becomes 0.75. Without a sound
  // system, or without the group, the call does nothing.
  const auto setGroupVolume = [sound](int32_t group, int32_t value) {
    if (sound == nullptr) return;
    if (CSndSoundGroup* soundGroup = sound->GetSoundGroup(group); soundGroup != nullptr) {
      soundGroup->SetVolume(static_cast<float>(value) / 100.0f);
    }
  };
  // One option drives two sound groups, 1 and 2; music, speech and interface have one group each.
  if (force || m_settingChanged[kSoundVolume] != 0) {
    setGroupVolume(1, m_settings[kSoundVolume]);
    setGroupVolume(2, m_settings[kSoundVolume]);
  }
  if (force || m_settingChanged[kMusicVolume] != 0) setGroupVolume(3, m_settings[kMusicVolume]);
  if (force || m_settingChanged[kSpeechVolume] != 0) setGroupVolume(4, m_settings[kSpeechVolume]);
  if (force || m_settingChanged[kInterfaceVolume] != 0) setGroupVolume(0, m_settings[kInterfaceVolume]);
  // The marks are cleared last, because the search for a terrain quality above may set one again
  // through SetOptionValue.
  for (uint8_t& changed : m_settingChanged) changed = 0;
}

Visual::KS::CSystem* CSystem::GetCampaignVisualSystem() const {
  // An unchecked cast: it holds because CreateWorld hands over the campaign's own visual and logic
  // systems, and a base system of another type would break it. Null stays null, so callers can
  // still test the result.
  return static_cast<Visual::KS::CSystem*>(GetVisualSystem());
}

Logic::KS::CSystem* CSystem::GetCampaignLogicSystem() const {
  return static_cast<Logic::KS::CSystem*>(GetLogicSystem());
}

}  // namespace Game::KS
