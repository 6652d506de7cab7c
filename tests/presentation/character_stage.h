#pragma once

// The demo's mercenaries on the headless GL device: the display, physics
// with a ground, the effects, the visual system with the campaign's
// templates, the bodies registry and the animation set, all from the demo
// content the build made; armed tactical characters of a shot world each
// shown by a game-side character; frames that step the logic, the physics
// and the presentation; and a camera that draws them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/progress.h"
#include "code_shared/base/random_source.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/light.h"
#include "code_shared/display/view.h"
#include "code_shared/effects/manager.h"
#include "code_shared/materials/material_callbacks.h"
#include "code_shared/math/frustum.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "code_shared/scene/list.h"
#include "engine/visual/system.h"
#include "engine/visual/template_manager.h"
#include "presentation/animation_set.h"
#include "presentation/player.h"
#include "presentation/player_animation.h"
#include "presentation/player_bodies.h"
#include "presentation/player_display.h"
#include "presentation/player_feedback_sink.h"
#include "presentation/player_footsteps.h"
#include "presentation/weapon_nodes.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/tactical_character.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "platform/d3d9/recorder/recorder.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/rules/tactical/shot_fixture.h"
#include "tests/rules/tactical_fixtures/crowd_agent.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace presentation_test {

// The demo's data folder as a data root (backslashes, as the game writes).
inline std::string DemoDataRoot() {
  std::string root = KST_DEMO_DATA;
  for (char& c : root) c = c == '/' ? '\\' : c;
  return root + "\\";
}

// Template ids of the demo's weapons (content/demo/world/main_visual.txt).
inline constexpr uint32_t kRifleModel = 6001;
inline constexpr uint32_t kUnderbarrelModel = 6010;
inline constexpr uint32_t kRifleShot = 6101;

// The weapons registry's part for the test: every weapon item is the demo's
// rifle, every attachment its under-barrel launcher.
class CDemoWeapons : public Game::KS::CWeaponNodeFactory {
 public:
  explicit CDemoWeapons(Visual::CTemplateManager& templates) : m_templates(templates) {}
  std::unique_ptr<Game::KS::CWeapon> CreateWeapon(int32_t itemId) override {
    Game::KS::CWeaponModel model;
    model.itemId = itemId;
    model.model = m_templates.FindResourceTemplate(kRifleModel);
    model.shotEffect = m_templates.FindEffectTemplate(kRifleShot);
    model.anchor = CMatVector3(0.0f, -0.3f, -3.0f);
    ++weaponsMade;
    return std::make_unique<Game::KS::CWeapon>(model);
  }
  std::unique_ptr<Game::KS::CWeaponAttachment> CreateAttachment(int32_t itemId) override {
    Game::KS::CWeaponAttachmentModel model;
    model.itemId = itemId;
    model.model = m_templates.FindResourceTemplate(kUnderbarrelModel);
    return std::make_unique<Game::KS::CWeaponAttachment>(model);
  }
  int32_t weaponsMade = 0;

 private:
  Visual::CTemplateManager& m_templates;
};

// What a character's feedback display is told, counted.
class CCountingFeedback : public Game::KS::CPlayerFeedbackSink {
 public:
  void SetBarValue(float value) override { bar = value; }
  void AddEvent(int32_t kind, float) override { events.push_back(kind); }
  void FinishEvent(int32_t kind) override { finished.push_back(kind); }
  void SetStateMarker(int32_t marker) override { markers.push_back(marker); }
  void AddFloatingEvent(int32_t kind, int32_t first, int32_t) override {
    floating.push_back(kind);
    if (kind == kFloatDamage) damage += first;
  }
  void SetPosition(const CMatVector3& point) override { position = point; }
  void SetMarker(int32_t, int32_t) override {}
  void Update(float, float) override {}
  float bar = -1.0f;
  int32_t damage = 0;
  std::vector<int32_t> events, finished, markers, floating;
  CMatVector3 position;
};

