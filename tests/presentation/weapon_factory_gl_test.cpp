// The game's weapons on the demo's mercenaries, on the headless GL device:
// the weapons file's descriptions make the model and the shot effect of each
// weapon a character holds, and a shot flashes at the held rifle's muzzle and
// is heard there.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/effects/effect.h"
#include "code_shared/effects/effect_node.h"
#include "code_shared/effects/element_nodes.h"
#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/sound.h"
#include "engine/visual/effect.h"
#include "engine/visual/template_manager.h"
#include "presentation/equipment_table.h"
#include "presentation/player.h"
#include "presentation/weapon_factory.h"
#include "presentation/weapon_nodes.h"
#include "rules/campaign/catalogue.h"
#include "rules/tactical/attack_actions.h"
#include "tests/presentation/character_stage.h"
#include "tests/presentation/picture_measures.h"
#include "tools/world_texts/world_demo_files.h"

namespace weapon_factory_gl_test {

using Game::KS::CPlayer;
using Game::KS::CWeaponFactory;
using presentation_test::CCharacterStage;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
// Items of the demo's equipment files.
constexpr int32_t kRifle = 1;
constexpr int32_t kPistol = 2;
constexpr int32_t kShotgun = 3;
constexpr int32_t kKnife = 4;
constexpr int32_t kRifleRounds = 10;
constexpr int32_t kGrenade = 22;
constexpr int32_t kMedikit = 30;
// Templates of content/demo/world/main_visual.txt.
constexpr uint32_t kRifleModel = 6001;
constexpr uint32_t kPistolModel = 6002;
constexpr uint32_t kKnifeModel = 6004;
constexpr uint32_t kRifleShot = 6101;
// Where the shot effect flares, in the weapon's space.
const CMatVector3 kMuzzle(0.0f, 0.35f, -8.8f);

std::string ReadDemoConfig(const std::string& name) {
  std::ifstream in(std::string(KST_DEMO_DIR) + "/packages/configs/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo's six equipment files, read as the campaign reads them, with the
// campaign's templates.
struct CDemoEquipment {
  explicit CDemoEquipment(const Visual::CTemplateManager& templates) {
    for (const char* name : Game::KS::CEquipment::kFileNames) {
      const std::string file = std::string(name).substr(std::string("configs/").size());
      files.files[std::string("data\\") + name] = ReadDemoConfig(file);
    }
    loaded = equipment.Load("data\\", files, &templates, catalogue, error);
  }
  WorldMapFixture::CFiles files;
  Logic::KS::CCatalogue catalogue;
  Game::KS::CEquipment equipment;
  std::string error;
  bool loaded = false;
};

// The stage's characters hold the tactical fixture's rifle: it stands for
// the demo's rifle, whose node the game's factory makes.
class CFixtureRifleAsDemoRifle : public Game::KS::CWeaponNodeFactory {
 public:
  explicit CFixtureRifleAsDemoRifle(CWeaponFactory& game) : m_game(game) {}
  std::unique_ptr<Game::KS::CWeapon> CreateWeapon(int32_t itemId) override {
    return m_game.CreateWeapon(itemId == tactical_test::kSteadyRifle ? kRifle : itemId);
  }
  std::unique_ptr<Game::KS::CWeaponAttachment> CreateAttachment(int32_t itemId) override {
    return m_game.CreateAttachment(itemId);
  }

 private:
  CWeaponFactory& m_game;
};

class GameWeaponsGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_stage = new CCharacterStage(kWidth, kHeight, true); }
  static void TearDownTestSuite() {
    delete s_stage;
    s_stage = nullptr;
  }
  void SetUp() override {
    Stage().NewField();
    m_demo = std::make_unique<CDemoEquipment>(Templates());
    ASSERT_TRUE(m_demo->loaded) << m_demo->error;
    m_factory = std::make_unique<CWeaponFactory>(m_demo->equipment);
  }
  void TearDown() override {
    // The characters hold nodes of the factory's templates: they go first.
    Stage().CloseField();
    Stage().weaponNodes = nullptr;
    m_factory.reset();
  }
  static CCharacterStage& Stage() { return *s_stage; }
  static const Visual::CTemplateManager& Templates() { return Stage().visual->GetTemplateManager(); }

  // The pixel where a world point lands.
  static std::pair<int, int> Project(const CMatVector3& point) {
    return gl_level::PixelOf(Stage().view->GetMatrices().ViewProjection, point, kWidth, kHeight);
  }
  static float Brightness(const std::vector<uint32_t>& pixels, std::pair<int, int> at, int radius) {
    return gl_level::Brightness(pixels, kWidth, kHeight, at, radius);
  }

  static inline CCharacterStage* s_stage = nullptr;
  std::unique_ptr<CDemoEquipment> m_demo;
  std::unique_ptr<CWeaponFactory> m_factory;
};

TEST_F(GameWeaponsGl, each_weapon_of_the_weapons_file_makes_its_model_and_shot_effect_and_nothing_else_does) {
  const struct {
    int32_t item;
    uint32_t model;
    bool fires;
  } kWeapons[] = {
      {kRifle, kRifleModel, true},
      {kPistol, kPistolModel, true},
      {kShotgun, kRifleModel, true},
      {kKnife, kKnifeModel, false},
  };
  for (const auto& weapon : kWeapons) {
    SCOPED_TRACE(weapon.item);
    const std::unique_ptr<Game::KS::CWeapon> node = m_factory->CreateWeapon(weapon.item);
    ASSERT_NE(node, nullptr);
    const Game::KS::CWeaponModel& description = node->GetDescription();
    EXPECT_EQ(description.itemId, weapon.item);
    EXPECT_EQ(description.model, Templates().FindResourceTemplate(weapon.model));
    EXPECT_NE(node->GetModel(), nullptr);
    EXPECT_EQ(description.shotEffect, weapon.fires ? Templates().FindEffectTemplate(kRifleShot) : nullptr);
    for (int32_t i = 0; i < Game::KS::CWeaponNodeBase::kEffectCount; ++i)
      EXPECT_EQ(node->GetEffect(i) != nullptr, weapon.fires) << i;
    EXPECT_FALSE(description.extraQuarterTurn) << "no launcher among them";
  }
  // The rifle's attachments would sit at its anchor point.
  const std::unique_ptr<Game::KS::CWeapon> rifle = m_factory->CreateWeapon(kRifle);
  EXPECT_EQ(rifle->GetDescription().anchor, CMatVector3(0.0f, -0.3f, -3.0f));

  // Rounds, grenades, medikits and ids nobody describes hold no weapon; the
  // demo has no attachment.
  for (int32_t item : {kRifleRounds, kGrenade, kMedikit, -1, 9999, 32767}) {
    EXPECT_EQ(m_factory->CreateWeapon(item), nullptr) << item;
    EXPECT_EQ(m_factory->CreateAttachment(item), nullptr) << item;
  }
  EXPECT_EQ(m_factory->CreateAttachment(kRifle), nullptr);

  // The level's weapon resources: one node per weapon, made once.
  m_factory->RequestAssets();
  EXPECT_EQ(m_factory->GetPreloadedCount(), 6u);
  m_factory->RequestAssets();
  EXPECT_EQ(m_factory->GetPreloadedCount(), 6u);

  // Without a weapons file nothing has a node.
  Game::KS::CEquipment unread;
  CWeaponFactory none(unread);
  EXPECT_EQ(none.CreateWeapon(kRifle), nullptr);
  none.RequestAssets();
  EXPECT_EQ(none.GetPreloadedCount(), 0u);
}

TEST_F(GameWeaponsGl, a_shot_flashes_at_the_held_rifles_muzzle_and_is_heard_there) {
  // The mixer on no output, finding the demo's sounds as the game does.
  CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_NOSOUND_NRT;
  CSndMain::Create(CSndMain::kKindFmodEx, nullptr);
  ASSERT_NE(CSndMain::Instance, nullptr);
  CSndMain::Instance->AddSearchPath(presentation_test::DemoDataRoot() + "sounds\\");
  CSndMain::Instance->SetListener(kMatIdentityTransform, 0.0f);

  CFixtureRifleAsDemoRifle weapons(*m_factory);
  Stage().weaponNodes = &weapons;
  CPlayer& shooter = Stage().Add(1, 0, CMatVector3(50.0f, 0.0f, 30.0f), 0.0f, presentation_test::kMercenaryLook, true);
  CPlayer& target =
      Stage().Add(2, 2, CMatVector3(100.0f, 0.0f, 32.0f), 3.14159265f, presentation_test::kRaiderLook, true);
  Stage().Look(CMatVector3(60.0f, 30.0f, 110.0f), CMatVector3(60.0f, 10.0f, 30.0f), 0.7f);
  Stage().Run(0.5f);

  // The mercenary holds the demo's rifle, its model drawn from its template.
  Game::KS::CWeapon* rifle = shooter.GetWeapon();
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->GetDescription().itemId, kRifle);
  EXPECT_EQ(rifle->GetDescription().model, Templates().FindResourceTemplate(kRifleModel));
  ASSERT_NE(target.GetWeapon(), nullptr);
  const std::vector<uint32_t> calm = Stage().Draw();

