// The player's hand on the Old Mine through the campaign game system, as
// the game runs it: the level loaded from the demo's files, three hired
// mercenaries and a raider placed by the level instance, the combat HUD
// linked to the game, and input values as a player's hands leave them.
// A box selects the squad, key 1 the first mercenary, Shift+2 adds the
// second, a right-click on the ground sends both there; space enters plan
// mode (the fight stops, the order waits in the queue with its path shown)
// and leaves it again, and the planned walk runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/interface/combat_hud.h"
#include "client/interface/combat_hud_game_links.h"
#include "client/interface/combat_hud_presentation.h"
#include "client/interface/desktop.h"
#include "code_shared/base/state_report.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/view.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/ui/display.h"
#include "engine/game/world_view.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "presentation/camera_control.h"
#include "presentation/cursor.h"
#include "presentation/player_control_mouse.h"
#include "presentation/system.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_character.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tests/code_shared/input/scripted_input.h"
#include "tests/harness/state_report.h"
#include "tests/presentation/gl_level_devices.h"
#include "tests/presentation/mouse_control_fixture.h"
#include "tools/fight/fight.h"
#include "tools/fight/fight_ground.h"
#include "presentation/target_kind.h"

namespace player_control_test {
namespace {

namespace fs = std::filesystem;
using Logic::KS::CommandKind::kGoto;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int32_t kShift = Game::KS::PlayerControlInput::kLeftShift;
constexpr int32_t kRightButton = Game::KS::PlayerControlInput::kRightButton;
constexpr int32_t kSpace = Client::Interface::CCombatHUD::kSpaceBar;
const char* const kMercenaries[3] = {"Brann Tolle", "Ilse Varga", "Otto Kern"};
// South of the mine's building, as the demo squad comes in; the raider
// stands well to the west, out of their way.
const CMatVector3 kSquadAt(0.0f, 0.0f, 170.0f);
const CMatVector3 kRaiderAt(-260.0f, 0.0f, 60.0f);
// Open ground east of the squad.
const CMatVector3 kDestination(70.0f, 0.0f, 150.0f);

class PlayerControlGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(Kit::Fight::BuildFightFiles(KST_DEMO_SOURCE, s_files, error)) << error;
  }

  void SetUp() override {
    m_folder = gl_level::MakeFolder("kst_control_");
    ASSERT_FALSE(m_folder.empty());
    gl_level::LinkDemoPackages(m_folder / "bin_win32");
    ASSERT_TRUE(m_devices.Open(m_folder, kWidth, kHeight));
    m_input = new input_test::CScriptedInput();

    m_game = std::make_unique<Game::KS::CSystem>("bin_win32\\", UserFolder(), &m_cursor, nullptr);
    m_game->CreateWorld(0);
    m_game->ApplyOptions(true);
    m_desktop = std::make_unique<Client::Interface::CDesktop>(
        "bin_win32\\", UserFolder(), CUIRect(0, 0, kWidth, kHeight), &m_cursor, nullptr, m_game.get(), nullptr);
    ASSERT_EQ(m_desktop->GetStartError(), "");
    m_desktop->CreateScreens(nullptr);
    Client::Interface::CCombatHUD* hud = m_desktop->GetCombatHUD();
    ASSERT_NE(hud, nullptr);
    m_hudPresentation = Client::Interface::LinkCombatHUDToGame(*hud, *m_game);
    ASSERT_TRUE(m_game->LoadCampaignTables("main", nullptr, true)) << m_game->GetError();
    m_game->StartNewGame(0);

    Logic::KS::CWorld& world = *Logic().GetWorld();
    for (const char* mercenary : kMercenaries) {
      Logic::KS::CWorldCharacter* character = world.FindCharacter(mercenary);
      ASSERT_NE(character, nullptr) << mercenary;
      ASSERT_TRUE(world.HireMercenary(*character, 1)) << mercenary;
    }
    world.StartCampaign();
    ASSERT_TRUE(m_game->LoadLevel("Old_Mine.lvl", CMatVector3(), 100000.0f, false, nullptr)) << m_game->GetError();
    EnterLevel();
    m_game->InitLogicLevel(nullptr);
    m_desktop->SetModule(Client::Interface::CDesktop::kCombatHUD, false);
    m_game->Update(0.0f, 100000.0f, m_frame++, true);
    // The camera over the squad, looking at where it will walk.
    m_game->GetCameraControl().LookAt(CMatVector3(35.0f, 0.0f, 150.0f), false);
    Frames(30);
  }

