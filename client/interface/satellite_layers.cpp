// The content layers of the satellite view, drawn over the map and the grid:
// the territory of discovered locations, the darkening outside a level, the
// monitor frame, the tutorial's targets, the tactical level's characters and
// vehicles, and the fights on the campaign map.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "client/interface/desktop.h"
#include "client/interface/map_markers.h"
#include "client/interface/satellite.h"
#include "code_shared/display/texture.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/templates.h"
#include "presentation/combat.h"
#include "presentation/player.h"
#include "presentation/player_control_mouse.h"
#include "presentation/system.h"
#include "presentation/tutorial_controller.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/system.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/vehicle.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_combat.h"
#include "rules/campaign/world_object_location.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/tactical_player.h"

namespace satellite_layers {

constexpr int32_t kHatching = 432;
constexpr int32_t kFriendly = 17;
// The numbers from kFriendly to kNeutral are passed to GetColorGradient of the templates, while
// kHatching is looked up as a picture through MapImage. Both index template data, so they have to
// change together with it.
constexpr int32_t kSelected = 16;
constexpr int32_t kHostile = 18;
constexpr int32_t kMilitia = 20;
constexpr int32_t kNeutral = 34;
// The hatching repeats every 8 pixels; its picture is wide enough for
// pieces of this size.
constexpr int32_t kHatchPhase = 8;
// The size is a multiple of kHatchPhase (240 = 30 * 8), so neighbouring pieces of one area start
// at the same phase and join without a seam. With a phase of up to 7, the picture must be at least
// 247 pixels wide and high.
constexpr int32_t kHatchPiece = 240;
// Side in pixels of a fight's picture at zoom 1.5; DrawFights scales it from there.
constexpr float kFightSquare = 128.0f;
constexpr int32_t kTankKind = 1;
// The icon of a tutorial target (A16).
constexpr size_t kTutorialTargetIcon = 16;
// The alert state of a character that has noticed nothing.
constexpr int32_t kUnalerted = 1;

// Towards opaque black by |p| when p is negative, else towards (240, 240, 240).
CUIColorGradient Blink(CUIColorGradient gradient, int32_t p) {
  const CUIColor target = p < 0 ? CUIColor(0xFF000000u) : CUIColor(0xFFF0F0F0u);
  // The layers here pass at most 127 either way, so the cap matters only for a stronger blink,
  // which would otherwise wrap around in the uint8_t.
  const auto weight = static_cast<uint8_t>(std::min(255, std::abs(p)));
  gradient.A = gradient.A.Lerp(target, weight);
  gradient.B = gradient.B.Lerp(target, weight);
  return gradient;
}

}  // namespace satellite_layers

namespace sl = satellite_layers;

