#include "client/interface/combat_hud_game_links.h"

#include <utility>
#include <vector>

#include "client/interface/combat_hud.h"
#include "presentation/camera_control.h"
#include "presentation/player_control_mouse.h"
#include "presentation/system.h"

namespace Client::Interface {

void LinkCombatHUDToGame(CCombatHUD& hud, Game::KS::CSystem& game) {
  Game::KS::CSystem* system = &game;
  CCombatHUDLinks links;
  links.mouse = system->GetMouseControl();
  links.level = [system] { return system->GetPlayerControlLevel(); };
  links.lookAt = [system](const CMatVector3& point) { system->GetCameraControl().LookAt(point, true); };
  links.cameraFocus = [system] { return system->GetCameraControl().GetFocus(); };
  links.addWorldViewItems = [system](const std::vector<Game::CWorldViewItem*>& items) {
    for (Game::CWorldViewItem* item : items) system->AddOneFrameItem(item);
  };
  hud.SetLinks(std::move(links));
}

}  // namespace Client::Interface