  void TearDown() override {
    if (m_desktop != nullptr && m_desktop->GetCombatHUD() != nullptr) m_desktop->GetCombatHUD()->SetLinks({});
    m_desktop.reset();
    if (m_game != nullptr) m_game->UnloadLevel();
    if (m_instance != nullptr) Logic().ReleaseLevel();
    m_instance = nullptr;
    m_ground.Close();
    m_game.reset();
    delete m_input;
    m_devices.Close();
    fs::remove_all(m_folder);
  }

  // The level instance over the fight kit's ground of the same level, with
  // the squad and one raider placed, as the level start makes it.
  void EnterLevel() {
    gl_level::CFightCast cast;
    cast.squad = {kMercenaries[0], kMercenaries[1], kMercenaries[2]};
    cast.squadAt = kSquadAt;
    cast.raiders.names = {"Hill Raider"};
    cast.raidersAt = kRaiderAt;
    std::string error;
    m_instance = gl_level::EnterFight(m_ground, s_files, Logic(), cast, error);
    ASSERT_NE(m_instance, nullptr) << error;
    m_ground.SyncScene(Combat());
  }

  // One frame as the client runs it: the interface (with the world's
  // overlays under it) reads the input first, then the game.
  void Frame() {
    const int32_t* values = m_script.Next();
    for (int32_t code = 0; code < input_test::CScriptedInput::kValueCount; ++code) m_input->Set(code, values[code]);
    m_desktop->GetControls().values = m_input->GetValues();
    m_desktop->GetDisplay().Clear();
    m_desktop->SetWorldInput(true);
    m_game->DrawWorldOverlays(*m_desktop, *m_desktop->GetTemplates());
    m_desktop->Update(kFrame);
    const bool overWorld = !m_desktop->HasFlag(UIW_CHILD_HOVERED) && !m_desktop->HasFlag(UIW_HOVERED);
    m_game->SetWorldInputState(overWorld, true);
    m_game->Update(kFrame, 100000.0f, m_frame++, false);
    if (!m_game->IsPaused()) m_ground.StepAfterLogic(Combat(), kFrame);
  }
  void Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
  }
  void Tap(int32_t code) {
    m_script.Hold(code, true);
    Frames(2);
    m_script.Hold(code, false);
    Frames(2);
  }
  // The pointer on a world point of the ground, as the main view shows it.
  void PointAt(const CMatVector3& point) {
    float x = 0.0f;
    float y = 0.0f;
    mouse_test::Project(m_game->GetWorldView()->GetMainView()->GetMatrices(), point, x, y);
    m_script.Point(x, y);
  }
  // The world and the interface drawn, read back before the frame ends.
  std::vector<uint32_t> Render() {
    auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
    std::vector<uint32_t> pixels;
    if (main->BeginFrame()) {
      m_desktop->PreRender();
      m_game->RenderWorld(nullptr, m_frame);
      m_desktop->Render(static_cast<float>(kWidth), static_cast<float>(kHeight));
      pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
      main->EndFrame();
    }
    return pixels;
  }

  Logic::KS::CSystem& Logic() const { return *m_game->GetCampaignLogicSystem(); }
  Logic::KS::CCombat& Combat() const { return *m_instance->GetCombat(); }
  Logic::KS::CPlayerSquad& Squad() const { return *m_instance->GetControls().GetSquadManager().GetSquadByOrder(0); }
  Logic::KS::CPlayerControlQueue& Member(int32_t i) const { return *Squad().GetMember(i); }
  int32_t MemberId(int32_t i) const { return Member(i).GetPlayer().GetWorldCharacter().GetId(); }
  std::vector<int32_t> Selected() const {
    std::vector<int32_t> ids;
    for (Logic::KS::CPlayerControl* control : Squad().GetSelection().GetControls())
      ids.push_back(control->GetBody().GetWorldCharacter().GetId());
    return ids;
  }
  static std::vector<int32_t> Kinds(const Logic::KS::CPlayerControlQueue& control) {
    std::vector<int32_t> kinds;
    for (const Logic::KS::CPlayerCommand& command : control.GetQueue()) kinds.push_back(command.GetKind());
    return kinds;
  }
  float DistanceTo(int32_t member, const CMatVector3& point) const {
    const CMatVector3 at = Member(member).GetPlayer().GetPosition();
    return std::hypot(at.x - point.x, at.z - point.z);
  }
  // The state report's first line of that key, as the game writes it.
  static std::string ReportLine(const std::string& key) {
    const std::vector<std::string> lines =
        harness::StateReport::Parse(CBaseStateReport::Instance().Compose(0)).Lines(key);
    return lines.empty() ? std::string() : lines.front();
  }
  std::string UserFolder() const { return (m_folder / "user").string() + "/"; }

  static inline Kit::Fight::CFightFiles s_files;
  fs::path m_folder;
  gl_level::CDevices m_devices;
  input_test::CScriptedInput* m_input = nullptr;
  mouse_test::InputScript m_script;
  gl_level::CNullCursor m_cursor;
  std::unique_ptr<Game::KS::CSystem> m_game;
  std::unique_ptr<Client::Interface::CDesktop> m_desktop;
  std::unique_ptr<Client::Interface::CCombatHUDPresentation> m_hudPresentation;
  Kit::Fight::CFightGround m_ground{7};
  Logic::KS::CSystemLevelInstance* m_instance = nullptr;
  int32_t m_frame = 1;
};

