#pragma once
// The combat HUD over a running tactical level on the headless GL device:
// the demo's interface files as the build made them, the campaign game
// system with its world and the mercenaries hired, the demo fight level
// entered into the game's logic system with the squad and the mine's
// raiders placed, the mouse control over it, a stand-in for the game's
// character presentation, and the desktop with the HUD as its module. A
// frame runs the logic, the physics, the mouse control and the interface
// as the game does; input comes as the player's hands make it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/interface/combat_hud.h"
#include "client/interface/combat_hud_presentation.h"
#include "client/interface/desktop.h"
#include "code_shared/display/view.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/ui/display.h"
#include "presentation/cursor.h"
#include "presentation/player_control_mouse.h"
#include "presentation/system.h"
#include "rules/ai/brain_info.h"
#include "rules/ai/level_instance.h"
#include "rules/ai/level_setup.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/tactical_player.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/presentation/gl_level_devices.h"
#include "tests/presentation/mouse_control_fixture.h"
#include "tools/fight/fight.h"
#include "tools/fight/fight_ground.h"
#include "tests/rules/tactical/recording_listener.h"
#include "tests/rules/tactical/shot_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace hud_test {

inline constexpr int32_t kWidth = 1280;
inline constexpr int32_t kHeight = 720;
inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr int32_t kLeftButton = 102;
inline constexpr int32_t kRightButton = 103;
inline constexpr int32_t kCursorX = 117;
inline constexpr int32_t kCursorY = 118;
inline const char* const kMercenaries[3] = {"Brann Tolle", "Ilse Varga", "Otto Kern"};
// South of the mine's building, as the demo squad comes in; the raider
// stands in the open to the north of them.
inline const CMatVector3 kSquadAt(0.0f, 0.0f, 170.0f);
inline const CMatVector3 kRaiderAt(-70.0f, 0.0f, 160.0f);

using mouse_test::InputScript;
using NullCursor = gl_level::CNullCursor;

// The game-side records of the level's characters as the HUD reads them:
// where the logic puts each character, shown, with the events a test posts.
class StandInRecord final : public Client::Interface::CCombatHUDRecord {
 public:
  explicit StandInRecord(int32_t id) : m_id(id) {}
  int32_t GetCharacterId() const override { return m_id; }
  uint32_t GetDisplayFlags() const override { return flags; }
  CMatVector3 GetWorldPosition() const override { return position; }
  const std::vector<Logic::KS::CCharacterEvent>& GetEvents() const override { return events; }
  int32_t GetLatestEventKind() const override { return latestKind; }
  float GetTimeSinceLatestEvent() const override { return sinceLatest; }
  void ShowSpeechBubble(const std::u16string& text, float seconds) override {
    bubble = text;
    bubbleSeconds = seconds;
  }

  uint32_t flags = kShown;
  CMatVector3 position;
  std::vector<Logic::KS::CCharacterEvent> events;
  int32_t latestKind = kNoEvent;
  float sinceLatest = 0.0f;
  std::u16string bubble;
  float bubbleSeconds = 0.0f;

 private:
  int32_t m_id;
};

class StandInPresentation final : public Client::Interface::CCombatHUDPresentation {
 public:
  Client::Interface::CCombatHUDRecord* FindPlayer(int32_t id) override {
    auto it = records.find(id);
    return it != records.end() ? it->second.get() : nullptr;
  }
  void CollectPlayers(std::vector<Client::Interface::CCombatHUDRecord*>& out) override {
    for (auto& [id, record] : records) out.push_back(record.get());
  }
  const std::vector<int32_t>& GetCombatEvents() const override { return combatEvents; }
  void ClearCombatEvents() override { combatEvents.clear(); }

  // A record for every character of the combat, at its place; the events of
  // the last frame are gone, and those its character played since take
  // their place (when the test listens to the characters, see Hear).
  void Follow(const Logic::KS::CCombat& combat) {
    for (const auto& [id, player] : combat.GetPlayers()) {
      auto& record = records[id];
      if (!record) record = std::make_unique<StandInRecord>(id);
      record->position = player->GetPosition();
      record->events.clear();
      record->events.swap(heard[id]);
      record->sinceLatest += kFrame;
    }
  }
  StandInRecord& Record(int32_t id) {
    auto& record = records[id];
    if (!record) record = std::make_unique<StandInRecord>(id);
    return *record;
  }

