/*
 * Fills the strategic map's squad list and squad window from the world and turns clicks on them
 * into squad ids, orders and member screens. Both windows refresh in OnMouse before handing the
 * mouse to the base class, so the rows agree with the squads behind them when a click arrives.
 * Each row stamps its index on its buttons, and the parent's OnMessage looks that index up again.
 * The squad window works out its position from the visibility of its member rows, so other code
 * must not show or hide them. Portraits are drawn apart from this, in PreRender, for rows marked
 * dirty.
 */
#include "client/interface/squad_window.h"

#include <cmath>

#include "client/interface/desktop.h"
#include "client/interface/live_portrait.h"
#include "client/interface/map_markers.h"
#include "client/interface/satellite.h"
#include "code_shared/math/vector3.h"
#include "code_shared/navigation/filter_preset.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"

namespace squad_window {

// Base ids in the main texts: the squad's state or the terrain area is added to them, so area 3
// reads text 443.
constexpr int32_t kActivityText = 432;
constexpr int32_t kTerrainText = 440;
constexpr int32_t kLocationName = 220;
constexpr int32_t kActivityImages[4] = {235, 233, 231, 235};
constexpr int32_t kCamouflageImages[4] = {394, 395, 396, 397};
// The camouflage picture by terrain area 1 to 6 (area 0 keeps the picture).
constexpr int32_t kCamouflageOfArea[7] = {-1, 2, 1, 3, 1, 3, 2};
// The row of the navigation filter presets whose cost per terrain area gives the travel speed.
constexpr int32_t kTravelPreset = 6;
// The visibility at which camouflage reads 0 %; a visibility of 0 reads 100 %.
constexpr float kFullCamouflage = 80.0f;
constexpr int32_t kShifts[2] = {76, 77};
constexpr int32_t kListWidth = 168;
constexpr int32_t kMemberRowLeft = 12;
constexpr int32_t kMemberRowTop = 200;
constexpr int32_t kMemberRowWidth = 192;
constexpr int32_t kMemberRowHeight = 36;
// Messages that the squad window consumes without acting on them, so that they go no further.
constexpr int32_t kSwallowed[3] = {106, 2220, 2222};

// The nearest location's name, or nothing when the map has none.
std::u16string NearestName(const Client::Interface::CDesktop& desktop, const CMatVector2& point) {
  // Without a world there is no map to search, and the empty string then clears the label.
  const Logic::KS::CWorld* world = desktop.GetWorld();
  const Logic::KS::CWorldObjectLocation* location =
      world != nullptr ? world->GetMap().GetLocations().FindNearestLocation(point, false) : nullptr;
  return location != nullptr
             ? desktop.GetText(Client::Interface::CDesktop::kMainTexts, kLocationName + location->GetId())
             : std::u16string();
}

// Rounds halves upward, also below zero: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut
// 59.9 health down to 59.
int32_t Rounded(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

}  // namespace squad_window

namespace sw = squad_window;

namespace Client::Interface {

int32_t SquadActivityImage(int32_t activity, bool selected) {
  // The range check guards the table index below; a caller takes the negative result as a sign to
  // hide the icon.
  if (activity < 1 || activity > 4) return -1;
  return sw::kActivityImages[activity - 1] + (selected ? 1 : 0);
}

// Squad list rows -----------------------------------------------------------

CStrategicMapSquadListItemWindow::CStrategicMapSquadListItemWindow(CDesktop* desktop, const CUIRect& rect,
                                                                   int32_t index)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 6, kNames), m_desktop(desktop), m_index(index) {
  // RegisterButton is called back while the template is applied and reads m_index, so the index
  // has to be set in the initializer list.
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
}

// The index travels as the parameter of the button's message; the list window uses it to find the
// squad in its m_shown.
void CStrategicMapSquadListItemWindow::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  button->Parameter = m_index;
  m_elements.BindButton(name, button);
}

