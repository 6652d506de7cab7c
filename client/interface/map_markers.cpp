/*
 * Shows known locations and squads on the strategic map as marker windows, and squad routes as
 * dashed lines. Rebuild reads the world, hands reusable windows to its objects, carries the
 * selection over and hides the windows left free. Layout must follow it, because new windows start
 * with empty rectangles: it projects world positions through the satellite view, hides markers
 * under the covered area and computes the dashes. The Draw methods then work from the state these
 * two steps stored.
 */
#include "client/interface/map_markers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "client/interface/desktop.h"
#include "client/interface/satellite.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element_style.h"
#include "code_shared/ui/templates.h"
#include "presentation/system.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player_squad.h"

namespace map_markers {

using Logic::KS::CWorldObject;

// Background images by variant (0 city, 1 squad, 2 other location), then
// the overlays of activities 1 to 4 and the two badges; each row by
// hostility and selection: h0 s0, h0 s1, h1 s0, h1 s1.
constexpr int32_t kBackgrounds[3][4] = {{221, 289, 287, 290}, {223, 224, 291, 292}, {225, 226, 293, 294}};
constexpr int32_t kOverlays[4][4] = {
    {235, 236, 301, 302}, {233, 234, 299, 300}, {231, 232, 297, 298}, {235, 236, 301, 302}};
constexpr int32_t kBadges[2][4] = {{227, 228, 295, 296}, {229, 230, 229, 296}};
// Location icons by function code: normal, selected, hostile, hostile selected.
constexpr int32_t kLocationIcons[4][21] = {
    {237, 239, 241, 243, 245, 247, 249, 251, 253, 255, 257, 259, 261, 263, 266, 268, 270, 440, 442, 237, 241},
    {238, 240, 242, 244, 246, 248, 250, 252, 254, 256, 258, 260, 262, 264, 267, 269, 271, 441, 443, 238, 242},
    {303, 305, 307, 309, 311, 313, 315, 317, 319, 321, 323, 325, 326, 328, 330, 332, 334, 444, 446, 303, 307},
    {304, 306, 308, 310, 312, 314, 316, 318, 320, 322, 324, 348, 327, 329, 331, 333, 335, 445, 447, 304, 308}};
constexpr uint32_t kGrey = 0xFFA0A0A0u;
constexpr int32_t kHostileLabel = 19;
constexpr int32_t kLabel = 17;
constexpr uint32_t kLabelShadow = 0xE6000000u;
// A location's name is printed under its marker: from this far above the
// marker's bottom edge to this far below it.
constexpr int32_t kLabelRise = 4;
constexpr int32_t kLabelDrop = 16;
constexpr int32_t kBadgeStep = 35;
constexpr int32_t kSmallBadgeStep = 27;
constexpr int32_t kLargeHalf = 16;
constexpr int32_t kSmallHalf = 12;
constexpr int32_t kLocationName = 220;
constexpr const char16_t* kHostileSquad = u"HOSTILE SQUAD";
// Help texts of the orders a marker offers to the selected squad.
constexpr int32_t kOrderTravel = 95;
constexpr int32_t kOrderLocation = 97;
constexpr int32_t kOrderJoin = 98;
constexpr int32_t kOrderAttackLocation = 99;
constexpr int32_t kOrderAttackSquad = 100;
// Shorter legs are skipped, which keeps the division by the leg's length away from zero.
constexpr float kShortestLeg = 1.1920929e-7f;
constexpr float kDashFactor = 2.7f;
constexpr float kDashRounding = 1.0e-3f;

// Hostility is judged from side 0, the side whose squads get their own names as tool tips in
// FromSquad.
bool Hostile(int32_t side) { return Logic::KS::GetSideRelation(0, side) == Logic::KS::kRelationHostile; }

// Gives the column for the background, overlay and badge tables: hostile but not selected is 2,
// hostile and selected is 3.
int32_t Column(bool hostile, bool selected) { return (hostile ? 2 : 0) + (selected ? 1 : 0); }

std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace map_markers

namespace mm = map_markers;

namespace Client::Interface {

// Without a desktop or templates the result is null, and callers skip the drawing or geometry that
// needs the image.
const CUITemplatesVisitor::ResolvedImage* MapImage(const CDesktop* desktop, int32_t id) {
  const CUITemplates* templates = desktop != nullptr ? desktop->GetTemplates() : nullptr;
  return templates != nullptr ? templates->FindImage(id) : nullptr;
}

// The latest of the first sighting and all history entries. Rebuild fades a location in from this
// moment, so a new history entry makes its marker fade in again.
uint32_t LocationChangeTime(const Logic::KS::CWorldObjectLocation& location) {
  uint32_t time = location.GetFirstSeen().GetSeconds();
  for (const auto& entry : location.GetHistory()) time = std::max(time, entry.time.GetSeconds());
  return time;
}

// Markers ------------------------------------------------------------------

CStrategicMapObjectWindow::CStrategicMapObjectWindow(CDesktop* desktop, const CUIRect& rect, int32_t index,
                                                     uint8_t depth)
    : CUIWindowButtonElement(rect, desktop->GetElementStyle(kStyle), kMessage, 0), m_desktop(desktop), m_depth(depth),
      m_colour(CUIColor(mm::kGrey)) {
  // The index is the marker's place in the layer's list, the same number that SelectIndex and
  // GetMarker take. It stays valid because the layer appends markers and reuses them in place.
  Parameter = index;
  SetFlag(UIW_RIGHT_CLICK, true);
  SetLayer(depth);
  Reset();
}

// Label, badges and icons keep their old values here. Draw returns early for a free marker, and
// FromLocation or FromSquad sets what it needs before the next use. The selection is not touched
// either; Rebuild clears it separately.
void CStrategicMapObjectWindow::Reset() {
  m_use = kFree;
  SetName(std::string());
  m_objectType = kNoObject;
  m_background = kNoVariant;
  m_overlay = kNoVariant;
}

void CStrategicMapObjectWindow::FromLocation(const Logic::KS::CWorldObjectLocation& location) {
  using namespace map_markers;
  // Locations sit at m_depth + 1 and squads at m_depth + 3, and Draw puts images one layer above.
  // Location images thus use m_depth + 2 and squad images m_depth + 4, so the two kinds never
  // share a layer.
  SetLayer(static_cast<uint8_t>(m_depth + 1));
  m_use = kLocation;
  m_objectType = location.GetType();
  m_objectNumber = location.GetId();
  m_hostile = Hostile(location.GetSide()) ? 1 : 0;
  m_small = !location.IsCity();
  // A location without a garrison counts 0 members.
  m_badges[0] = location.GetGarrison() != nullptr ? location.GetGarrison()->GetMemberCount() : 0;
  m_badges[1] = location.GetFreeMilitiaPlaces();
  m_background = location.IsCity() ? 0 : 2;
  m_overlay = kNoVariant;
  // The icon table has 21 columns, so codes outside it are pulled to the nearest end: -1 uses
  // column 0 and 25 uses column 20.
  const int32_t function = std::clamp(location.GetFunction(), 0, 20);
  // Hostility is fixed until the next rebuild, but the selection can change in between, so both
  // the normal and the selected icon are kept.
  m_icon = kLocationIcons[m_hostile != 0 ? 2 : 0][function];
  m_selectedIcon = kLocationIcons[m_hostile != 0 ? 3 : 1][function];
  m_world = location.GetPosition();
  m_label = m_desktop->GetText(CDesktop::kMainTexts, kLocationName + location.GetId());
  SetToolTip(m_label);
  SetName("MapLocation" + std::to_string(location.GetId()));
}

void CStrategicMapObjectWindow::FromSquad(const Logic::KS::CWorldObjectSquad& squad) {
  using namespace map_markers;
  SetLayer(static_cast<uint8_t>(m_depth + 3));
  m_use = kSquad;
  m_small = false;
  m_objectType = squad.GetType();
  m_objectNumber = squad.GetId();
  m_hostile = Hostile(squad.GetSide()) ? 1 : 0;
  m_badges[0] = squad.GetMemberCount();
  m_badges[1] = kNoBadge;
  m_background = 1;
  // Squads take no icon from the location table. Their pictures come from the desktop, one for
  // each selection state, so that selecting a squad needs no new lookup while drawing.
  m_icon = m_selectedIcon = -1;
  for (int32_t selected = 0; selected < 2; ++selected) {
    m_squadIcon[selected] =
        m_desktop->GetWorldMapIcon(squad.GetId(), m_hostile == 0, selected != 0, m_squadIconSource[selected]);
  }
  // State 1 becomes 5 and state 4 becomes 8; Draw subtracts 5 to get the overlay row. State 0
  // means no overlay.
  m_overlay = squad.GetState() != 0 ? squad.GetState() + 4 : kNoVariant;
  m_world = squad.GetPosition();
  // A squad prints no name under its marker; the name appears in the tool tip instead. Layout also
  // relies on the empty label when it measures how far down a marker reaches.
  m_label.clear();
  SetName((squad.GetType() == Logic::KS::CWorldObject::kTypePlayerSquad ? "MapSquad" : "MapTroop") +
          std::to_string(squad.GetId()));
  if (squad.GetSide() != 0) {
    SetToolTip(kHostileSquad);
  } else {
    std::u16string name;
    m_desktop->FormatIndexedName(name, squad.GetId());
    SetToolTip(name);
  }
}

// Draws an image around the centre of the marker, moved by dx and dy. The shrink reduces only the
// target size while the source stays whole, so the image is scaled down rather than cropped: 40
// pixels with a shrink of 8 are drawn as 32.
void CStrategicMapObjectWindow::DrawCentred(CUIDisplay& display, int32_t imageId, int32_t dx, int32_t dy,
                                            int32_t shrink, const CUIColorGradient& colour, uint8_t layer) {
  const CUITemplatesVisitor::ResolvedImage* image = MapImage(m_desktop, imageId);
  if (image == nullptr) return;
  const int32_t w = image->source.Width() - shrink;
  const int32_t h = image->source.Height() - shrink;
  const int32_t cx = (m_rect.left + m_rect.right) / 2 + dx;
  const int32_t cy = (m_rect.top + m_rect.bottom) / 2 + dy;
  // The right edge is the left edge plus the width, not the centre plus half of it, so odd sizes
  // lose no pixel: a width of 33 around 100 runs from 84 to 117.
  display.DrawImageGradient(image->texture, CUIRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h),
                            image->source, colour, 1, layer, CUIPoint{});
}

void CStrategicMapObjectWindow::Draw(CUIDisplay& display) {
  using namespace map_markers;
  if (m_use == kFree) return;
  const CUIColorGradient* colour = &m_colour;
  int32_t d = 0;
  if (m_style != nullptr) {
    if (HasFlag(UIW_DISABLED)) colour = &m_style->GetStateGradient(11);
    // Pressed is tested before hovered, so a marker in both states takes the pressed offset and no
    // hover colour. A hovered marker that is also disabled takes the hover colour, since that is
    // set last.
    if (HasFlag(UIW_PRESSED)) {
      d = m_style->PressedOffsetY;
    } else if (HasFlag(UIW_HOVERED)) {
      d = m_style->HoverOffsetY;
      colour = &m_style->GetStateGradient(10);
    }
  }
  const bool selected = IsSelected();
  const int32_t column = Column(m_hostile != 0, selected);
  const auto layer = static_cast<uint8_t>(m_layer + 1);
  if (m_background >= 0 && m_background < 3) {
    DrawCentred(display, kBackgrounds[m_background][column], 0, d, m_small ? 8 : 0, *colour, layer);
  }
  const bool overlay = m_overlay != kNoVariant;
  // With an overlay the icon moves up by 8 and the overlay down by 8, so that both have room on
  // one background.
  const int32_t raise = overlay ? -8 : 0;
  if (m_use == kLocation) {
    // The selection is read at drawing time, so a click changes the icon without a rebuild.
    DrawCentred(display, selected ? m_selectedIcon : m_icon, 0, d + raise, 0, *colour, layer);
  } else if (CDspTexture* icon = m_squadIcon[selected ? 1 : 0]) {
    const CUIRect& source = m_squadIconSource[selected ? 1 : 0];
    const int32_t cx = (m_rect.left + m_rect.right) / 2;
    const int32_t cy = (m_rect.top + m_rect.bottom) / 2 + d + raise;
    display.DrawImageGradient(
        icon,
        CUIRect(cx - source.Width() / 2, cy - source.Height() / 2, cx - source.Width() / 2 + source.Width(),
                cy - source.Height() / 2 + source.Height()),
        source, *colour, 1, layer, CUIPoint{});
  }
  // Only the values 5 to 8 have a row in the overlay table; the test keeps the index below within
  // 0 to 3.
  if (overlay && m_overlay >= 5 && m_overlay <= 8) {
    DrawCentred(display, kOverlays[m_overlay - 5][column], 0, d + 8, 0, *colour, layer);
  }
  // Label and badges need the style's font output, so without a style only the images above are
  // drawn.
  if (m_style == nullptr) return;
  CUIFontOutput& output = m_style->GetFontOutput();
  const CUITemplates* templates = m_desktop->GetTemplates();
  if (!m_label.empty() && templates != nullptr) {
    PrepareFontOutput(1, templates->GetColorGradient(m_hostile != 0 ? kHostileLabel : kLabel));
    output.EffectMode = 1;
    output.EffectColor = CUIColorGradient(CUIColor(kLabelShadow));
    output.PrintAligned(
        m_label, CUIRect(m_rect.left, m_rect.bottom - kLabelRise, m_rect.right, m_rect.bottom + kLabelDrop), 2, 0);
  }
  // The badges run leftwards from the top right corner. A large marker with its right edge at 132
  // and no offset has them centred at x 124 and 89.
  int32_t x = m_rect.right + d - 8;
  const int32_t y = m_rect.top + d - (m_small ? 11 : 8);
  for (int32_t badge = 0; badge < 2; ++badge) {
    if (m_badges[badge] != kNoBadge) {
      const CUITemplatesVisitor::ResolvedImage* image = MapImage(m_desktop, kBadges[badge][column]);
      if (image != nullptr) {
        const int32_t w = image->source.Width(), h = image->source.Height();
        const CUIRect box(x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h);
        display.DrawImageGradient(image->texture, box, image->source, *colour, 1, layer, CUIPoint{});
        char number[16];
        std::snprintf(number, sizeof(number), "%d", m_badges[badge]);
        PrepareFontOutput(2, CUIColorGradient(CUIColor(0xFFFFFFFFu)));
        // The font output belongs to the style and was given a shadow for the label above; the
        // numbers are printed without one.
        output.EffectMode = 0;
        output.PrintAlignedAnsi(number, box, 2, 1);
      }
    }
    // The step is taken even when a badge is absent, so the second badge keeps its place.
    x -= m_small ? kSmallBadgeStep : kBadgeStep;
  }
}

// Route previews ------------------------------------------------------------

CStrategicMapPathPreview::CStrategicMapPathPreview(CDesktop* desktop, const CUIRect& rect, int32_t message,
                                                   uint8_t depth)
    : CUIWindowButtonElement(rect, desktop->GetElementStyle(CStrategicMapObjectWindow::kStyle), message, 0),
      m_desktop(desktop), m_depth(depth) {
  SetLayer(static_cast<uint8_t>(depth + 5));
  SetToolTip(desktop->GetText(CDesktop::kHelpTexts, kToolTipText));
  Reset();
}

// Returns the preview to an empty, unselected route with the default colour. Both setters call it
// first, so nothing of an earlier route remains when they stop at an empty one.
void CStrategicMapPathPreview::Reset() {
  m_colour = CUIColorGradient(CUIColor(map_markers::kGrey));
  SetSelected(false);
  Parameter = -1;
  m_points.clear();
  m_dashes.clear();
}

void CStrategicMapPathPreview::SetFromSquad(const Logic::KS::CWorldObjectSquad& squad) {
  Reset();
  if (squad.IsRouteEmpty()) return;
  Parameter = squad.GetId();
  std::vector<CMatVector2> points;
  squad.ForEachRoutePoint(points);
  // The points are stored in reverse with the squad's own position last. The line therefore begins
  // at the final point of the squad's list, which is where the first dash and the flag go.
  m_points.assign(points.rbegin(), points.rend());
  m_points.push_back(squad.GetPosition());
}

void CStrategicMapPathPreview::SetRoute(const Logic::KS::CWorldObjectSquad::CSegment& route) {
  Reset();
  if (route.empty()) return;
  // Unlike SetFromSquad, this keeps the order given and adds no squad position. Parameter stays at
  // -1, as the route belongs to no squad here.
  m_points.assign(route.begin(), route.end());
  if (m_style != nullptr) {
    m_colour = m_style->GetStateGradient(10);
    // Halving the alpha makes this route fainter than the plain gradient of the style.
    m_colour.A.ScaleAlpha(0.5f);
    m_colour.B.ScaleAlpha(0.5f);
  }
}

// Turns the world points into dashes in screen coordinates, evenly spaced along the whole line and
// not restarted at each corner. The result holds only for the current view, so it has to be
// computed again after the map moves or zooms.
void CStrategicMapPathPreview::UpdateGeometry(CStrategicMapSatellite& satellite) {
  m_dashes.clear();
  const CUIRect& window = satellite.GetRect();
  const CUITemplatesVisitor::ResolvedImage* dash = MapImage(m_desktop, kDashImage);
  // The width and zoom tests keep the spacing finite and above zero, as it is a divisor below.
  if (!m_points.empty() && dash != nullptr && dash->source.Width() > 0 && satellite.GetZoom() > 0.0f) {
    Logic::KS::CWorld* world = satellite.GetWorld();
    // The spacing is in world units and shrinks as the zoom grows: a dash 10 wide at zoom 2 gives
    // 2.7 / 2 * 10 = 13.5.
    const float spacing = map_markers::kDashFactor / satellite.GetZoom() * static_cast<float>(dash->source.Width());
    // The carry is the part of a spacing already walked since the last dash. Starting at 1 puts
    // the first dash exactly on the first point.
    float carry = 1.0f;
    for (size_t i = 1; i < m_points.size(); ++i) {
      const CMatVector2& a = m_points[i - 1];
      const CMatVector2& b = m_points[i];
      const float dx = b.x - a.x, dy = b.y - a.y;
      const float length = std::sqrt(dx * dx + dy * dy);
      if (length < map_markers::kShortestLeg) continue;
      // With spacing 10, a first leg of 25 and a carry of 1, this gives 3.5: three dashes at 0, 10
      // and 20, and 0.5 carried on. The next leg then has its first dash 5 units in, which is 10
      // after the last one.
      const float walked = (length + carry * spacing) / spacing;
      // A leg of whole spacings ends on a dash despite the rounding of floats.
      const auto n = static_cast<int32_t>(walked + map_markers::kDashRounding);
      if (n != 0) {
        const CMatVector2 step(dx / length * spacing, dy / length * spacing);
        // Starts before the leg by the carried distance, because the loop steps forward before it
        // places a dash.
        CMatVector2 at(a.x - carry * step.x, a.y - carry * step.y);
        for (int32_t k = 0; k < n; ++k) {
          at = CMatVector2(at.x + step.x, at.y + step.y);
          const CUIPoint p = satellite.Project(at, false, false);
          // The threat is tested for each dash, so one route can mix plain and dangerous dashes.
          const bool dangerous = world != nullptr && world->IsKnownThreatAt(at);
          m_dashes.push_back({static_cast<int16_t>(p.x + window.left), static_cast<int16_t>(p.y + window.top),
                              static_cast<uint8_t>(dangerous ? 1 : 0)});
        }
      }
      // The rounding allowance can make n slightly larger than walked: 2.9995 counts as 3 and
      // would leave -0.0005, so the carry is held at zero.
      carry = std::max(0.0f, walked - static_cast<float>(n));
    }
  }
  const CUITemplatesVisitor::ResolvedImage* flag = MapImage(m_desktop, kFlagImage);
  // Only a selected route gets a rectangle, the area of its flag. The flag stands on the first
  // dash: centred across it, with its bottom edge at the dash.
  if (IsSelected() && !m_dashes.empty() && flag != nullptr) {
    const int32_t w = flag->source.Width(), h = flag->source.Height();
    const CDash& first = m_dashes.front();
    SetRect(CUIRect(first.x - w / 2, first.y - h, first.x - w / 2 + w, first.y));
    SetName("MapRouteFlag" + std::to_string(Parameter));
  } else {
    // The empty rectangle does not stop the dashes from being drawn, since Draw takes their
    // positions from m_dashes.
    SetRect(CUIRect(0, 0, 0, 0));
    SetName(std::string());
  }
}

void CStrategicMapPathPreview::Draw(CUIDisplay& display) {
  if (m_dashes.empty()) return;
  if (IsSelected() && m_style != nullptr) {
    const CDash& first = m_dashes.front();
    const auto drawFlag = [&](int32_t imageId, uint8_t layer) {
      const CUITemplatesVisitor::ResolvedImage* image = MapImage(m_desktop, imageId);
      if (image == nullptr) return;
      const int32_t w = image->source.Width(), h = image->source.Height();
      display.DrawImageGradient(image->texture, CUIRect(first.x - w / 2, first.y - h, first.x - w / 2 + w, first.y),
                                image->source, m_style->GetStateGradient(10), 1, layer, CUIPoint{});
    };
    // The flag goes four layers above the dashes and the hover image one higher, so neither is
    // mixed with the line. A threat at the first dash alone decides which flag is shown.
    drawFlag(first.dangerous != 0 ? kDangerFlagImage : kFlagImage, static_cast<uint8_t>(m_depth + 4));
    if (HasFlag(UIW_HOVERED)) drawFlag(kHoverImage, static_cast<uint8_t>(m_depth + 5));
  }
  for (const CDash& dash : m_dashes) {
    // The spacing was measured with the plain dash image; the dangerous one is centred on the same
    // positions whatever its size.
    const CUITemplatesVisitor::ResolvedImage* image =
        MapImage(m_desktop, dash.dangerous != 0 ? kDangerDashImage : kDashImage);
    if (image == nullptr) continue;
    const int32_t w = image->source.Width(), h = image->source.Height();
    display.DrawImageGradient(image->texture,
                              CUIRect(dash.x - w / 2, dash.y - h / 2, dash.x - w / 2 + w, dash.y - h / 2 + h),
                              image->source, m_colour, 1, m_depth, CUIPoint{});
  }
}

// The layer ----------------------------------------------------------------

CStrategicMapObjectLayer::CStrategicMapObjectLayer(CDesktop* desktop, CUIWindow* parent, uint8_t depth)
    : m_desktop(desktop), m_childDepth(static_cast<uint8_t>(depth + kChildDepth)), m_parent(parent) {}

// The use is what marks a window as taken, so the caller must fill the returned marker before
// asking for another, or it gets the same one again. The list grows to the largest number needed
// at once, and later rebuilds reuse it.
CStrategicMapObjectWindow& CStrategicMapObjectLayer::GetFreeMarker() {
  for (CStrategicMapObjectWindow* marker : m_markers)
    if (marker->GetUse() == CStrategicMapObjectWindow::kFree) return *marker;
  // New windows take no input before their first layout places them.
  auto* marker = new CStrategicMapObjectWindow(m_desktop, CUIRect(), static_cast<int32_t>(m_markers.size()),
                                               static_cast<uint8_t>(m_childDepth + 1));
  m_parent->AddChild(marker);
  m_markers.push_back(marker);
  return *marker;
}

CStrategicMapPathPreview& CStrategicMapObjectLayer::GetFreePreview() {
  for (CStrategicMapPathPreview* preview : m_previews)
    if (!preview->InUse()) return *preview;
  auto* preview = new CStrategicMapPathPreview(m_desktop, CUIRect(), CStrategicMapPathPreview::kMessage,
                                               static_cast<uint8_t>(m_childDepth + 1));
  m_parent->AddChild(preview);
  m_previews.push_back(preview);
  return *preview;
}

// Assigns all markers and route previews afresh from the world. Locations come first, then player
// squads with their routes, then other squads; without a world everything ends up hidden.
void CStrategicMapObjectLayer::Rebuild(Game::KS::CSystem* /*game*/) {
  using namespace map_markers;
  int32_t selectedType = CStrategicMapObjectWindow::kNoObject;
  int32_t selectedNumber = -1;
  for (CStrategicMapObjectWindow* marker : m_markers) {
    if (marker->IsSelected()) {
      // The selection is remembered as object type and number, not as a list index, because a
      // marker may stand for another object after the rebuild.
      selectedType = marker->GetObjectType();
      selectedNumber = marker->GetObjectNumber();
    }
    marker->SetSelected(false);
    marker->Reset();
    marker->SetAlpha(1.0f, false);
  }
  for (CStrategicMapPathPreview* preview : m_previews) preview->Reset();
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (world != nullptr) {
    // With a player squad selected, the tool tips name the order that squad would get instead of
    // the object's name.
    const bool orders = selectedType == CWorldObject::kTypePlayerSquad;
    const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
    // The selected squad may be null by now, so its member count is read only after a test.
    const Logic::KS::CWorldObjectPlayerSquad* selectedSquad = orders ? troops.GetPlayerSquad(selectedNumber) : nullptr;
    const auto now = static_cast<float>(world->GetTime().GetSeconds());
    // The distance in time is taken without sign, so a time after the present one also gives a
    // positive value.
    const auto since = [now](uint32_t time) { return std::fabs(static_cast<float>(time) - now); };
    const auto restore = [&](CStrategicMapObjectWindow& marker) {
      marker.SetVisible(true);
      // If the selected object no longer has a marker, nothing is selected after the rebuild.
      if (marker.GetObjectType() == selectedType && marker.GetObjectNumber() == selectedNumber)
        marker.SetSelected(true);
    };
    const auto help = [this](int32_t id) { return m_desktop->GetText(CDesktop::kHelpTexts, id); };

    for (const auto& [number, location] : world->GetMap().GetLocations().GetLocations()) {
      if (!location->IsKnown()) continue;
      CStrategicMapObjectWindow& marker = GetFreeMarker();
      marker.FromLocation(*location);
      // A location fades in after its last change: halfway through kFadeSeconds its alpha is 0.5,
      // and from the full time on it stays 1.
      marker.SetAlpha(std::min(1.0f, since(LocationChangeTime(*location)) / kFadeSeconds), false);
      restore(marker);
      // This must follow FromLocation, which sets the location's name as the tool tip.
      if (orders) marker.SetToolTip(help(marker.IsHostile() ? kOrderAttackLocation : kOrderLocation));
    }
    for (int32_t i = 0; i < troops.GetPlayerSquadCount(); ++i) {
      const Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(i);
      if (squad == nullptr || squad->GetMemberCount() == 0) continue;
      CStrategicMapObjectWindow& marker = GetFreeMarker();
      marker.FromSquad(*squad);
      restore(marker);
      if (selectedSquad != nullptr) {
        // Joining is offered up to and including kMaxMembers; one member more and the tool tip
        // offers only travel.
        const bool tooMany =
            selectedSquad->GetMemberCount() + squad->GetMemberCount() > Logic::KS::CWorldObjectPlayerSquad::kMaxMembers;
        marker.SetToolTip(help(tooMany ? kOrderTravel : kOrderJoin));
      }
      if (!squad->IsRouteEmpty()) {
        CStrategicMapPathPreview& preview = GetFreePreview();
        preview.SetFromSquad(*squad);
        preview.SetVisible(true);
        // Copied after restore has settled the marker's selection. It decides whether
        // UpdateGeometry gives the route a flag.
        preview.SetSelected(marker.IsSelected());
      }
    }
    for (int32_t i = 0; i < troops.GetNPCSquadCount(); ++i) {
      const Logic::KS::CWorldObjectNPCSquad* squad = troops.GetNPCSquad(i);
      // Squads without members are free entries of the list, not troops.
      if (squad == nullptr || squad->GetMemberCount() == 0 || squad->IsGarrison()) continue;
      // A squad fades out after it was last seen: a quarter of kFadeSeconds later this is 0.75,
      // and after the full time the squad gets no marker.
      const float fade = 1.0f - since(squad->GetLastSeen().GetSeconds()) / kFadeSeconds;
      if (fade <= 0.0f) continue;
      CStrategicMapObjectWindow& marker = GetFreeMarker();
      marker.FromSquad(*squad);
      // The lower of fading out and fading in wins. A squad in view now but first seen a tenth of
      // kFadeSeconds ago has an alpha of 0.1.
      marker.SetAlpha(std::min(fade, since(squad->GetFirstSeen().GetSeconds()) / kFadeSeconds), false);
      restore(marker);
      if (orders) marker.SetToolTip(help(Hostile(squad->GetSide()) ? kOrderAttackSquad : kOrderTravel));
    }
  }
  // Windows left over from a larger earlier rebuild are hidden and kept for later use.
  for (CStrategicMapObjectWindow* marker : m_markers)
    if (marker->GetUse() == CStrategicMapObjectWindow::kFree) marker->SetVisible(false);
  for (CStrategicMapPathPreview* preview : m_previews)
    if (!preview->InUse()) preview->SetVisible(false);
}

void CStrategicMapObjectLayer::Layout(CStrategicMapSatellite& satellite) {
  const CUIRect& window = satellite.GetRect();
  const std::optional<CUIRect>& covered = satellite.GetCoveredArea();
  for (CStrategicMapObjectWindow* marker : m_markers) {
    if (marker->GetUse() == CStrategicMapObjectWindow::kFree) continue;
    const CUIPoint p = satellite.Project(marker->GetWorldPosition(), false, false);
    const int32_t half = marker->IsSmall() ? map_markers::kSmallHalf : map_markers::kLargeHalf;
    // The projected point is relative to the satellite window, so the window's corner is added to
    // get screen coordinates.
    const int32_t x = p.x + window.left, y = p.y + window.top;
    const CUIRect box(x - half, y - half, x + half, y + half);
    marker->SetRect(box);
    // The name under a location's marker counts with it: a marker just
    // above the covered area would print its name into it.
    const int32_t drawnBottom = box.bottom + (marker->GetLabel().empty() ? 0 : map_markers::kLabelDrop);
    // Rectangles that only touch do not count as overlapping. A marker is only ever hidden here;
    // Rebuild is what makes it visible again.
    if (covered.has_value() && box.left < covered->right && covered->left < box.right && box.top < covered->bottom &&
        covered->top < drawnBottom)
      marker->SetVisible(false);
  }
  // Previews are not tested against the covered area; they only get their dashes and flag
  // rectangle for the current view.
  for (CStrategicMapPathPreview* preview : m_previews)
    if (preview->InUse()) preview->UpdateGeometry(satellite);
}

// Selects one marker and clears all others. An index outside the list, such as -1, clears the
// whole selection and returns null. Route previews follow only at the next Rebuild.
CStrategicMapObjectWindow* CStrategicMapObjectLayer::SelectIndex(int32_t index) {
  CStrategicMapObjectWindow* selected = nullptr;
  for (size_t i = 0; i < m_markers.size(); ++i) {
    const bool on = static_cast<int32_t>(i) == index;
    m_markers[i]->SetSelected(on);
    if (on) selected = m_markers[i];
  }
  return selected;
}

int32_t CStrategicMapObjectLayer::FindPlayerSquad(int32_t number) const {
  for (size_t i = 0; i < m_markers.size(); ++i) {
    const CStrategicMapObjectWindow& marker = *m_markers[i];
    // The type is tested along with the number, because squads of other types can carry the same
    // number.
    if (marker.GetUse() == CStrategicMapObjectWindow::kSquad && !marker.IsHostile() &&
        marker.GetObjectNumber() == number && marker.GetObjectType() == Logic::KS::CWorldObject::kTypePlayerSquad) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// An index outside the list gives null, so the -1 of FindPlayerSquad can be passed straight in.
CStrategicMapObjectWindow* CStrategicMapObjectLayer::GetMarker(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(m_markers.size()) ? m_markers[static_cast<size_t>(index)] : nullptr;
}

}  // namespace Client::Interface