namespace Client::Interface {

// Centres the icon on the projected map position and tells whether it was drawn. Callers use the
// result to record only marks that are really on the screen, so every path that leaves the icon
// out has to return false.
bool CStrategicMapSatellite::DrawIcon(CUIDisplay& display, const CIcon& icon, const CMatVector2& world,
                                      const CUIColorGradient& colour, int32_t dropPixels, std::optional<float> angle) {
  if (icon.texture == nullptr) return false;
  const CUIPoint p = Project(world, false, false);
  const int32_t w = icon.source.Width(), h = icon.source.Height();
  // These are window coordinates; m_rect's corner is added only after the edge test. The drop is
  // included in the test, so a bobbing icon near the lower edge can vanish for part of its
  // movement.
  const int32_t left = p.x - w / 2, top = p.y - h / 2 + dropPixels;
  // Only whole icons: one that would cross the window's edge is left out.
  if (left <= 0 || top <= 0 || left + w >= m_rect.Width() || top + h >= m_rect.Height()) return false;
  const CUIRect destination(m_rect.left + left, m_rect.top + top, m_rect.left + left + w, m_rect.top + top + h);
  if (angle.has_value()) {
    display.DrawImageRotated(icon.texture, destination, icon.source, colour, *angle, 1,
                             static_cast<uint8_t>(kDepth + 4), CUIPoint{});
  } else {
    display.DrawImageGradient(icon.texture, destination, icon.source, colour, 1, static_cast<uint8_t>(kDepth + 4),
                              CUIPoint{});
  }
  return true;
}

// Covers each area of every known location with hatching, coloured by how side 0 stands to the
// location's side. Nothing is drawn if the world, the picture or the templates are missing.
void CStrategicMapSatellite::DrawLocationAreas(CUIDisplay& display) {
  Logic::KS::CWorld* world = GetWorld();
  const CUITemplatesVisitor::ResolvedImage* hatching = MapImage(m_desktop, sl::kHatching);
  const CUITemplates* templates = m_desktop->GetTemplates();
  if (world == nullptr || hatching == nullptr || hatching->texture == nullptr || templates == nullptr) return;
  const int32_t width = m_rect.Width(), height = m_rect.Height();
  const auto layer = static_cast<uint8_t>(kDepth + 7);
  for (const auto& [number, location] : world->GetMap().GetLocations().GetLocations()) {
    if (!location->IsKnown()) continue;
    // Only two colours exist here: a location that is neutral to side 0 gets the friendly one as
    // well.
    const bool hostile = Logic::KS::GetSideRelation(0, location->GetSide()) == Logic::KS::kRelationHostile;
    const CUIColorGradient colour = templates->GetColorGradient(hostile ? sl::kHostile : sl::kFriendly);
    for (const auto& area : location->GetAreas()) {
      // An area holds its x values at 0 and 2 and its y values at 1 and 3. Three corners are
      // enough for an upright rectangle: a gives left and top, b gives right, c gives bottom.
      const CUIPoint a = Project(CMatVector2(area[0], area[1]), false, false);
      const CUIPoint b = Project(CMatVector2(area[2], area[1]), false, false);
      const CUIPoint c = Project(CMatVector2(area[0], area[3]), false, false);
      const int32_t left = a.x, top = a.y, right = b.x, bottom = c.y;
      // Drops only areas wholly outside the window; one that overlaps it partly is still cut into
      // pieces from its own left and top, which may be negative.
      if (left > width || right < 0 || top > height || bottom < 0) continue;
      // Pieces no larger than the picture, each taking the pattern at the
      // screen's 8-pixel phase, so that the hatching stays fixed to the screen.
      for (int32_t y = top; y < bottom; y += sl::kHatchPiece) {
        for (int32_t x = left; x < right; x += sl::kHatchPiece) {
          // The last piece in a row or column shrinks to what is left: an area 500 pixels wide
          // gives pieces of 240, 240 and 20.
          const int32_t w = std::min(sl::kHatchPiece, right - x), h = std::min(sl::kHatchPiece, bottom - y);
          // In C++ the remainder of a negative number is negative, hence the second step. For x =
          // -13 the first remainder is -5, adding 8 gives 3, and u is 3; for x = 13 it is 5 at
          // once.
          const int32_t u = ((x % sl::kHatchPhase) + sl::kHatchPhase) % sl::kHatchPhase;
          const int32_t v = ((y % sl::kHatchPhase) + sl::kHatchPhase) % sl::kHatchPhase;
          display.DrawImageGradient(hatching->texture,
                                    CUIRect(m_rect.left + x, m_rect.top + y, m_rect.left + x + w, m_rect.top + y + h),
                                    CUIRect(u, v, u + w, v + h), colour, 1, layer, CUIPoint{});
        }
      }
    }
  }
}

void CStrategicMapSatellite::DrawLevelContent(CUIDisplay& display) {
  // The level's content: of its marked points, tracked items and tutorial
  // targets, the levels made here hold only the tutorial's targets (no level
  // defines marker groups or lists tracked items).
  m_drawnTargets.clear();
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  const CUITemplates* templates = m_desktop->GetTemplates();
  if (level == nullptr || templates == nullptr || m_game == nullptr || !m_desktop->IsTutorialMode()) return;
  const Game::KS::CTutorialController* tutorial = m_game->GetTutorial();
  if (tutorial == nullptr) return;
  // The current lesson's points blink and bob up to five pixels.
  const auto p10 = static_cast<int32_t>(std::trunc(std::sin(10.0f * m_time) * 127.0f));
  // Runs from 0 to 50, and w / 10 is the drop in whole pixels: a sine of 0.5 gives 37 and so 3
  // pixels. It uses the same sine as p10, so a target is lightest when it is lowest.
  const auto w = static_cast<int32_t>(std::trunc((std::sin(10.0f * m_time) * 0.5f + 0.5f) * 50.0f));
  std::vector<CMatVector3> targets;
  tutorial->CollectMarkerPositions(targets);
  const CUIColorGradient colour = sl::Blink(templates->GetColorGradient(sl::kFriendly), p10);
  for (const CMatVector3& target : targets) {
    // Tutorial positions are in level coordinates and must be brought onto the map before Project
    // can place them.
    const CMatVector2 at = level->GetPlacement().LevelToMap(target);
    if (DrawIcon(display, m_iconsA[sl::kTutorialTargetIcon], at, colour, w / 10, std::nullopt))
      m_drawnTargets.push_back(Project(at, false, false));
  }
}

// Draws the tactical level's active characters, then its vehicles. For each character the side
// relation, the selection and the quest lists choose icon and colour, the blink is mixed into the
// colour, and DrawIcon places the result. Characters that were drawn are kept in m_drawnCharacters
// with their window position.
void CStrategicMapSatellite::DrawCharacters(CUIDisplay& display) {
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  Logic::KS::CCombat* combat = level != nullptr ? level->GetCombat() : nullptr;
  const CUITemplates* templates = m_desktop->GetTemplates();
  if (combat == nullptr || templates == nullptr) return;
  const Logic::KS::CLevelMapPlacement& placement = level->GetPlacement();
  // The slow blink swings by 60 and the fast one by 127, so a fast mark differs in strength as
  // well as in pace.
  const auto p3 = static_cast<int32_t>(std::trunc(std::sin(3.0f * m_time) * 60.0f));
  const auto p10 = static_cast<int32_t>(std::trunc(std::sin(10.0f * m_time) * 127.0f));
  std::vector<std::string> questA, questB;
  if (Logic::KS::CWorld* world = GetWorld()) {
    // Both lists are compared with character names further down, so a neutral character gets a
    // quest mark only if its name matches an entry exactly.
    world->GetQuests().CollectQuestTexts(questA, 0, true);
    world->GetQuests().CollectQuestTexts(questB, 3, false);
  }
  const auto listed = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // Whether the player sees a character is the game's record of it; a
  // level without one (no presentation running) shows the player's own side.
  const Game::KS::CCombat* shown = m_game != nullptr ? m_game->GetCombat() : nullptr;
  const Game::KS::CPlayerControlMouse* mouse = m_game != nullptr ? m_game->GetMouseControl() : nullptr;
  const Logic::KS::CPlayerControlQueue* selected = mouse != nullptr ? mouse->GetSelectedControl() : nullptr;
  // Without a selected control the id is -1, which stands for no character in the comparison
  // below.
  const int32_t selectedId = selected != nullptr ? selected->GetPlayer().GetWorldCharacter().GetId() : -1;
  m_drawnCharacters.clear();
  std::vector<Logic::KS::CPlayer*> players;
  combat->GetActivePlayers(players);
  for (Logic::KS::CPlayer* player : players) {
    const Logic::KS::CWorldCharacter& character = player->GetWorldCharacter();
    const int32_t relation = Logic::KS::GetSideRelation(0, character.GetSide());
    if (shown != nullptr) {
      // A character without a record is treated like one whose record lacks kShown: it is skipped
      // and so does not reach m_drawnCharacters.
      const Game::KS::CPlayer* record = shown->FindPlayer(character.GetId());
      if (record == nullptr || (record->GetFlags() & Game::KS::CPlayer::kShown) == 0) continue;
    } else if (relation != Logic::KS::kRelationFriendly) {
      continue;
    }
    int32_t kind = 0;
    CUIColorGradient colour = templates->GetColorGradient(character.GetSide() == 1 ? sl::kMilitia : sl::kFriendly);
    // Inside the loop this flag hides the outer pointer of the same name; the selection is known
    // here only through selectedId.
    const bool selected = character.GetId() == selectedId;
    const int32_t blink = BlinksFast(relation, selected, player->GetAlertState()) ? p10 : p3;
    bool quest = false;
    if (selected) {
      kind = 1;
      colour = templates->GetColorGradient(sl::kSelected);
    }
    // Checked after the selection, so a hostile or neutral relation replaces the selected icon and
    // colour. The blink was chosen earlier and stays fast for a selected character.
    if (relation == Logic::KS::kRelationHostile) {
      kind = 2;
      colour = templates->GetColorGradient(sl::kHostile);
    } else if (relation == Logic::KS::kRelationNeutral) {
      kind = 3;
      colour = templates->GetColorGradient(sl::kNeutral);
      // The first list wins when a name is in both.
      if (listed(questA, character.GetName())) {
        kind = 5;
        quest = true;
      } else if (listed(questB, character.GetName())) {
        kind = 6;
        quest = true;
      }
    }
    // Icons lie in pairs, and quest marks take the odd one: kinds 0 to 3 give 0, 2, 4 and 6, while
    // quest kinds 5 and 6 give 11 and 13. The results stay below 16 and 18, which the tutorial
    // targets and the vehicles use.
    const CIcon& icon = m_iconsA[static_cast<size_t>(2 * kind + (quest ? 1 : 0))];
    const CMatVector2 at = placement.LevelToMap(player->GetPosition());
    // A character's arrow points where it faces on the turned map; a quest
    // mark stays upright.
    std::optional<float> angle;
    // A player that is not a CTacticalPlayer has no heading to read here, so its icon is drawn
    // without rotation too.
    if (const auto* body = dynamic_cast<const Logic::KS::CTacticalPlayer*>(player); body != nullptr && !quest)
      angle = body->GetHeading() - m_rotation;
    if (DrawIcon(display, icon, at, sl::Blink(colour, blink), 0, angle))
      m_drawnCharacters.push_back({character.GetId(), Project(at, false, false)});
  }
  for (const auto& [id, vehicle] : combat->GetVehicles()) {
    // Wrecks, with no hit points left, and vehicles of other types get no mark.
    if (vehicle->GetVehicleType() != sl::kTankKind || vehicle->GetHitPoints() <= 0) continue;
    const int32_t relation = Logic::KS::GetSideRelation(0, vehicle->GetSide());
    CUIColorGradient colour = templates->GetColorGradient(vehicle->GetSide() == 1 ? sl::kMilitia : sl::kFriendly);
    int32_t blink = p3;
    if (relation == Logic::KS::kRelationNeutral) colour = templates->GetColorGradient(sl::kNeutral);
    if (relation == Logic::KS::kRelationHostile) {
      colour = templates->GetColorGradient(sl::kHostile);
      // Only a hostile vehicle in a fight blinks fast; the others keep the slow blink whatever
      // they do.
      if (vehicle->IsFighting()) blink = p10;
    }
    DrawIcon(display, m_iconsA[18], placement.LevelToMap(vehicle->GetPosition()), sl::Blink(colour, blink), 0);
  }
}

// Any alert state other than kUnalerted counts as having noticed something, including 0. For
// relations other than hostile the state has no effect.
bool CStrategicMapSatellite::BlinksFast(int32_t relation, bool selected, int32_t alertState) {
  // An enemy that has not yet noticed anything keeps the blinking of its
  // other marks.
  return selected || (relation == Logic::KS::kRelationHostile && alertState != sl::kUnalerted);
}

void CStrategicMapSatellite::DrawFights(CUIDisplay& display) {
  Logic::KS::CWorld* world = GetWorld();
  const CIcon& icon = m_iconsB[4];
  if (world == nullptr || icon.texture == nullptr) return;
  // The side grows with the zoom: 64 pixels at zoom 0, 128 at 1.5 and 192 at 3. This is why fights
  // are not drawn through DrawIcon, which keeps an icon's own size.
  const auto side = static_cast<int32_t>(std::lround((m_zoom / 3.0f + 0.5f) * sl::kFightSquare));
  // The grey swings between 90 and 190, so it always fits a colour channel and the conversion to
  // unsigned never meets a negative value.
  const auto v = static_cast<uint32_t>(140 + static_cast<int32_t>(std::trunc(std::sin(2.5f * m_time) * 50.0f)));
  const CUIColor colour = CUIColor::FromArgb(255, v, v, v);
  for (const auto& fight : world->GetFights()) {
    // A fight is shown only while both sides still have someone in it.
    if (fight->GetAttackers().empty() || fight->GetDefenders().empty()) continue;
    const CUIPoint p = Project(fight->GetPosition(), false, false);
    const int32_t x = m_rect.left + p.x - side / 2, y = m_rect.top + p.y - side / 2;
    display.DrawImage(icon.texture, CUIRect(x, y, x + side, y + side), icon.source, colour, 1,
                      static_cast<uint8_t>(kDepth + 2), CUIPoint{});
  }
}

}  // namespace Client::Interface