// Called again at each refresh of the list, so everything shown is set anew and a row can pass
// from one squad to another without being reset first.
void CStrategicMapSquadListItemWindow::SetSquad(const Logic::KS::CWorldObjectPlayerSquad& squad, bool selected) {
  m_selected = selected;
  m_elements.SetChecked(kSelectButton, selected);
  m_elements.SetNumber(kCount, squad.GetMemberCount(), "");
  std::u16string name;
  m_desktop->FormatIndexedName(name, squad.GetId());
  m_elements.SetText(kName, name);
  m_elements.SetText(kOrderIcon, m_desktop->GetText(CDesktop::kMainTexts, sw::kActivityText + squad.GetState()));
  // No image comes back for a state outside 1 to 4 or for a picture that could not be resolved.
  // The icon is hidden in both cases, as the row may still hold the picture of another squad.
  const CUITemplatesVisitor::ResolvedImage* image = MapImage(m_desktop, SquadActivityImage(squad.GetState(), selected));
  if (image != nullptr) {
    m_elements.SetImage(kOrderIcon, image->texture, image->source);
    m_elements.SetVisible(kOrderIcon, true);
  } else {
    m_elements.SetVisible(kOrderIcon, false);
  }
  m_elements.SetText(kLocation, sw::NearestName(*m_desktop, squad.GetPosition()));
  CUIRect source;
  // The call also fills in source, the part of the texture to show, so it must come before
  // SetImage.
  CDspTexture* symbol = m_desktop->GetWorldMapIcon(squad.GetId(), true, selected, source);
  m_elements.SetImage(kLetter, symbol, source);
}

// Squad list ----------------------------------------------------------------

CStrategicMapSquadListWindow::CStrategicMapSquadListWindow(CDesktop* desktop, const CUIRect& rect,
                                                           Game::KS::CSystem* /*game*/)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 2, kNames), m_desktop(desktop), m_home(rect) {
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
}

// Rebuilds the list on each call: squads with members take the rows from the top, rows are created
// when first needed and kept for reuse, and the window's height follows the number shown.
bool CStrategicMapSquadListWindow::OnMouse(CUIControls& input, float timeStep) {
  // The pointers are gathered anew each time, so a squad that has lost its last member drops out
  // here.
  m_shown.clear();
  if (const Logic::KS::CWorld* world = m_desktop->GetWorld()) {
    const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
    for (int32_t i = 0; i < troops.GetPlayerSquadCount(); ++i) {
      const Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(i);
      // Skipping empty squads makes the row number differ from the squad index: with squad 1
      // empty, squad 2 stands in row 1. Clicks therefore go through m_shown.
      if (squad == nullptr || squad->GetMemberCount() == 0) continue;
      const auto row = static_cast<int32_t>(m_shown.size());
      if (row >= static_cast<int32_t>(m_rows.size())) {
        // Rows are 44 apart and give up 2 pixels at top and bottom. With the list's top at 64, row
        // 1 has its step at 108 and covers 110 to 150.
        const int32_t top = m_home.top + kRowHeight * row;
        auto* item = new CStrategicMapSquadListItemWindow(
            m_desktop, CUIRect(m_home.left, top + 2, m_home.left + sw::kListWidth, top + kRowHeight - 2), row);
        m_rows.push_back(item);
        AddChild(item);
      }
      // Selection is decided by comparing addresses, so m_highlighted has to be cleared before the
      // squads it could point to are destroyed.
      m_rows[static_cast<size_t>(row)]->SetSquad(*squad, squad == m_highlighted);
      m_shown.push_back(squad);
    }
  }
  const auto n = static_cast<int32_t>(m_shown.size());
  // Surplus rows are hidden, not deleted, and serve again when another squad gains members.
  for (int32_t i = 0; i < static_cast<int32_t>(m_rows.size()); ++i) m_rows[static_cast<size_t>(i)]->SetVisible(i < n);
  // Background and frame grow with the rows: three squads give 44 * 3 + 4 = 136 pixels, none gives
  // 4.
  m_elements.SetSize(0, m_home.Width(), kRowHeight * n + 4);
  m_elements.SetSize(1, m_home.Width(), kRowHeight * n + 4);
  // The rectangle is worked out from m_home, which stays as constructed, so repeated refreshes do
  // not add up.
  SetRect(CUIRect(m_home.left, m_home.top, m_home.right, m_home.top + kRowHeight * n + 4));
  return CUIWindow::OnMouse(input, timeStep);
}

