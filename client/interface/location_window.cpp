/*
 * Fills the strategic map's location panel from one location and keeps its figures current. The
 * constructor applies the window's template to the elements in kNames, and SetLocation then stores
 * the location, writes its name, description, picture and icons, and ends with Refresh. Refresh
 * rewrites owner, loyalty, income, militia places and defender counts, and OnMouse repeats it
 * while a location is set. Hiding the window drops the location, so SetLocation has to be called
 * again for the next one.
 */
#include "client/interface/location_window.h"

#include <array>
#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/map_markers.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"

namespace location_window {

// Base of the name texts; the location's id is added, so id 3 reads text 223.
constexpr int32_t kLocationName = 220;
constexpr int32_t kPictureWidth = 256;
constexpr int32_t kPictureHeight = 128;
constexpr int32_t kLevels = 5;
// The first index is the city flag, the second the hostile flag.
constexpr int32_t kCityIcons[2][2] = {{225, 293}, {221, 287}};
// The rows are friendly and hostile, the columns the function 0 to 20. The numbers have uneven
// steps, and functions 19 and 20 reuse the images of 0 and 2, so they can't be computed from the
// function.
constexpr int32_t kFunctionIcons[2][21] = {
    {237, 239, 241, 243, 245, 247, 249, 251, 253, 255, 257, 259, 261, 263, 266, 268, 270, 440, 442, 237, 241},
    {303, 305, 307, 309, 311, 313, 315, 317, 319, 321, 323, 325, 326, 328, 330, 332, 334, 444, 446, 303, 307}};

}  // namespace location_window

namespace lw = location_window;

namespace Client::Interface {

CStrategicMapLocationWindow::CStrategicMapLocationWindow(CDesktop* desktop, const CUIRect& rect,
                                                         Game::KS::CSystem* /*game*/)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 14, kNames), m_desktop(desktop) {
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
}

int32_t CStrategicMapLocationWindow::CityIcon(bool city, bool hostile) {
  return lw::kCityIcons[city ? 1 : 0][hostile ? 1 : 0];
}

int32_t CStrategicMapLocationWindow::FunctionIcon(int32_t function, bool hostile) {
  if (function < 0 || function > 20) return -1;
  return lw::kFunctionIcons[hostile ? 1 : 0][function];
}

void CStrategicMapLocationWindow::ShowImage(uint32_t element, int32_t imageId) {
  // When no image is found the element keeps what it showed before.
  if (const CUITemplatesVisitor::ResolvedImage* image = MapImage(m_desktop, imageId))
    m_elements.SetImage(element, image->texture, image->source);
}

void CStrategicMapLocationWindow::SetLocation(const Logic::KS::CWorldObjectLocation* location) {
  if (location == nullptr) return;
  // Only the pointer is kept, and Refresh reads through it later, so the location must stay alive
  // until the window is hidden or gets another one.
  m_location = location;
  m_elements.SetText(kName, m_desktop->GetText(CDesktop::kMainTexts, lw::kLocationName + location->GetId()));
  if (location->GetDescription() >= 0)
    m_elements.SetText(kDescription, m_desktop->GetText(CDesktop::kMainTexts, location->GetDescription()));
  CDspTexture* picture = nullptr;
  if (location->GetPicture() >= 0) {
    char name[64];
    std::snprintf(name, sizeof(name), "ui_locations_prev_%d", location->GetPicture());
    picture = m_desktop->FindTexture(name);
  }
  // A negative picture number and a texture that isn't found both end in the placeholder.
  if (picture != nullptr) {
    const std::array<int16_t, 4>& cell = location->GetPictureCell();
    // The cell is a column and a row in a sheet of 256 by 128 pictures: cell {1, 2} gives left
    // 256, top 256, right 512, bottom 384.
    const int32_t left = cell[0] * lw::kPictureWidth, top = cell[1] * lw::kPictureHeight;
    m_elements.SetImage(kPicture, picture, CUIRect(left, top, left + lw::kPictureWidth, top + lw::kPictureHeight));
  } else {
    ShowImage(kPicture, kNoPicture);
  }
  const bool hostile = Logic::KS::GetSideRelation(0, location->GetSide()) == Logic::KS::kRelationHostile;
  ShowImage(kIcon, CityIcon(location->IsCity(), hostile));
  ShowImage(kFunction, FunctionIcon(location->GetFunction(), hostile));
  Refresh();
}

// Reads m_location without a test, so callers must make sure that it is set.
void CStrategicMapLocationWindow::Refresh() {
  const Logic::KS::CWorldObjectLocation& location = *m_location;
  const int32_t side = location.GetSide();
  if (side == 0) {
    m_elements.SetVisible(kFaction, false);
  } else {
    const bool enemy = side == 2;
    m_elements.SetText(kFaction, m_desktop->GetText(CDesktop::kMainTexts, enemy ? kHostileOwnerText : kOtherOwnerText));
    if (const CUITemplates* templates = m_desktop->GetTemplates())
      m_elements.SetStateColor(kFaction, 1,
                               templates->GetColorGradient(enemy ? kHostileOwnerColour : kOtherOwnerColour));
    m_elements.SetVisible(kFaction, true);
  }
  m_elements.SetNumber(kLoyalty, location.GetLoyalty(), " %");
  // The dashes go in first and are replaced for side 0 only; without a world the income keeps its
  // dash.
  m_elements.SetTextAnsi(kIncome, "-");
  m_elements.SetTextAnsi(kMilitia, "-");
  if (side == 0) {
    const Logic::KS::CWorld* world = m_desktop->GetWorld();
    if (world != nullptr) m_elements.SetNumber(kIncome, location.GetDailyIncome(world->GetMap().GetLocations()), " $");
    m_elements.SetNumber(kMilitia, location.GetFreeMilitiaPlaces(), "");
  }
  int32_t counts[lw::kLevels] = {};
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  // A missing garrison, or one that isn't an NPC squad, gives null here and leaves the counts at
  // zero.
  const auto* garrison = dynamic_cast<const Logic::KS::CWorldObjectNPCSquad*>(
      location.GetGarrison() != nullptr ? &location.GetGarrison()->GetWorldObject() : nullptr);
  if (garrison != nullptr && world != nullptr) {
    for (const std::string& name : garrison->GetMembers()) {
      const int32_t level = world->GetCharacterLevel(name);
      // Levels outside 1 to 5 are left out, which also keeps the index inside counts.
      if (level >= 1 && level <= lw::kLevels) ++counts[level - 1];
    }
  }
  for (int32_t level = 1; level <= lw::kLevels; ++level) {
    const int32_t n = counts[level - 1];
    char text[64];
    // A one-digit count gets two spaces before the tab to make up for the missing digit.
    std::snprintf(text, sizeof(text), n > 9 ? "%d\t Lvl %d" : "%d  \t Lvl %d", n, level);
    // Levels 1 to 5 map to elements 5 to 9, just below kIcon.
    m_elements.SetTextAnsi(static_cast<uint32_t>(kDefenders + level - 1), text);
  }
}

bool CStrategicMapLocationWindow::OnMouse(CUIControls& input, float timeStep) {
  if (m_location != nullptr) Refresh();
  return CUIWindow::OnMouse(input, timeStep);
}

void CStrategicMapLocationWindow::OnVisibilityChanged(bool visible) {
  if (!visible) m_location = nullptr;
  CUIWindow::OnVisibilityChanged(visible);
}

}  // namespace Client::Interface