// The ground's move effects for the test: two materials, grass where x is
// below the border and gravel elsewhere; a foot that comes down to the ground leaves
// a mark and makes a step sound of the material there.
class CGroundSteps : public Game::KS::CPlayerStepEffects {
 public:
  static constexpr float kContactHeight = 1.0f;
  int32_t TakeWaterKey() override { return m_nextKey++; }
  int32_t TakeFootKey() override { return m_nextKey++; }
  int32_t FindMoveType(const std::string& name) override { return name == "HumanStanding" ? 7 : -1; }
  void EvaluateWater(int32_t, const CMatBoundingBox&, const CMatTransform&, const CMatVector3&, float, float) override {
    ++waterChecks;
  }
  void EvaluateFoot(int32_t moveType, int32_t key, int32_t foot, const CMatTransform& contact, const CMatBoundingBox&,
                    const CMatTransform&, const CMatVector3&, float, bool) override {
    if (moveType != 7) return;
    ++footChecks;
    const bool down = contact.position.y < kContactHeight;
    bool& wasDown = m_down[key];
    if (down && !wasDown) {
      const std::string material = contact.position.x < grassBorder ? "grass" : "gravel";
      ++marks[material];
      sounds.push_back(material + (foot == 0 ? " left" : " right"));
    }
    wasDown = down;
    lowest = std::min(lowest, contact.position.y);
  }
  float grassBorder = 0.0f;
  int32_t waterChecks = 0;
  int32_t footChecks = 0;
  std::map<std::string, int32_t> marks;
  std::vector<std::string> sounds;
  float lowest = 1e9f;

 private:
  int32_t m_nextKey = 1;
  std::map<int32_t, bool> m_down;
};

// The tactical rules' rays through the physics kit, so that shots meet the
// characters' hit shapes (group 3, owner word zone * 2^24 + id) and the
// ground.
class CPhysicsRays : public Logic::KS::CCombatRays {
 public:
  bool Raycast(Logic::KS::CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction,
               uint32_t groupMask, float length, bool staticOnly) override {
    hit = Logic::KS::CCombatRayHit{};
    const CPskRayHit found = CPskMain::Instance->Raycast(origin, direction, groupMask, length, staticOnly);
    if (!found.m_hit) return false;
    hit.hit = true;
    hit.point = found.m_point;
    hit.normal = found.m_normal;
    hit.distance = found.m_distance;
    hit.surface = found.m_materialValue;
    hit.group = static_cast<int16_t>(found.m_shapeGroup);
    hit.ownerWord = found.m_actor != nullptr ? static_cast<uint32_t>(found.m_actor->m_userValue) : 0u;
    return true;
  }
};

// Everything the characters are drawn from, made once: a display (the
// headless GL device, or the recording one when nothing is looked at),
// physics with a ground plane, the effects, the visual system with the
// campaign's templates, the bodies, the animation set and the weapons; and
// a field of tactical characters on the test ground, shown by game-side
// characters, which each test starts afresh.
class CCharacterStage {
 public:
  static constexpr float kStep = 1.0f / 60.0f;