// Translates a row's click into kSelectMessage with the squad's id and hands it on through the
// base class, so that receivers need not know about rows.
bool CStrategicMapSquadListWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message != kRowMessage) return CUIWindow::OnMessage(action, message, parameter);
  // An index beyond the squads now shown is consumed, since it stands for no squad.
  if (parameter < 0 || parameter >= static_cast<int32_t>(m_shown.size())) return true;
  return CUIWindow::OnMessage(0, kSelectMessage, m_shown[static_cast<size_t>(parameter)]->GetId());
}

// Member rows ---------------------------------------------------------------

CStrategicMapSquadMemberItem::CStrategicMapSquadMemberItem(CDesktop* desktop, const CUIRect& rect, int32_t index)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 8, kNames), m_desktop(desktop), m_index(index),
      m_portrait(std::make_unique<CLivePortrait>(kPortraitSize, kPortraitSize)) {
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
  // Read after the template is applied and before the first SetMember: the bar's size in the
  // template is the length that stands for 100 points, and SetMember later overwrites the
  // element's own size.
  const CUIRect full = m_elements.GetRect(kHealthBarBG);
  m_fullWidth = full.Width();
  m_fullHeight = full.Height();
  if (const CUITemplates* templates = desktop->GetTemplates()) {
    CUIColorGradient health = templates->GetColorGradient(kHealthColour);
    CUIColorGradient energy = templates->GetColorGradient(kEnergyColour);
    m_elements.SetStateColor(kHealthBar, 0, health);
    m_elements.SetStateColor(kEnergyBar, 0, energy);
    // The full colours are already on the bars, so the same gradients can be halved in place for
    // the backgrounds behind them.
    health.ScaleBrightness(0.5f);
    energy.ScaleBrightness(0.5f);
    m_elements.SetStateColor(kHealthBarBG, 0, health);
    m_elements.SetStateColor(kEnergyBarBG, 0, energy);
  }
  // Lets the button fit the square portrait texture to its own size.
  m_elements.SetButtonOption(kPortrait, UIE_STRETCH, true);
}

// Defined here because the header only declares CLivePortrait, and the unique_ptr needs the
// complete type to delete it.
CStrategicMapSquadMemberItem::~CStrategicMapSquadMemberItem() = default;

// The parent's kToggleRow and kOpenMember receive this index and look up the row or the member
// with it.
void CStrategicMapSquadMemberItem::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  button->Parameter = m_index;
  m_elements.BindButton(name, button);
}

// Runs at each refresh of the squad window. Text and bars are set every time, but the portrait is
// marked for drawing only when the name changes, because drawing it is a separate render.
void CStrategicMapSquadMemberItem::SetMember(const Logic::KS::CWorldObjectPlayer& member) {
  const Logic::KS::CWorldCharacter& character = member.GetCharacter();
  // The portrait follows the member's character object, which a loaded
  // game replaces even when the name stays.
  m_portrait->SetCharacter(PortraitBodies(m_desktop), character);
  if (character.GetName() != m_shownName) {
    m_shownName = character.GetName();
    MarkDirty();
  }
  m_elements.SetTextAnsi(kName, character.GetName());
  // The background bar shows the pool's maximum and the bar over it the present value, on one
  // scale. With a full width of 150, a maximum of 80 gives 120 pixels and a health of 40 gives 60.
  // Multiplying before dividing keeps the integer division from losing the fraction.
  const int32_t f = m_fullWidth, h = m_fullHeight;
  m_elements.SetSize(kHealthBarBG, character.GetPoolMaximum(0) * f / 100, h);
  m_elements.SetSize(kHealthBar, sw::Rounded(character.GetHealth()) * f / 100, h);
  m_elements.SetSize(kEnergyBarBG, character.GetPoolMaximum(1) * f / 100, h);
  m_elements.SetSize(kEnergyBar, sw::Rounded(character.GetEnergy()) * f / 100, h);
}