  // Fire at the target's chest: one of the rifle's shot effects runs.
  Logic::KS::CTacticalCharacter& body = CCharacterStage::Logic(shooter);
  const CMatVector3 chest = target.GetTransform().position + CMatVector3(0.0f, 12.0f, 0.0f);
  body.SetAction(std::make_unique<Logic::KS::CPlayerActionAttack>(Stage().world->combat.get(), &body, chest, true));
  Visual::CEffect* flash = nullptr;
  for (int32_t frame = 0; frame < 360 && flash == nullptr; ++frame) {
    Stage().Step();
    for (int32_t i = 0; i < Game::KS::CWeaponNodeBase::kEffectCount; ++i)
      if (rifle->GetEffect(i) != nullptr && rifle->GetEffect(i)->IsRunning()) flash = rifle->GetEffect(i);
  }
  ASSERT_NE(flash, nullptr) << "no shot within six seconds";

  // Its sound plays at the muzzle.
  int32_t playing = 0;
  CMatVector3 heardAt;
  for (const auto& [part, nodes] : flash->GetParts()) {
    for (const CScnEffectNode* node : nodes) {
      if (node->GetEffect() == nullptr) continue;
      for (const CEftEffectElementNode* element : node->GetEffect()->GetElementNodes()) {
        const auto* sound = dynamic_cast<const CEftEffectElementSoundNode*>(element);
        if (sound == nullptr) continue;
        for (CSndSound* heard : sound->GetSounds()) {
          if (heard == nullptr || !heard->IsPlaying()) continue;
          ++playing;
          heardAt = heard->GetPosition();
        }
      }
    }
  }
  EXPECT_EQ(playing, 1);
  const CMatVector3 muzzle = rifle->GetWorldTransform().TransformPoint(kMuzzle);
  EXPECT_LT((heardAt - muzzle).Length(), 3.0f);

  // The flash lights the muzzle on screen.
  const std::pair<int, int> at = Project(muzzle);
  const std::vector<uint32_t> firing = Stage().Draw();
  EXPECT_GT(Brightness(firing, at, 3), Brightness(calm, at, 3) + 20.0f) << at.first << "," << at.second;

  // The sounds go with the characters, before the mixer.
  Stage().CloseField();
  CSndMain::Destroy();
}

}  // namespace weapon_factory_gl_test