TEST_F(PlayerControlGl, KeysSelectAndARightClickSendsTheSelectedThereInAndOutOfPlanMode) {
  ASSERT_GE(Squad().GetMemberCount(), 3);
  const Game::KS::CPlayerControlMouse& mouse = *m_game->GetMouseControl();

  // A box dragged around the squad takes all three.
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  const CDspViewMatrices& view = m_game->GetWorldView()->GetMainView()->GetMatrices();
  mouse_test::Project(view, kSquadAt + CMatVector3(-70.0f, 0.0f, 60.0f), x0, y0);
  mouse_test::Project(view, kSquadAt + CMatVector3(70.0f, 0.0f, -60.0f), x1, y1);
  m_script.Point(x0, y0);
  Frames(2);
  m_script.Hold(Game::KS::PlayerControlInput::kLeftButton, true);
  for (int32_t step = 1; step <= 10; ++step) {
    m_script.Point(x0 + (x1 - x0) * static_cast<float>(step) / 10.0f,
                   y0 + (y1 - y0) * static_cast<float>(step) / 10.0f);
    Frame();
  }
  EXPECT_TRUE(mouse.IsDragBoxActive());
  m_script.Hold(Game::KS::PlayerControlInput::kLeftButton, false);
  Frames(2);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{MemberId(0), MemberId(1), MemberId(2)}));

  Tap(1);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{MemberId(0)}));
  m_script.Hold(kShift, true);
  Tap(2);
  m_script.Hold(kShift, false);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{MemberId(0), MemberId(1)}));
  EXPECT_EQ(ReportLine("selected"), "selected 2");

  // Over the open ground the cursor offers a move; a click sends both.
  PointAt(kDestination);
  Frames(2);
  EXPECT_TRUE(mouse.HasTarget() && mouse.GetTarget().valid);
  EXPECT_EQ(mouse.GetTarget().kind, 10u) << "a move over the ground";
  EXPECT_EQ(ReportLine("cursor_order"), "cursor_order " + std::to_string(::Game::KS::TargetKind::kMove));
  Tap(kRightButton);
  Frames(600);
  EXPECT_LT(DistanceTo(0, kDestination), 40.0f);
  EXPECT_LT(DistanceTo(1, kDestination), 40.0f);
  EXPECT_GT(DistanceTo(2, kDestination), 60.0f) << "the third was not selected";

  // Space: plan mode pauses the fight; the order waits in the queue.
  Tap(kSpace);
  ASSERT_TRUE(m_game->IsPlanMode());
  EXPECT_TRUE(m_game->IsPaused());
  EXPECT_EQ(ReportLine("plan"), "plan 1");
  Tap(1);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{MemberId(0)}));
  const CMatVector3 back = kSquadAt + CMatVector3(-20.0f, 0.0f, 0.0f);
  PointAt(back);
  Frames(2);
  Tap(kRightButton);
  Frames(30);
  EXPECT_EQ(Kinds(Member(0)), (std::vector<int32_t>{kGoto}));
  const std::string line = ReportLine("selected_character");
  EXPECT_EQ(line, "selected_character " + std::to_string(MemberId(0)) + " 1 " + std::to_string(kGoto));
  const float waited = DistanceTo(0, back);
  EXPECT_GT(waited, 40.0f) << "nothing walks while planning";
  // The planned walk's path over the ground, from the first mercenary back
  // to the squad's start, and the walk a click would add from there to the
  // pointer; the camera keeps moving while the fight waits.
  m_game->GetCameraControl().LookAt(CMatVector3(60.0f, 0.0f, 140.0f), false);
  Frames(20);
  PointAt(kDestination + CMatVector3(0.0f, 0.0f, -60.0f));
  Frames(2);
  golden_test::ExpectGolden("control_plan_path", Render(), kWidth, kHeight, 12);

  // Space again: the plan runs.
  Tap(kSpace);
  EXPECT_FALSE(m_game->IsPlanMode());
  Frames(600);
  EXPECT_LT(DistanceTo(0, back), 25.0f);
  EXPECT_EQ(ReportLine("plan"), "plan 0");
}

}  // namespace
}  // namespace player_control_test