void CStrategicMapSquadMemberItem::SetChecked(bool on) {
  m_checked = on;
  m_elements.SetChecked(kSelectButton, on);
}

// The early return leaves the mark in place for a hidden row. Otherwise one mark gives one render,
// and the finished texture is then put on the button.
void CStrategicMapSquadMemberItem::PreRender(float timeStep) {
  if (!m_dirty || !IsVisible()) return;
  m_dirty = false;
  m_portrait->Render(PortraitBodies(m_desktop), timeStep);
  m_elements.SetImage(kPortrait, m_portrait->GetTexture(),
                      CUIRect(0, 0, m_portrait->GetWidth(), m_portrait->GetHeight()));
}

// Squad window --------------------------------------------------------------

CStrategicMapSquadWindow::CStrategicMapSquadWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* /*game*/)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 15, kNames), m_desktop(desktop), m_baseRect(rect) {
  // The template comes first; the member rows are added after it as children of their own.
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
  for (int32_t i = 0; i < kRows; ++i) {
    // Rows start 200 below the window's top in steps of 40, each 36 high: row 2 begins at 280 and
    // leaves 4 pixels before row 3.
    const int32_t top = rect.top + sw::kMemberRowTop + kRowStep * i;
    m_rows[i] = new CStrategicMapSquadMemberItem(
        desktop,
        CUIRect(rect.left + sw::kMemberRowLeft, top, rect.left + sw::kMemberRowLeft + sw::kMemberRowWidth,
                top + sw::kMemberRowHeight),
        i);
    AddChild(m_rows[i]);
  }
  // Resolved once, as Refresh may need them on each call. A picture that is not found keeps a null
  // texture, which Refresh checks before use.
  for (size_t i = 0; i < m_camouflageImages.size(); ++i) {
    if (const CUITemplatesVisitor::ResolvedImage* image = MapImage(desktop, sw::kCamouflageImages[i]))
      m_camouflageImages[i] = {image->texture, image->source};
  }
}

// Null is allowed and stops the refreshing and the orders. The ticks are cleared because they
// belong to rows and would otherwise mark members of the new squad.
void CStrategicMapSquadWindow::SetSquad(Logic::KS::CWorldObjectPlayerSquad* squad) {
  m_squad = squad;
  for (CStrategicMapSquadMemberItem* row : m_rows) row->SetChecked(false);
}

void CStrategicMapSquadWindow::PreRender(float timeStep) {
  for (CStrategicMapSquadMemberItem* row : m_rows) row->PreRender(timeStep);
}

bool CStrategicMapSquadWindow::OnMouse(CUIControls& input, float timeStep) {
  // Must be read before the base class handles the mouse, since kToggleRow can arrive during that
  // call and depends on it.
  m_shiftHeld = EitherHeld(input, sw::kShifts);
  if (m_squad != nullptr) Refresh();
  return CUIWindow::OnMouse(input, timeStep);
}