  CCharacterStage(uint32_t width, uint32_t height, bool gl) : m_width(width), m_height(height), m_gl(gl) {
    if (gl) {
      view = dsp_test::OpenGlDisplay(width, height);
    } else {
      SetDirect3DFactory(RecorderDirect3DCreate9);
      EXPECT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
      CDspDisplaySettings settings;
      settings.width = static_cast<int32_t>(width);
      settings.height = static_cast<int32_t>(height);
      auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
      EXPECT_TRUE(main->CreateDevice(settings));
      view = main->CreateScreenView(0, 0xFFFFFFFFu);
    }
    // The scene's material kinds, as the game starts them with the display.
    CreateMaterialCallbacks();
    CMtlMaterialCallbacks::Instance->Register();
    physics = new CPskMainNX(CMatVector3(0.0f, -92.0f, 0.0f));
    CPskMain::Instance = physics;
    physics->CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, physics->GetMaterial("ground"));
    CEftManager::Create(false, 10.0f);
    CEftManager::Instance->AddSearchPath(DemoDataRoot());
    visual = std::make_unique<Visual::CSystem>(DemoDataRoot(), true);
    CBaseProgress progress;
    EXPECT_TRUE(visual->LoadLevelConfig("main", progress)) << visual->GetError();
    animations = std::make_unique<Game::KS::CAnimationSet>(visual->GetTemplateManager());
    bodies = std::make_unique<Game::KS::CPlayerBodies>(DemoDataRoot(), &progress);
    weapons = std::make_unique<CDemoWeapons>(visual->GetTemplateManager());
    // As the weapons registry does: nodes that keep the weapons' assets.
    m_preloaded = weapons->CreateWeapon(-1);
    m_preloaded->ShowDefault();
    m_attachmentPreloaded = weapons->CreateAttachment(-1);
    m_attachmentPreloaded->ShowDefault();
    // The templates the set and the weapons asked for get their clips,
    // models and effects.
    for (int i = 0; i < 2; ++i) visual->Update(0.0f, 0.0f, {}, 0, CMatVector3(), 100000.0f, nullptr, false);
    NewField();
  }
  ~CCharacterStage() {
    CloseField();
    m_preloaded.reset();
    m_attachmentPreloaded.reset();
    weapons.reset();
    bodies.reset();
    animations.reset();
    visual.reset();
    CEftManager::Destroy();
    physics->Release();
    CMtlMaterialCallbacks::Instance->Unregister();
    DestroyMaterialCallbacks();
    if (m_gl) {
      dsp_test::CloseGlDisplay(view);
    } else {
      delete view;
      DestroyDspMain();
      SetDirect3DFactory(nullptr);
    }
  }
  CCharacterStage(const CCharacterStage&) = delete;
  CCharacterStage& operator=(const CCharacterStage&) = delete;

  // A new field: no characters, a new combat on the test ground, and the
  // shared random source (effects, variants) from its first number.
  void NewField() {
    CloseField();
    BaseSrand(1);
    mesh = LoadNavTacticalFixture();
    crowd.reset(mesh != nullptr ? mesh->CreateMoveEntities() : nullptr);
    world = std::make_unique<tactical_fixtures::CTacticalWorld>(mesh.get());
    tactical_test::AddSteadyRifle(world->catalogue, 80.0f);
    services.rays = &caster;
    services.shotRandom = &shotRandom;
    services.shotEffects = &effects;
    Logic::KS::SetCombatServices(*world->combat, &services);
    steps = CGroundSteps{};
    frame = 0;
  }
  void CloseField() {
    // The game-side characters go before the logic's, whose listeners they are.
    players.clear();
    feedbacks.clear();
    if (world != nullptr) Logic::KS::SetCombatServices(*world->combat, nullptr);
    world.reset();
    characters.clear();
    crowd.reset();
    mesh.reset();
  }

  // A tactical character walking the test ground's crowd, shown by a
  // game-side character; its definition wears `look` (appearance by slot)
  // and the gender; armed, it holds the rifle with a full magazine.
  Game::KS::CPlayer& Add(int32_t id, int32_t side, const CMatVector3& at, float heading,
                         const std::array<int32_t, 7>& look, bool armed, int32_t gender = 0) {
    auto definition = std::make_unique<Logic::KS::CCharacterDefinition>("body" + std::to_string(id), side);
    for (size_t i = 0; i < look.size(); ++i) definition->appearance[i] = look[i];
    definition->gender = gender;
    world->definitions.push_back(std::move(definition));
    characters.push_back(std::make_unique<Logic::KS::CWorldCharacter>(id, *world->definitions.back(), world->catalogue,
                                                                      nullptr, world->random, nullptr));
    characters.back()->SetHealth(100.0f);
    if (armed) Arm(*characters.back());
    CNavMoveEntity* entity = crowd->CreateEntity(0, at);
    entity->SetMaxSpeed(12.0f);
    entity->SetMaxAcceleration(60.0f);
    auto logic = std::make_unique<Logic::KS::CTacticalCharacter>(
        at, heading, *world->combat, std::make_unique<tactical_fixtures::CCrowdAgent>(entity), *characters.back(),
        &rays, nullptr);
    Logic::KS::CTacticalCharacter& body = *logic;
    world->combat->AddPlayer(std::move(logic), 0);
    auto feedback = std::make_unique<CCountingFeedback>();
    feedbacks[id] = feedback.get();
    Game::KS::CWeaponNodeFactory* factory = weaponNodes != nullptr ? weaponNodes : weapons.get();
    auto player = std::make_unique<Game::KS::CPlayer>(body, side == 0 ? 0 : 2, animations.get(), *bodies, factory,
                                                      &steps, std::move(feedback));
    Game::KS::CPlayer& stored = *player;
    // As the game system does when a level is ready: the character listens
    // (the logic tells it its armament, stance and place), the logic keeps
    // its hit shapes, it idles and takes the weapon of its hand.
    body.AddListener(&stored);
    body.BindRagdoll(stored.GetHitRagdoll());
    stored.SetLightRays(&caster);
    stored.PlayIdleAnimation();
    const Logic::KS::CItemSlot& weapon =
        body.GetWorldCharacter().GetInventory().GetSlot(Logic::KS::CWorldCharacterInventory::kSlotWeapon, -1);
    if (weapon.itemIndex != -1) stored.SetWeapon(weapon.itemIndex);
    players[id] = std::move(player);
    return stored;
  }

  // The rifle in hand with a full magazine.
  void Arm(Logic::KS::CWorldCharacter& character) {
    Logic::KS::CWorldCharacterInventory& inventory = character.GetInventory();
    Logic::KS::CItemSlot slot;
    slot.SetFromCatalogue(world->catalogue, tactical_test::kSteadyRifle, 1);
    inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotWeapon, -1, slot);
    Logic::KS::CItemSlot loaded;
    loaded.SetFromCatalogue(world->catalogue, tactical_fixtures::kAmmo9, 30);
    loaded.amount = 30;
    inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, -1, loaded);
  }

  static Logic::KS::CTacticalCharacter& Logic(Game::KS::CPlayer& player) {
    return static_cast<Logic::KS::CTacticalCharacter&>(player.GetLogicCharacter());
  }

  void Look(const CMatVector3& eye, const CMatVector3& target, float fieldOfView = 0.9f) {
    CMatTransform camera;
    camera.SetLookAt(eye, target, CMatVector3(0, 1, 0));
    view->SetClipRange(1.0f, 2000.0f);
    view->DisableFog();
    view->SetPerspective(camera, fieldOfView);
    view->UpdateFrustum();
    m_eye = eye;
  }

  // One frame of the fight: the effects' camera, the crowd and the logic,
  // the physics, the characters.
  void Step() {
    CEftManager::Instance->Update(view->GetMatrices());
    crowd->Update(kStep);
    world->combat->Update(kStep, false);
    physics->Simulate(kStep);
    const CMatFrustum frustum = view->GetFrustum();
    for (auto& [id, player] : players) player->Update(kStep, kStep, frustum, nullptr, hiddenGroups, frame);
    ++frame;
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) Step();
  }

  // The characters' nodes in a lit scene's list, drawn in every pass; the
  // pixels (GL only).
  std::vector<uint32_t> Draw(CScnList* keep = nullptr) {
    CDspContext scene;
    scene.SetAmbientLight(CDspAmbientLight(CMatColor(0.32f, 0.32f, 0.36f)), 0);
    scene.SetAmbientLight(CDspAmbientLight(CMatColor(0.18f, 0.16f, 0.14f)), 1);
    scene.SetDirectionalLight(
        CDspDirectionalLight(CMatVector3(0.4f, -0.8f, 0.45f).GetNormalized(), CMatColor(0.75f, 0.72f, 0.65f)));
    CScnList local(64);
    CScnList& list = keep != nullptr ? *keep : local;
    list.Begin(*view, 0.0f, 0.0f);
    list.SetEnvironment(scene);
    for (auto& [id, player] : players) player->CollectNodes(m_eye, list, frame, scene, false);
    list.Prepare();
    // The effects' vertices written while collecting go to the device.
    CEftManager::Instance->FlipDynamicBuffers();
    std::vector<uint32_t> pixels;
    if (!view->Begin(1, true, true)) return pixels;
    view->Clear(3, 0xFF5A6470u);
    list.RenderPass(*view);
    for (int32_t kind = 2; kind <= 7; ++kind) {
      view->SetPass(kind, true);
      list.RenderPass(*view);
    }
    if (m_gl) pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
    view->End(nullptr, true);
    return pixels;
  }

  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }

  CDspView* view = nullptr;
  CPskMainNX* physics = nullptr;
  std::unique_ptr<Visual::CSystem> visual;
  std::unique_ptr<Game::KS::CAnimationSet> animations;
  std::unique_ptr<Game::KS::CPlayerBodies> bodies;
  std::unique_ptr<CDemoWeapons> weapons;
  // Makes the weapon nodes of characters added when set, in place of
  // `weapons`.
  Game::KS::CWeaponNodeFactory* weaponNodes = nullptr;
  CGroundSteps steps;
  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CNavMoveEntities> crowd;
  std::vector<std::unique_ptr<Logic::KS::CWorldCharacter>> characters;
  std::unique_ptr<tactical_fixtures::CTacticalWorld> world;
  CPhysicsRays rays;
  Logic::KS::CCombatRayCaster caster{rays, {}};
  CBaseRandom shotRandom{5};
  tactical_test::CRecordingEffects effects;
  Logic::KS::CCombatServices services;
  std::map<int32_t, CCountingFeedback*> feedbacks;
  std::map<int32_t, std::unique_ptr<Game::KS::CPlayer>> players;
  std::vector<Visual::CGroup*> hiddenGroups;
  int32_t frame = 0;

 private:
  uint32_t m_width;
  uint32_t m_height;
  bool m_gl;
  CMatVector3 m_eye;
  std::unique_ptr<Game::KS::CWeapon> m_preloaded;
  std::unique_ptr<Game::KS::CWeaponAttachment> m_attachmentPreloaded;
};

}  // namespace presentation_test