  std::map<int32_t, std::unique_ptr<StandInRecord>> records;
  std::vector<int32_t> combatEvents;
  // Events the characters played in this frame's logic update, by id.
  std::map<int32_t, std::vector<Logic::KS::CCharacterEvent>> heard;
};

// Hears one character's events for its record, as the game's character
// presentation does.
class EventEar final : public tactical_test::CRecordingListener {
 public:
  EventEar(StandInPresentation& presentation, int32_t id) : m_presentation(presentation), m_id(id) {}
  void OnCommandEvent(const Logic::KS::CCharacterEvent* event) override {
    if (event != nullptr) m_presentation.heard[m_id].push_back(*event);
  }

 private:
  StandInPresentation& m_presentation;
  int32_t m_id;
};

class CombatHudTest : public ::testing::Test {
 protected:
  // The fight's files, built once for every suite of the program: they come
  // out the same each time, and building them (the navigation mesh and the
  // AI's grid among them) was much of a short suite's time.
  static void SetUpTestSuite() {
    if (!s_filesBuilt) {
      s_filesBuilt = true;
      if (!Kit::Fight::BuildFightFiles(KST_DEMO_SOURCE, s_files, s_filesError) && s_filesError.empty())
        s_filesError = "the fight's files were not built";
    }
    ASSERT_TRUE(s_filesError.empty()) << s_filesError;
  }

  void SetUp() override {
    char name[] = "/tmp/kst_hud_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_folder = name;
    m_previous = std::filesystem::current_path();
    // The interface files and the campaign's texts as the demo's build
    // made them, below the data root of a game started here.
    const std::filesystem::path packages = KST_DEMO_PACKAGES_DIR;
    std::filesystem::create_directories(m_folder / "bin_win32");
    std::filesystem::create_directories(m_folder / "user");
    for (const char* part : {"interface", "textures"})
      std::filesystem::create_directory_symlink(packages / "interface" / "bin_win32" / part,
                                                m_folder / "bin_win32" / part);
    std::filesystem::create_directory_symlink(packages / "configs" / "bin_win32" / "configs",
                                              m_folder / "bin_win32" / "configs");
    std::filesystem::current_path(m_folder);
    m_view = dsp_test::OpenGlDisplay(kWidth, kHeight);
    ASSERT_NE(m_view, nullptr);

    m_game = std::make_unique<Game::KS::CSystem>("bin_win32\\", UserFolder(), &m_cursor, nullptr);
    m_game->CreateWorld(0);
    AddToCatalogue(m_game->GetCampaignLogicSystem()->GetCatalogue());
    m_game->StartNewGame(0);
    Logic::KS::CSystem& logic = Logic();
    // The tactical tests' small catalogue, with round numbers the tests
    // count on, and the level's mine.
    tactical_fixtures::FillSmallCatalogue(logic.GetCatalogue());
    tactical_fixtures::AddUsable(logic.GetCatalogue(), Logic::KS::CLevelSetup::kMineItem, 2, 0, 1);
    Logic::KS::CWorld& world = *logic.GetWorld();
    for (const char* mercenary : kMercenaries) {
      Logic::KS::CWorldCharacter* character = world.FindCharacter(mercenary);
      ASSERT_NE(character, nullptr) << mercenary;
      ASSERT_TRUE(world.HireMercenary(*character, 1)) << mercenary;
    }
    world.StartCampaign();

    m_desktop = std::make_unique<Client::Interface::CDesktop>(
        "bin_win32\\", UserFolder(), CUIRect(0, 0, kWidth, kHeight), &m_cursor, nullptr, m_game.get(), nullptr);
    ASSERT_EQ(m_desktop->GetStartError(), "");
    m_desktop->CreateScreens(nullptr);
    // The desktop reads the same values the mouse control gets each frame.
    m_desktop->GetControls().values = m_input.Next();
    m_hud = m_desktop->GetCombatHUD();
    ASSERT_NE(m_hud, nullptr);
    EnterLevel(Names());
  }