// Requires a squad; OnMouse checks for it. It first takes back the downward shift of the last
// refresh, then fills the rows and shifts the window again for the rows left over. With four
// members before and after, it moves up 80 and down 80 and ends where it was.
void CStrategicMapSquadWindow::Refresh() {
  const Logic::KS::CWorldObjectPlayerSquad& squad = *m_squad;
  // The window keeps its bottom edge: it stands a row's height lower for
  // every member it lacks.
  for (CStrategicMapSquadMemberItem* row : m_rows)
    if (!row->IsVisible()) Move(0, -kRowStep, true);
  int32_t n = 0;
  for (const Logic::KS::CWorldObjectPlayer* member : squad.GetMembers()) {
    // The first null ends the list, and members past the sixth are not shown.
    if (n >= kRows || member == nullptr) break;
    m_rows[n]->SetVisible(true);
    m_rows[n]->SetMember(*member);
    ++n;
  }
  const int32_t width = m_baseRect.Width(), height = m_baseRect.Height();
  // The six rows take up 240 pixels of the full height, so six members leave the frame at that
  // height. With a height of 452 and four members the frame gets 372 and the image, 36 less, 336.
  m_elements.SetSize(kBackgroundImage, width, height + kRowStep * n - 276);
  m_elements.SetSize(kBackgroundFrame, width, height + kRowStep * n - 240);
  m_elements.SetSize(kMercFrame, m_elements.GetRect(kMercFrame).Width(), kRowStep * n + 20);
  // Each row hidden here pairs with one step down, which the loop at the top of the next refresh
  // undoes. The tick goes as well, so that it does not reappear when the row is used again.
  for (int32_t i = n; i < kRows; ++i) {
    m_rows[i]->SetVisible(false);
    m_rows[i]->SetChecked(false);
    Move(0, kRowStep, true);
  }
  const int32_t activity = squad.GetState();
  // Unlike the list's rows, the icon keeps its last picture when the activity has one that cannot
  // be resolved; it is hidden for an activity without a picture.
  if (const CUITemplatesVisitor::ResolvedImage* image = MapImage(m_desktop, SquadActivityImage(activity, true))) {
    m_elements.SetImage(kOrderIcon, image->texture, image->source);
    m_elements.SetVisible(kOrderIcon, true);
  } else if (SquadActivityImage(activity, true) < 0) {
    m_elements.SetVisible(kOrderIcon, false);
  }
  CUIRect source;
  CDspTexture* symbol = m_desktop->GetWorldMapIcon(squad.GetId(), true, true, source);
  m_elements.SetImage(kSymbol, symbol, source);
  m_elements.SetNumber(kCount, squad.GetMemberCount(), "");
  std::u16string name;
  m_desktop->FormatIndexedName(name, squad.GetId());
  m_elements.SetText(kName, name);
  m_elements.SetText(kOccupation, m_desktop->GetText(CDesktop::kMainTexts, sw::kActivityText + activity));

  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  m_area = CStrategicMapSatellite::TerrainAreaAt(world, squad.GetPosition());
  m_elements.SetText(kTerrain, m_desktop->GetText(CDesktop::kMainTexts, sw::kTerrainText + m_area));
  // An area outside 0 to 6 falls back to the cost of area 0, which keeps the index inside the
  // table.
  const float cost = NavFilterPresetTable(sw::kTravelPreset).costs[m_area >= 0 && m_area < 7 ? m_area : 0];
  // Comes to 6.3 divided by the cost: cost 1 gives 6.3 km/h and cost 2 gives 3.15. A cost of zero
  // or less shows 0 and avoids the division.
  m_speed = cost > 0.0f ? 0.05f / cost * 3.6f * 35.0f : 0.0f;
  m_elements.SetFloat(kSpeed, m_speed, " km/h");
  // Visibility 20 gives (80 - 20) * 100 / 80 = 75 %, and visibility 80 gives 0. The cast drops the
  // fraction.
  m_camouflage = static_cast<int32_t>((sw::kFullCamouflage - squad.GetVisibility()) * 100.0f / sw::kFullCamouflage);
  m_elements.SetNumber(kCamouflage, m_camouflage, " %");
  int32_t picture = -1;
  // Night comes before terrain and always takes the first picture; by day, area 3 takes picture 3
  // and area 4 picture 1.
  if (world != nullptr && world->GetTime().IsNight()) {
    picture = 0;
  } else if (m_area >= 1 && m_area <= 6) {
    picture = sw::kCamouflageOfArea[m_area];
  }
  if (picture >= 0 && m_camouflageImages[static_cast<size_t>(picture)].first != nullptr) {
    m_elements.SetImage(kCamouflageIcon, m_camouflageImages[static_cast<size_t>(picture)].first,
                        m_camouflageImages[static_cast<size_t>(picture)].second);
  }
  m_elements.SetText(kLocation, sw::NearestName(*m_desktop, squad.GetPosition()));
}

