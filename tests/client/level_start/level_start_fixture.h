#pragma once

// The game's level start without drawing: the campaign game system as the
// client makes it, over the demo's packages, on the headless GL device.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "client/level_start.h"
#include "code_shared/base/random_source.h"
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
#include "tests/presentation/gl_level_devices.h"

namespace level_start_fixture {

namespace fs = std::filesystem;

inline constexpr float kFrame = 1.0f / 60.0f;

class GameLevelStart : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = gl_level::MakeFolder("kst_level_start_");
    ASSERT_FALSE(m_folder.empty());
    gl_level::LinkDemoPackages(m_folder / "bin_win32");
    ASSERT_TRUE(m_devices.Open(m_folder, 640, 480));
  }

  void TearDown() override {
    Leave();
    m_devices.Close();
    fs::remove_all(m_folder);
  }

  Logic::KS::CSystem& Logic() const { return *m_game->GetCampaignLogicSystem(); }

  // The campaign game system as the client makes it, with its level start;
  // the mercenaries hired (with what the agency sends along) and each
  // fighter handed to `prepared` before its body is made; the seed fed to
  // the logic system's generator, which the level's combat draws from.
  // With a location the squad arrives there from the map as the game's
  // entry makes it arrive, and the level places the location's garrison;
  // with `squadAt` too the squad stands at that point of the map instead,
  // as where its march met the location's garrison. The level is the Old
  // Mine's unless another is named.
  Logic::KS::CSystemLevelInstance* Enter(uint32_t seed, std::initializer_list<const char*> mercenaries,
                                         std::function<void(Logic::KS::CWorldCharacter&)> prepared,
                                         const char* location = nullptr, bool night = false,
                                         std::optional<CMatVector2> squadAt = std::nullopt,
                                         const char* level = "Old_Mine.lvl") {
    m_game = std::make_unique<Game::KS::CSystem>("bin_win32\\", (m_folder / "user").string() + "/", &m_cursor, nullptr);
    m_game->CreateWorld(0);
    m_start = std::make_unique<Client::CLevelStart>("bin_win32\\", *m_game);
    if (prepared) m_start->SetCharacterPrepared(std::move(prepared));
    m_game->SetLevelInstanceFactory(
        [this](CBaseProgress* progress, const std::string& file) { return m_start->Create(progress, file); });
    m_game->SetLevelScene(m_start.get());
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
        squad->SetPosition(squadAt.value_or(place->GetPosition()));
        world.SetPendingEntry({place->GetPosition().x, place->GetPosition().y, squad});
      }
      EXPECT_TRUE(world.GetPendingEntry().has_value()) << location;
    }
    Logic().GetRandom().Seed(seed);
    // The runtime's own generator, which the rules draw a hit's push from
    // and the presentation its animations and sounds, starts as in a fresh
    // process: a level entered after another test's fight would otherwise
    // go on from where that fight left it.
    BaseSrand(1);
    EXPECT_TRUE(m_game->LoadLevel(level, CMatVector3(), 100000.0f, night, nullptr)) << m_game->GetError();
    m_game->InitLogicLevel(nullptr);
    return dynamic_cast<Logic::KS::CSystemLevelInstance*>(Logic().GetLevelInstance());
  }

  // One frame as the game runs it without drawing: the game's level frame
  // (the logic, the level start's scene in step with it, the presentation
  // listening).
  void Step(int32_t frame) { m_game->Update(kFrame, 100000.0f, frame, false); }

  void Leave() {
    if (m_game != nullptr) m_game->UnloadLevel();
    m_game.reset();
    m_start.reset();
  }

  fs::path m_folder;
  gl_level::CDevices m_devices;
  gl_level::CNullCursor m_cursor;
  std::unique_ptr<Client::CLevelStart> m_start;
  std::unique_ptr<Game::KS::CSystem> m_game;
};

}  // namespace level_start_fixture