  void TearDown() override {
    if (m_hud != nullptr) m_hud->SetLinks({});
    m_mouse.reset();
    m_desktop.reset();
    if (m_instance != nullptr) Logic().ReleaseLevel();
    m_instance = nullptr;
    m_rays.reset();
    m_ground.Close();
    m_game.reset();
    if (m_view != nullptr) dsp_test::CloseGlDisplay(m_view);
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_folder);
  }

  // A rifle with a loaded magazine and two spare ones and a grenade in the
  // hand; a mercenary also carries a second grenade and a med kit.
  static void Arm(const Logic::KS::CCatalogue& catalogue, Logic::KS::CWorldCharacter& character, int32_t side) {
    namespace fixtures = tactical_fixtures;
    using Inventory = Logic::KS::CWorldCharacterInventory;
    Inventory& inventory = character.GetInventory();
    Logic::KS::CItemSlot weapon;
    weapon.SetFromCatalogue(catalogue, fixtures::kRifle, 1);
    inventory.SetSlot(Inventory::kSlotWeapon, -1, weapon);
    Logic::KS::CItemSlot rounds;
    rounds.SetFromCatalogue(catalogue, fixtures::kAmmo9, 30);
    rounds.amount = 30;
    inventory.SetSlot(Inventory::kSlotAmmunition, -1, rounds);
    inventory.AddNewItem(fixtures::kAmmo9, false);
    inventory.AddNewItem(fixtures::kAmmo9, false);
    Logic::KS::CItemSlot grenade;
    grenade.SetFromCatalogue(catalogue, fixtures::kFragGrenade, 1);
    inventory.SetSlot(Inventory::kSlotHand, -1, grenade);
    if (side == 0) {
      inventory.AddNewItem(fixtures::kFragGrenade, false);
      inventory.AddNewItem(fixtures::kMedikit, false);
    }
  }

  // The mercenaries of the squad, by name.
  virtual std::vector<std::string> Names() const { return {kMercenaries[0], kMercenaries[1], kMercenaries[2]}; }
  // Characters and quests a test adds to the campaign's before the world
  // is made from them.
  virtual void AddToCatalogue(Logic::KS::CCatalogue&) {}
  // Who else stands on the level, and how they are placed: one raider
  // unless a test casts others.
  virtual void Recast(gl_level::CFightCast& /*cast*/) const {}

  // The fight level in the logic system with the squad and one raider, the
  // mouse control over it and the HUD linked to both.
  void EnterLevel(const std::vector<std::string>& names) {
    gl_level::CFightCast cast;
    cast.squad = names;
    cast.squadAt = kSquadAt;
    cast.raiders.role.kind = Logic::KS::Role::kAttacker;
    cast.raiders.names = {"Hill Raider"};
    cast.raidersAt = kRaiderAt;
    const Logic::KS::CCatalogue* catalogue = &Logic().GetCatalogue();
    cast.prepared = [catalogue](Logic::KS::CWorldCharacter& character, int32_t side) {
      Arm(*catalogue, character, side);
    };
    Recast(cast);
    std::string error;
    Logic::KS::CCombatRays* rays = nullptr;
    m_instance = gl_level::EnterFight(m_ground, s_files, Logic(), cast, error, &rays);
    ASSERT_NE(m_instance, nullptr) << error;
    // As the level start has them: each takes its weapon in hand.
    for (const auto& [id, player] : Combat().GetPlayers()) {
      if (auto* body = dynamic_cast<Logic::KS::CTacticalCharacter*>(player.get()))
        body->SetArmament(body->GetHeldWeaponKind());
    }
    m_ground.SyncScene(Combat());
    m_rays = std::make_unique<Logic::KS::CCombatRayCaster>(*rays, std::vector<uint32_t>{});

    Game::KS::CPlayerControlMouse::Links links;
    links.squads = &Controls().GetSquadManager();
    links.level = [this] { return Game::KS::PlayerControlLevel{&Combat(), &Controls(), m_rays.get()}; };
    links.targets = [this](const Game::KS::CPlayerTargetQuery& query) {
      Game::KS::CPlayerTarget target = m_target;
      if (query.requestedKind != 0 && target.valid) target.kind = query.requestedKind;
      return target;
    };
    links.cursor = &m_cursor;
    m_mouse = std::make_unique<Game::KS::CPlayerControlMouse>(std::move(links));
    m_mouse->ResetForLevel();

    Client::Interface::CCombatHUDLinks hud;
    hud.mouse = m_mouse.get();
    hud.level = [this] { return Game::KS::PlayerControlLevel{&Combat(), &Controls(), m_rays.get()}; };
    hud.presentation = &m_presentation;
    hud.lookAt = [this](const CMatVector3& point) { m_lookedAt.push_back(point); };
    hud.cameraFocus = [this] { return m_focus; };
    hud.addWorldViewItems = [this](const std::vector<Game::CWorldViewItem*>& items) { m_previewItems = items; };
    m_hud->SetLinks(hud);
    m_desktop->SetModule(Client::Interface::CDesktop::kCombatHUD, false);
    LookAt(CMatVector3(0.0f, 0.0f, 140.0f));
    m_presentation.Follow(Combat());
  }

  // A camera over the level looking down at the point.
  void LookAt(const CMatVector3& target) {
    m_focus = target;
    m_viewMatrices.SetViewportSize(static_cast<float>(kWidth), static_cast<float>(kHeight));
    CMatTransform camera;
    camera.SetLookAt(target + CMatVector3(0.0f, 220.0f, 160.0f), target, CMatVector3(0.0f, 1.0f, 0.0f));
    m_viewMatrices.SetPosition(camera);
    CMatMatrix44 projection;
    projection.SetPerspectiveFov(1.0f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 5.0f, 4000.0f);
    m_viewMatrices.SetProjection(projection);
  }

  // One frame of the game: the logic and physics (not while paused), the
  // mouse control over the world, then the interface.
  void Frame() {
    Logic::KS::CSystem& logic = Logic();
    const bool paused = m_game->IsPlanMode() || m_game->IsOverlayOpen();
    logic.Update(paused ? 0.0f : kFrame, paused ? 1 : 0, 0);
    if (!paused) m_ground.StepAfterLogic(Combat(), kFrame);
    m_presentation.Follow(Combat());
    const int32_t* values = m_input.Next();
    m_mouse->SetPlanMode(m_game->IsPlanMode());
    // The pointer rests on the world unless the interface took it last frame.
    const bool overWorld = !m_desktop->HasFlag(UIW_CHILD_HOVERED) && !m_desktop->HasFlag(UIW_HOVERED);
    m_mouse->Update(values, kFrame, m_viewMatrices, overWorld, true);
    m_desktop->SetViewMatrices(m_viewMatrices);
    m_desktop->GetDisplay().Clear();
    m_desktop->SetWorldInput(true);
    m_desktop->Update(kFrame);
    m_desktop->PreRender();
  }
  void Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
  }
  // The pointer to the pixel, then a left click there.
  void Click(int32_t x, int32_t y, int32_t button = kLeftButton) {
    m_input.Point(x, y);
    Frames(2);
    m_input.Hold(button, true);
    Frames(2);
    m_input.Hold(button, false);
    Frames(2);
  }
  void ClickWindow(const CUIWindow& window, int32_t button = kLeftButton) {
    const CUIRect& r = window.GetRect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2, button);
  }
  // The key pressed and let go.
  void PressKey(int32_t code) {
    m_input.Hold(code, true);
    Frames(2);
    m_input.Hold(code, false);
    Frames(2);
  }
  // A drag with the left button from one pixel to another.
  void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    m_input.Point(x0, y0);
    Frames(2);
    m_input.Hold(kLeftButton, true);
    Frames(2);
    for (int32_t step = 1; step <= 4; ++step) {
      m_input.Point(static_cast<float>(x0 + (x1 - x0) * step / 4), static_cast<float>(y0 + (y1 - y0) * step / 4));
      Frames(1);
    }
    Frames(2);
    m_input.Hold(kLeftButton, false);
    Frames(2);
  }
  // The frame on the GL device: a plain ground colour and the interface.
  std::vector<uint32_t> Render() {
    EXPECT_TRUE(m_view->Begin(1, true, true));
    m_view->Clear(3, 0xFF3A4632u);
    m_view->End(nullptr, true);
    m_desktop->Render(static_cast<float>(kWidth), static_cast<float>(kHeight));
    return ReadDeviceBackBuffer(dsp_test::GlDevice());
  }

  // The pixel of a world point.
  CUIPoint ScreenOf(const CMatVector3& point) const {
    CUIPoint out;
    m_desktop->SetViewMatrices(m_viewMatrices);
    m_desktop->WorldToScreen(out, point);
    return out;
  }
  // The target context the mouse control reads this frame.
  void Aim(uint32_t kind, const CMatVector3& point, int32_t character = -1, int32_t object = -1) {
    m_target = mouse_test::TargetAt(kind, point, character, object);
    const CUIPoint pixel = ScreenOf(point);
    m_input.Point(pixel.x, pixel.y);
  }

  // The records get the events their characters play from now on.
  void Hear() {
    for (const auto& [id, player] : Combat().GetPlayers()) {
      auto* body = dynamic_cast<Logic::KS::CTacticalCharacter*>(player.get());
      if (body == nullptr) continue;
      m_ears.push_back(std::make_unique<EventEar>(m_presentation, id));
      body->AddListener(m_ears.back().get());
    }
  }

  // A rifle whose spread allows aimed hits (the small catalogue's own has no
  // stance factors) into the member's hands.
  void GiveSteadyRifle(int32_t member) {
    Logic::KS::CCatalogue& catalogue = Logic().GetCatalogue();
    if (catalogue.GetItem(tactical_test::kSteadyRifle) == nullptr) tactical_test::AddSteadyRifle(catalogue, 50.0f);
    Logic::KS::CItemSlot rifle;
    rifle.SetFromCatalogue(catalogue, tactical_test::kSteadyRifle, 1);
    Character(member).GetInventory().SetSlot(Logic::KS::CWorldCharacterInventory::kSlotWeapon, -1, rifle);
  }

  Logic::KS::CSystem& Logic() const { return *m_game->GetCampaignLogicSystem(); }
  Logic::KS::CCombat& Combat() const { return *m_instance->GetCombat(); }
  Logic::KS::CPlayerControlManager& Controls() const { return m_instance->GetControls(); }
  Logic::KS::CPlayerSquad& Squad() const { return *Controls().GetSquadManager().GetSquadByOrder(0); }
  Logic::KS::CPlayerControlQueue& Member(int32_t i) const { return *Squad().GetMember(i); }
  Logic::KS::CWorldCharacter& Character(int32_t i) const { return Member(i).GetPlayer().GetWorldCharacter(); }
  // The raider's id.
  int32_t Raider() const {
    for (const auto& [id, player] : Combat().GetPlayers())
      if (player->GetWorldCharacter().GetSide() != 0) return id;
    return -1;
  }
  std::string UserFolder() const { return (m_folder / "user").string() + "/"; }

  static inline Kit::Fight::CFightFiles s_files;
  static inline bool s_filesBuilt = false;
  static inline std::string s_filesError;
  std::filesystem::path m_folder;
  std::filesystem::path m_previous;
  CDspView* m_view = nullptr;
  NullCursor m_cursor;
  InputScript m_input;
  std::unique_ptr<Game::KS::CSystem> m_game;
  std::unique_ptr<Client::Interface::CDesktop> m_desktop;
  Client::Interface::CCombatHUD* m_hud = nullptr;
  Kit::Fight::CFightGround m_ground{7};
  Logic::KS::CSystemLevelInstance* m_instance = nullptr;
  std::unique_ptr<Logic::KS::CCombatRayCaster> m_rays;
  std::unique_ptr<Game::KS::CPlayerControlMouse> m_mouse;
  StandInPresentation m_presentation;
  std::vector<std::unique_ptr<EventEar>> m_ears;
  Game::KS::CPlayerTarget m_target;
  CDspViewMatrices m_viewMatrices;
  CMatVector3 m_focus;
  std::vector<CMatVector3> m_lookedAt;
  std::vector<Game::CWorldViewItem*> m_previewItems;
};

}  // namespace hud_test