// Returning true ends the message here; the other cases go on to the base class. Orders without a
// squad are consumed too.
bool CStrategicMapSquadWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  for (int32_t swallowed : sw::kSwallowed)
    if (message == swallowed) return true;
  switch (message) {
    case kStop:
      if (m_squad != nullptr) m_squad->ClearDestination();
      return true;
    case kFrame:
      if (m_squad == nullptr) return true;
      // The button does not know which squad is shown, so its parameter is replaced by the squad's
      // id.
      return CUIWindow::OnMessage(action, message, m_squad->GetId());
    case kLeave: {
      Logic::KS::CWorld* world = m_desktop->GetWorld();
      if (m_squad == nullptr || world == nullptr) return true;
      // The ticked members are collected before one is moved, because row i stands for members[i]
      // and removing a member changes that list.
      std::vector<Logic::KS::CWorldObjectPlayer*> leaving;
      const std::vector<Logic::KS::CWorldObjectPlayer*>& members = m_squad->GetMembers();
      for (int32_t i = 0; i < kRows && i < static_cast<int32_t>(members.size()); ++i)
        if (m_rows[i]->IsChecked()) leaving.push_back(members[static_cast<size_t>(i)]);
      if (leaving.empty()) return true;
      Logic::KS::CWorldObjectPlayerSquad& fresh = world->GetTroops().GetFreePlayerSquad();
      // A free squad has a position left from elsewhere, so it is placed at the old squad before
      // the members join.
      fresh.SetPosition(m_squad->GetPosition());
      for (Logic::KS::CWorldObjectPlayer* member : leaving) {
        m_squad->RemoveMember(*member);
        fresh.AddMember(*member);
      }
      // The ticks stay with the rows, so without this they would mark whoever is shown there next.
      for (CStrategicMapSquadMemberItem* row : m_rows) row->SetChecked(false);
      return true;
    }
    case kToggleRow: {
      if (m_squad == nullptr || parameter < 0 || parameter >= kRows) return true;
      // Read before the others are cleared. A plain click on an unticked row leaves that row alone
      // ticked, and on a ticked row it leaves none; with Shift the other rows keep their ticks.
      const bool was = m_rows[parameter]->IsChecked();
      if (!m_shiftHeld)
        for (CStrategicMapSquadMemberItem* row : m_rows) row->SetChecked(false);
      m_rows[parameter]->SetChecked(!was);
      return true;
    }
    case kOpenMember: {
      // A member's screen is not opened on top of another overlay. The checks below then bound the
      // index by the rows and by the squad's present size.
      if (m_squad == nullptr || m_desktop->GetOpenOverlay() != nullptr || parameter < 0) return true;
      const std::vector<Logic::KS::CWorldObjectPlayer*>& members = m_squad->GetMembers();
      if (parameter >= kRows || parameter >= static_cast<int32_t>(members.size())) return true;
      if (Logic::KS::CWorldObjectPlayer* member = members[static_cast<size_t>(parameter)])
        m_desktop->OpenCharacterScreen(member->GetCharacter(), CMatVector3());
      return true;
    }
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

}  // namespace Client::Interface
