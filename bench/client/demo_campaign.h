#pragma once
// The demo's campaign as the client's benchmarks begin it, through the
// client system and the messages its screens send: the main menu's New
// Game, mercenaries hired, the game start's Start, and a location entered
// as the strategic map enters it. Each step answers false when what it
// needs did not come up. The client system runs in a CDemoBenchEnvironment
// (bench/client/demo_environment.h); the destructor ends it and the physics
// it started.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "bench/client/demo_environment.h"
#include "client/interface/desktop.h"
#include "client/system.h"
#include "code_shared/physics/main.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"

struct CDemoBenchCampaign {
  // What the interface's templates send for New Game, Start and the entry
  // of a location (with its number).
  static constexpr int32_t kNewGameMessage = 3200;
  static constexpr int32_t kBeginCampaignMessage = 3232;
  static constexpr int32_t kEnterLocationMessage = 2228;

  explicit CDemoBenchCampaign(const CDemoBenchEnvironment& environment)
      : system(std::make_unique<Client::CSystem>("bin_win32\\", environment.UserFolder(), nullptr, nullptr)) {}
  ~CDemoBenchCampaign() {
    system.reset();
    if (CPskMain::Instance != nullptr) CPskMain::Instance->Release();
  }
  CDemoBenchCampaign(const CDemoBenchCampaign&) = delete;
  CDemoBenchCampaign& operator=(const CDemoBenchCampaign&) = delete;

  // The campaign's content started and New Game chosen on the main menu.
  bool NewGame() {
    if (!system->StartCampaign(1) || system->GetDesktop() == nullptr) return false;
    desktop = system->GetDesktop();
    desktop->OnMessage(0, kNewGameMessage, 0);
    world = desktop->GetWorld();
    return world != nullptr;
  }

  // The demo's mercenaries of these names hired, each for its fee or for
  // nothing.
  bool Hire(std::initializer_list<const char*> names, bool payFee) {
    for (const char* name : names) {
      Logic::KS::CWorldCharacter* character = world->FindCharacter(name);
      if (character == nullptr || !world->HireMercenary(*character, payFee ? character->GetDefinition().hiringFee : 0))
        return false;
    }
    return true;
  }

  // Start on the game start screen: the team lands on the strategic map.
  void Begin() { desktop->OnMessage(0, kBeginCampaignMessage, 0); }

  // The first squad put on the named location and into its level, which
  // loads within the call.
  bool EnterLocation(std::string_view name) {
    Logic::KS::CWorldObjectPlayerSquad* squad =
        world->GetTroops().GetPlayerSquadCount() > 0 ? world->GetTroops().GetPlayerSquad(0) : nullptr;
    if (squad == nullptr) return false;
    for (const auto& [number, location] : world->GetMap().GetLocations().GetLocations()) {
      if (location->GetName() != name) continue;
      squad->SetPosition(location->GetPosition());
      world->SetPendingEntry({location->GetPosition().x, location->GetPosition().y, squad});
      desktop->OnMessage(0, kEnterLocationMessage, number);
      return desktop->IsLevelLoaded();
    }
    return false;
  }

  std::unique_ptr<Client::CSystem> system;
  Client::Interface::CDesktop* desktop = nullptr;
  Logic::KS::CWorld* world = nullptr;
};
