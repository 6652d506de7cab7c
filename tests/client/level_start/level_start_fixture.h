#pragma once

// The game's level start without drawing: the campaign game system as the
// client makes it, over the demo's packages, on the headless GL device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "client/level_start.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/main_nx.h"
#include "presentation/cursor.h"
#include "presentation/system.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"
#include "tests/code_shared/display/gl_display.h"

namespace level_start_fixture {

namespace fs = std::filesystem;

inline constexpr float kFrame = 1.0f / 60.0f;

// The demo's unpacked packages under one data root, as the game mounts
// them: folders made, files linked.
inline void LinkPackages(const fs::path& packages, const fs::path& root) {
  for (const fs::directory_entry& package : fs::directory_iterator(packages)) {
    const fs::path from = package.path() / "bin_win32";
    if (!fs::is_directory(from)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
      const fs::path target = root / fs::relative(entry.path(), from);
      if (entry.is_directory()) {
        fs::create_directories(target);
      } else if (!fs::exists(target)) {
        fs::create_symlink(entry.path(), target);
      }
    }
  }
}

class GameLevelStart : public ::testing::Test {
 protected:
  class NullCursor final : public Game::KS::CCursor {
   public:
    void ApplyShape(int32_t) override {}
    void ApplyFrozen(bool) override {}
    void ApplyHidden(bool) override {}
  };

  void SetUp() override {
    char name[] = "/tmp/kst_level_start_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_folder = name;
    m_previous = fs::current_path();
    fs::create_directories(m_folder / "user");
    LinkPackages(KST_DEMO_PACKAGES_DIR, m_folder / "bin_win32");
    fs::current_path(m_folder);
    m_physics = new CPskMainNX(CMatVector3(0.0f, -92.0f, 0.0f));
    CPskMain::Instance = m_physics;
    m_screen = dsp_test::OpenGlDisplay(640, 480);
    ASSERT_NE(m_screen, nullptr);
    CEftManager::Create(false, 10.0f);
  }

  void TearDown() override {
    Leave();
    CEftManager::Destroy();
    if (m_screen != nullptr) dsp_test::CloseGlDisplay(m_screen);
    if (m_physics != nullptr) m_physics->Release();
    CPskMain::Instance = nullptr;
    if (CFsFileSystem::Instance() != nullptr) CFsFileSystem::Instance()->DestroyInstance();
    fs::current_path(m_previous);
    fs::remove_all(m_folder);
  }

  Logic::KS::CSystem& Logic() const { return *m_game->GetCampaignLogicSystem(); }

  // The campaign game system as the client makes it, with its level start;
  // the mercenaries hired (with what the agency sends along) and each
  // fighter handed to `prepared` before its body is made; the seed fed to
  // the logic system's generator, which the level's combat draws from.
  // With a location the squad arrives there from the map as the game's
  // entry makes it arrive, and the level places the location's garrison.
  Logic::KS::CSystemLevelInstance* Enter(uint32_t seed, std::initializer_list<const char*> mercenaries,
                                         std::function<void(Logic::KS::CWorldCharacter&)> prepared,
                                         const char* location = nullptr, bool night = false) {
    m_game = std::make_unique<Game::KS::CSystem>("bin_win32\\", (m_folder / "user").string() + "/", &m_cursor, nullptr);
    m_game->CreateWorld(0);
    m_start = std::make_unique<Client::CLevelStart>("bin_win32\\", *m_game);
    if (prepared) m_start->SetCharacterPrepared(std::move(prepared));
    m_game->SetLevelInstanceFactory(
        [this](CBaseProgress* progress, const std::string& file) { return m_start->Create(progress, file); });
    EXPECT_TRUE(m_game->LoadCampaignTables("main", nullptr, true)) << m_game->GetError();
    m_game->StartNewGame(0);
    Logic::KS::CWorld& world = *Logic().GetWorld();
    for (const char* name : mercenaries) {
      Logic::KS::CWorldCharacter* character = world.FindCharacter(name);
      EXPECT_NE(character, nullptr) << name;
      if (character == nullptr) return nullptr;
      if (!world.HireMercenary(*character, 1)) return nullptr;
    }
    world.StartCampaign();
    if (location != nullptr) {
      for (const auto& [number, place] : world.GetMap().GetLocations().GetLocations()) {
        if (place->GetName() != location || world.GetTroops().GetPlayerSquadCount() == 0) continue;
        Logic::KS::CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(0);
        squad->SetPosition(place->GetPosition());
        world.SetPendingEntry({place->GetPosition().x, place->GetPosition().y, squad});
      }
      EXPECT_TRUE(world.GetPendingEntry().has_value()) << location;
    }
    Logic().GetRandom().Seed(seed);
    EXPECT_TRUE(m_game->LoadLevel("Old_Mine.lvl", CMatVector3(), 100000.0f, night, nullptr)) << m_game->GetError();
    m_game->InitLogicLevel(nullptr);
    return dynamic_cast<Logic::KS::CSystemLevelInstance*>(Logic().GetLevelInstance());
  }

  // One frame as the game runs it without drawing: the game's frame (the
  // logic, the presentation listening), then the level start's scene step.
  void Step(int32_t frame) {
    m_game->Update(kFrame, 100000.0f, frame, false);
    m_start->AfterFrame(m_game->IsPaused() ? 0.0f : kFrame * m_game->GetTimeScale());
  }

  void Leave() {
    if (m_game != nullptr) m_game->UnloadLevel();
    m_game.reset();
    m_start.reset();
  }

  fs::path m_folder;
  fs::path m_previous;
  CPskMainNX* m_physics = nullptr;
  CDspView* m_screen = nullptr;
  NullCursor m_cursor;
  std::unique_ptr<Client::CLevelStart> m_start;
  std::unique_ptr<Game::KS::CSystem> m_game;
};

}  // namespace level_start_fixture
