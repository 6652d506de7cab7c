/*
 * Shows the world map with zoom, panning, markers and route planning, either flat or turned with
 * the level's camera. OnMouse rebuilds the markers, reads the pointer and plans orders; Draw
 * paints the layers and then lets Smooth move the view. The setters change target values, which
 * Smooth approaches frame by frame, and UpdateOffset turns the current zoom and centre into the
 * offset that Project and Unproject share. A rotating view also needs RenderToTexture before Draw,
 * because DrawMap shows a cut-out of that texture.
 */
#include "client/interface/satellite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "client/interface/desktop.h"
#include "client/interface/map_markers.h"
#include "code_shared/display/main.h"
#include "code_shared/display/redraw.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/math/scalar.h"
#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/mesh.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/element.h"
#include "code_shared/ui/font_output.h"
#include "code_shared/ui/templates.h"
#include "presentation/cursor.h"
#include "presentation/fog_of_war.h"
#include "presentation/system.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_player_squad.h"

namespace satellite {

// Input codes of the input system's table.
constexpr int32_t kLeftButton = 102;
constexpr int32_t kRightButton = 103;
constexpr int32_t kMiddleButton = 104;
constexpr int32_t kWheel = 114;
constexpr int32_t kCursorX = 117;
constexpr int32_t kCursorY = 118;
constexpr int32_t kMoveX = 119;
constexpr int32_t kMoveY = 120;
constexpr int32_t kControls[2] = {72, 73};
constexpr int32_t kAlts[2] = {74, 75};
constexpr int32_t kShifts[2] = {76, 77};

constexpr int32_t kIconsA[20] = {50,  133, 52,  134, 54,  136, 57,  137, 420, 420,
                                 419, 419, 422, 422, 421, 421, 424, 424, 459, 459};
constexpr int32_t kIconsB[5] = {368, 349, 81, 90, 411};
constexpr uint32_t kBarCount = 5;
constexpr float kBarIntensity = 0.75f;
constexpr uint8_t kRoutePreviewDepth = 8;
constexpr float kRoutePreviewAlpha = 0.7f;
constexpr uint8_t kStartButtonDepth = 15;
constexpr const char* kNameStyle = "hud_small";
constexpr const char* kStartStyle = "ButtonBigText";
constexpr const char16_t* kStartText = u"START LEVEL";
constexpr int32_t kLocationName = 220;
constexpr float kPanThreshold = 5.0f;
constexpr float kPanRate = 0.0015f;
constexpr float kZoomDragRate = -0.005f;
constexpr float kWheelRate = 0.3f;
constexpr int32_t kTravelPreset = 6;
constexpr int32_t kTerrainExtents = 6;
// The zoom and the centre close these parts of their way to their targets
// in each 60 Hz step; a frame of another length closes as much as the steps
// in it would.
constexpr float kSmoothingStep = 1.0f / 60.0f;
// That is 7/60, about 0.117 of the remaining way in one step, against 12/60 = 0.2 for the centre,
// so the centre settles sooner than the zoom.
constexpr float kZoomSmoothing = kSmoothingStep * 7.0f;
constexpr float kCentreSmoothing = kSmoothingStep * 12.0f;
// The offscreen map is cleared opaque: the interface writes colour but not
// alpha, so a target cleared clear would be drawn over the screen as
// nothing at all, whatever its tiles and tint.
constexpr uint32_t kOffscreenClear = 0xFF000000u;
constexpr uint8_t kVeilAlpha = 140;
// How dark the thickest fog of war lies over the map.
constexpr uint8_t kFogAlpha = 170;
// Two more lines than inner borders: 37 lines enclose 36 fields, which is why DrawGrid divides the
// map by 36.
constexpr int32_t kGridLines = 37;
constexpr int32_t kCrosshairGap = 8;
// Sixteen tiles and the four quads of the darkening.
constexpr uint16_t kOffscreenQuads = 24;
constexpr float kDarkeningDepth = 1000.0f;
constexpr uint8_t kDarkeningAlpha = 178;  // 0.7

// A state of 1 is treated as the moment a key goes down, and a state above 0 as held. Testing for
// 1 makes a held Alt key switch the route mode once and not in every frame.
bool Pressed(const CUIControls& input, const int32_t (&keys)[2]) {
  return input.KeyState(keys[0]) == 1 || input.KeyState(keys[1]) == 1;
}

// The interface's image shader doubles red, green and blue, so that 0x80
// gives a texel its own colour. The map's picture is drawn as texel times
// colour: the colour goes in halved, and a picture at its own colours in
// that grey.
constexpr uint32_t kOwnColours = 0xFF808080u;
// Alpha keeps its value because the shader doubles the three colours alone. An odd value loses one
// step: 221 is halved to 110 and shown as 220.
CUIColor Halved(CUIColor colour) {
  return CUIColor::FromArgb(colour.A(), colour.R() / 2u, colour.G() / 2u, colour.B() / 2u);
}

// One pixel-exact filled rectangle in a flat colour.
void Fill(CUIDisplay& display, const CUIRect& rect, CUIColor colour, uint8_t layer) {
  display.DrawImage(nullptr, rect, CUIRect(0, 0, 1, 1), colour, 1, layer, CUIPoint{});
}

std::string TileName(int32_t column, int32_t row) {
  char name[32];
  std::snprintf(name, sizeof(name), "wmap%d_%d.dds", column, row);
  return name;
}

}  // namespace satellite

namespace sat = satellite;

namespace Client::Interface {

// The square map of a rotating view: a render target with its view, and a
// display of its own that draws the tiles and the darkening into it.
struct CStrategicMapSatellite::COffscreen {
  COffscreen(uint32_t side)
      : target(std::make_unique<CDspRendertargetTexture>(side, side, 0, false, false)),
        display(std::make_unique<CUIDisplay>(0, sat::kOffscreenQuads, 0, 0)) {
    view = CDspMain::Instance->CreateTextureView(target.get(), 1, nullptr, 1);
  }
  // The body runs before the members are destroyed, so the view is released while the texture it
  // looks at still exists.
  ~COffscreen() {
    if (view != nullptr) view->Release();
  }
  COffscreen(const COffscreen&) = delete;
  COffscreen& operator=(const COffscreen&) = delete;

  std::unique_ptr<CDspTexture> target;
  std::unique_ptr<CUIDisplay> display;
  CDspView* view = nullptr;
};

CStrategicMapSatellite::CStrategicMapSatellite(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game,
                                               uint32_t options)
    : CUIWindow(rect, 0), m_desktop(desktop), m_game(game), m_options(options) {
  const float width = static_cast<float>(rect.Width());
  const float height = static_cast<float>(rect.Height());
  // The side in pixels of the square that holds the whole map at zoom 1. For a window of 800 by
  // 600 it is 800 when rotating, so that the square spans the longer side, and 600 when flat.
  m_size = (options & kRotating) != 0 ? std::max(width, height) : height;
  m_objects = std::make_unique<CStrategicMapObjectLayer>(desktop, this, static_cast<uint8_t>(kDepth + 1));

  m_nameView = new CUIWindowTextView(CUIRect(rect.left + 50, rect.bottom - 30, rect.left + 250, rect.bottom - 10),
                                     desktop->GetElementStyle(sat::kNameStyle));
  m_nameView->SetLayer(static_cast<uint8_t>(kDepth + sat::kStartButtonDepth));
  m_nameView->SetVisible(false);
  AddChild(m_nameView);
  auto* start = new CUIWindowTextButton(CUIRect(rect.left + 290, rect.bottom - 30, rect.left + 490, rect.bottom),
                                        desktop->GetElementStyle(sat::kStartStyle), kStartLevelMessage, 0);
  start->SetText(sat::kStartText);
  start->SetName("MapStartLevel");
  start->SetLayer(sat::kStartButtonDepth);
  start->SetVisible(false);
  m_startButton = start;
  AddChild(start);
  m_routePreview = new CStrategicMapPathPreview(desktop, rect, kRouteMessage,
                                                static_cast<uint8_t>(kDepth + sat::kRoutePreviewDepth));
  m_routePreview->SetAlpha(sat::kRoutePreviewAlpha, false);
  m_routePreview->SetVisible(false);
  AddChild(m_routePreview);

  m_monitor.Init(desktop, rect, sat::kBarCount, sat::kBarIntensity, false);
  // Tiles are stored column by column, so column 2, row 1 lies at index 9 and comes from
  // wmap2_1.dds. GetTile uses the same formula; change both together.
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t column = 0; column < 4; ++column)
      m_tiles[static_cast<size_t>(column * 4 + row)] =
          std::make_unique<CDspStdTexture>(sat::TileName(column, row), 0, 0u, kDspTextureFormatNone);
  for (size_t i = 0; i < m_iconsA.size(); ++i)
    if (const auto* image = MapImage(desktop, sat::kIconsA[i])) m_iconsA[i] = {image->texture, image->source};
  for (size_t i = 0; i < m_iconsB.size(); ++i)
    if (const auto* image = MapImage(desktop, sat::kIconsB[i])) m_iconsB[i] = {image->texture, image->source};
  // Gives Project and Unproject a valid offset before the first Draw, whose Smooth would otherwise
  // be the first to compute it.
  UpdateOffset();
}

// Defined here because destroying the offscreen pointer needs the complete COffscreen, which this
// file defines.
CStrategicMapSatellite::~CStrategicMapSatellite() = default;

Logic::KS::CWorld* CStrategicMapSatellite::GetWorld() const { return m_desktop->GetWorld(); }

int32_t CStrategicMapSatellite::TerrainAreaAt(const Logic::KS::CWorld* world, const CMatVector2& point) {
  // Map points are flat, so their y becomes the mesh's z and the height is 0. The result is 0
  // without a world, without a mesh, or when no polygon lies within the search extents;
  // PlanAndOrder shows no travel tip for area 0.
  CNavMesh* mesh = world != nullptr ? world->GetMap().GetNavMesh() : nullptr;
  if (mesh == nullptr) return 0;
  CMatVector3 at(point.x, 0.0f, point.y);
  NavPolyRef ref = 0;
  return mesh->FindNearestPolyBySize(at, ref, sat::kTravelPreset, sat::kTerrainExtents) ? mesh->GetPolyArea(ref) : 0;
}

CDspTexture* CStrategicMapSatellite::GetTile(int32_t column, int32_t row) const {
  if (column < 0 || column > 3 || row < 0 || row > 3) return nullptr;
  CDspTexture* tile = m_tiles[static_cast<size_t>(column * 4 + row)].get();
  // A tile that failed to load is reported like one out of range, so callers have a single null
  // case and leave that part of the map blank.
  return tile != nullptr && !tile->HasLoadFailed() ? tile : nullptr;
}

CDspTexture* CStrategicMapSatellite::GetOffscreenTexture() const {
  return m_offscreen != nullptr ? m_offscreen->target.get() : nullptr;
}

// View placement ------------------------------------------------------------

CMatVector2 CStrategicMapSatellite::ClampedCentre(const CMatVector2& centre) const {
  // The centre may lie up to one whole map size from the middle of the bounds: with a bounds
  // centre of 500 and a map of 1000, x runs from -500 to 1500. The map size must not be negative,
  // since std::clamp needs ordered limits.
  return CMatVector2(std::clamp(centre.x, m_boundsCentre.x - m_mapSize.x, m_boundsCentre.x + m_mapSize.x),
                     std::clamp(centre.y, m_boundsCentre.y - m_mapSize.y, m_boundsCentre.y + m_mapSize.y));
}

void CStrategicMapSatellite::SetCentre(const CMatVector2& centre) {
  // Compares the target zoom, not the current one, so the map already glides to its middle while
  // it is still zooming out. The request is then replaced by half the map size; at a closer zoom
  // it is taken as given.
  const bool widest = m_centredWhenWidest && m_targetZoom <= m_minZoom;
  m_targetCentre = ClampedCentre(widest ? CMatVector2(m_mapSize.x * 0.5f, m_mapSize.y * 0.5f) : centre);
}

void CStrategicMapSatellite::SetCentredWhenWidest(bool on) {
  m_centredWhenWidest = on;
  SetCentre(m_targetCentre);
}

void CStrategicMapSatellite::SetZoom(float zoom) {
  // The zoom has to be set before SetCentre, which looks at it to decide whether the map is at its
  // widest and belongs in the middle.
  m_targetZoom = std::clamp(zoom, m_minZoom, m_maxZoom);
  SetCentre(m_targetCentre);
}

void CStrategicMapSatellite::Scroll(const CMatVector2& delta) {
  SetCentre(CMatVector2(m_targetCentre.x + delta.x, m_targetCentre.y + delta.y));
}

// The minimum must not exceed the maximum, as std::clamp requires. The current zoom is left alone
// and glides into the new limits through Smooth.
void CStrategicMapSatellite::SetZoomLimits(float minimum, float maximum) {
  m_minZoom = minimum;
  m_maxZoom = maximum;
  m_targetZoom = std::clamp(m_targetZoom, minimum, maximum);
  SetCentre(m_targetCentre);
}

void CStrategicMapSatellite::SetMapBounds(const CMatVector2& centre, const CMatVector2& boundsSize,
                                          const CMatVector2& mapSize) {
  // The bounds and the map size have to be stored before SetCentre, which clamps against them.
  m_boundsCentre = centre;
  m_boundsSize = boundsSize;
  m_mapSize = mapSize;
  SetCentre(centre);
}

void CStrategicMapSatellite::SetOption(uint32_t bits, bool on) {
  m_options = on ? (m_options | bits) : (m_options & ~bits);
}

void CStrategicMapSatellite::SetLevelPicture(const std::string& textureName) {
  m_levelPicture = std::make_unique<CDspStdTexture>(textureName, 0, 0u, kDspTextureFormatNone);
  // A picture that cannot be loaded is dropped, so the drawing code falls back on the tiles and
  // the grid.
  if (m_levelPicture->HasLoadFailed()) m_levelPicture.reset();
}

void CStrategicMapSatellite::ClearLevelPicture() { m_levelPicture.reset(); }

void CStrategicMapSatellite::UpdateOffset() {
  const CMatVector2 centre = ClampedCentre(m_centre);
  const float width = static_cast<float>(m_rect.Width());
  // The offset is how far the map is pushed from the middle, as a fraction of its size: a centre
  // at a quarter of the map gives 0.25. The last term moves the map to the middle of a window that
  // is not as wide as the square. With 800 by 600 on a flat map it adds 1/6 at zoom 1, which is
  // 100 of 600 pixels, half the surplus width.
  m_offset.x = (m_mapSize.x - centre.x) / m_mapSize.x - 0.5f - (1.0f - width / m_size) * 0.5f / m_zoom;
  m_offset.y = (m_mapSize.y - centre.y) / m_mapSize.y - 0.5f;
}

// How much of the square is cut off at one side of the window, in whole pixels. A rotating view of
// 800 by 600 has a square of 800, so this inset is 0 and the vertical one is 100.
float CStrategicMapSatellite::InsetX() const {
  return (m_options & kRotating) != 0 ? std::trunc((m_size - static_cast<float>(m_rect.Width())) / 2.0f) : 0.0f;
}

float CStrategicMapSatellite::InsetY() const {
  return (m_options & kRotating) != 0 ? std::trunc((m_size - static_cast<float>(m_rect.Height())) / 2.0f) : 0.0f;
}

// Turns a map position into pixels from the window's upper left corner. For example, with a square
// window of 600, a map of 1000, its centre at 500 and zoom 1, a world x of 750 gives 0.25 from the
// middle, then 0.75 of the square, and so pixel 450.
CUIPoint CStrategicMapSatellite::Project(const CMatVector2& world, bool withoutRotation, bool withoutInset) const {
  const float insetX = withoutInset ? 0.0f : InsetX();
  const float insetY = withoutInset ? 0.0f : InsetY();
  const float angle = withoutRotation ? 0.0f : m_rotation;
  const float px = world.x / m_mapSize.x - 0.5f;
  const float py = world.y / m_mapSize.y - 0.5f;
  float qx = (m_offset.x + px) * m_zoom + 0.5f - insetX / m_size;
  float qy = (m_offset.y + py) * m_zoom + 0.5f - insetY / m_size;
  if (angle != 0.0f) {
    const float pivotX = 0.5f, pivotY = 0.5f - insetY / m_size;
    const float c = std::cos(-angle), s = std::sin(-angle);
    // The point is turned about the pivot by the negative of the view's angle. An angle of 0 skips
    // this, so a flat map pays for no sine and cosine.
    const float dx = qx - pivotX, dy = qy - pivotY;
    qx = pivotX + dx * c - dy * s;
    qy = pivotY + dx * s + dy * c;
  }
  // CUIPoint holds 16-bit numbers. At a close zoom a distant point would overflow them and
  // reappear on the other side, so it is held at 32000 pixels.
  const float x = std::clamp(std::trunc((m_size - insetX) * qx), -32000.0f, 32000.0f);
  const float y = std::clamp(std::trunc((m_size - insetY) * qy), -32000.0f, 32000.0f);
  return CUIPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

CMatVector2 CStrategicMapSatellite::Unproject(float u, float v) const {
  // Reverses Project's steps for a view without rotation and inset: pixel 450 of 600 at zoom 1,
  // offset 0 and a map of 1000 gives 750 again. The zoom and the size must not be 0.
  return CMatVector2(((u / m_size - 0.5f) / m_zoom - m_offset.x + 0.5f) * m_mapSize.x,
                     ((v / m_size - 0.5f) / m_zoom - m_offset.y + 0.5f) * m_mapSize.y);
}

// Selection ------------------------------------------------------------------

void CStrategicMapSatellite::ClearSelection() {
  m_selection = nullptr;
  m_nameView->SetVisible(false);
  m_startButton->SetVisible(false);
  m_objects->SelectIndex(-1);
}

// Name and button are hidden first, so the early return below leaves neither from the previous
// selection. The object is stored whatever its type, because PlanAndOrder needs a selected squad
// although a squad shows no name here.
void CStrategicMapSatellite::SelectMarker(int32_t index) {
  m_nameView->SetVisible(false);
  m_startButton->SetVisible(false);
  CStrategicMapObjectWindow* marker = m_objects->SelectIndex(index);
  m_selection = GetMarkerObject(index);
  if (marker == nullptr || m_selection == nullptr || m_selection->GetType() != Logic::KS::CWorldObject::kTypeLocation)
    return;
  m_nameView->SetText(m_desktop->GetText(CDesktop::kMainTexts, sat::kLocationName + m_selection->GetId()));
  m_startButton->Parameter = m_selection->GetId();
  m_nameView->SetVisible(true);
  // A place without a level of its own offers no level to start.
  m_startButton->SetVisible(m_desktop->HasLevel(m_selection->GetId()));
}

void CStrategicMapSatellite::SelectPlayerSquad(int32_t number) {
  const int32_t index = m_objects->FindPlayerSquad(number);
  // A squad without a marker leaves the present selection as it was.
  if (index >= 0) SelectMarker(index);
}

Logic::KS::CWorldObject* CStrategicMapSatellite::GetMarkerObject(int32_t index) const {
  const CStrategicMapObjectWindow* marker = m_objects->GetMarker(index);
  Logic::KS::CWorld* world = GetWorld();
  // Markers are reused, and one marked free stands for no object, so its type and number must not
  // be looked up.
  if (marker == nullptr || world == nullptr || marker->GetUse() == CStrategicMapObjectWindow::kFree) return nullptr;
  return world->GetWorldObject(marker->GetObjectType(), marker->GetObjectNumber());
}

// Input ----------------------------------------------------------------------

bool CStrategicMapSatellite::OnMouse(CUIControls& input, float timeStep) {
  // Draw receives no time of its own; Smooth takes the length of the frame from here.
  m_frameStep = timeStep;
  m_append = EitherHeld(input, sat::kShifts);
  if (sat::Pressed(input, sat::kAlts)) m_routeMode = !m_routeMode;
  // The preview starts each frame hidden and PlanAndOrder shows it again, so it vanishes as soon
  // as the pointer leaves the map or no route is found.
  m_routePreview->SetVisible(false);
  const bool markers = (m_options & (kCampaign | kFights)) != 0;
  if (markers) m_objects->Rebuild(m_game);

  const bool over = CUIWindow::OnMouse(input, timeStep);
  m_time += timeStep;
  m_monitor.SetBarsVisible((m_options & kNoBars) == 0);
  m_monitor.Update(timeStep, m_rect);

  m_hovered = over;
  const bool overChild = HasFlag(UIW_CHILD_HOVERED);
  // Over a child, such as a button, the wheel and the drag are left alone, and the pointer's map
  // position keeps its last value.
  if (over && !overChild) HandlePointer(input);
  UpdateLevelMode();
  if (!markers) return over;

  // Comes after UpdateLevelMode, which sets the rotation, so the markers are placed with the same
  // rotation as the map drawn next.
  m_objects->Layout(*this);
  if (!over) return over;
  PlanAndOrder(input, overChild);
  return over;
}

void CStrategicMapSatellite::HandlePointer(CUIControls& input) {
  const bool left = input.KeyState(sat::kLeftButton) > 0;
  const float moveX = static_cast<float>(input.KeyState(sat::kMoveX));
  const float moveY = static_cast<float>(input.KeyState(sat::kMoveY));
  const float u = static_cast<float>(input.x - input.originX - m_rect.left);
  const float v = static_cast<float>(input.y - input.originY - m_rect.top);
  // Zoom dragging goes before panning: once it is armed, pressing the left button as well stays in
  // this branch until the middle button and Control are both released.
  if (!left || m_zoomDragArmed) {
    m_panning = false;
    if (input.KeyState(sat::kMiddleButton) > 0 || EitherHeld(input, sat::kControls)) {
      // The first frame just arms the drag, so the movement made before the button went down does
      // not zoom. The step grows with the zoom: at zoom 2, ten units downwards change the target
      // by 2 * -0.005 * 10 = -0.1.
      if (m_zoomDragArmed) SetZoom(m_targetZoom + m_zoom * sat::kZoomDragRate * moveY);
      m_zoomDragArmed = true;
      m_frozen = true;
      m_shape = kZoomCursor;
    } else {
      m_zoomDragArmed = false;
      m_frozen = false;
      m_shape = kMapCursor;
    }
  } else {
    if (m_panning) {
      // Dividing by the root of the zoom slows the pan on a closer view: a map of 1000 moves 1.5
      // per unit of pointer movement at zoom 1 and 0.75 at zoom 4.
      const float rate = m_mapSize.x * sat::kPanRate / std::sqrt(m_zoom);
      Scroll(CMatVector2(moveX * rate, moveY * rate));
    } else if (input.KeyState(sat::kLeftButton) == 1) {
      // Panning starts when the pointer is more than 5 pixels from this point, so a slightly
      // unsteady click does not shift the map.
      m_pressPoint = CMatVector2(u, v);
    } else if (std::hypot(u - m_pressPoint.x, v - m_pressPoint.y) > sat::kPanThreshold) {
      m_panning = true;
    }
    m_shape = m_panning ? kPanCursor : kMapCursor;
    m_frozen = m_panning;
  }
  if (const int32_t notches = input.KeyState(sat::kWheel); notches != 0)
    SetZoom(m_targetZoom + m_zoom * sat::kWheelRate * static_cast<float>(notches));
  // The scrolling and zooming above changed just the targets, so this uses the same offset as the
  // coming Draw and the crosshair stays under the pointer.
  m_pointerWorld = Unproject(u, v);
  if (Game::KS::CCursor* cursor = m_desktop->GetCursor()) {
    cursor->SetFrozen(m_frozen);
    cursor->SetShape(m_shape);
  }
}

void CStrategicMapSatellite::UpdateLevelMode() {
  // Starts from 0 on each call, so a view that leaves level mode, or has no level or camera, is
  // not left turned.
  m_rotation = 0.0f;
  if ((m_options & kLevelMode) == 0 || m_game == nullptr) return;
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  const Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  const CCamTarget* camera = m_game->GetCameraTarget();
  if (level == nullptr || camera == nullptr) return;
  // Runs after HandlePointer and sets the target anew, so in level mode the map follows the camera
  // and a pan does not last.
  SetCentre(level->GetPlacement().LevelToMap(camera->target));
  if ((m_options & kRotating) != 0) m_rotation = camera->yaw;
}

void CStrategicMapSatellite::PlanAndOrder(CUIControls& input, bool overChild) {
  m_pointerArea = TerrainAreaAt(GetWorld(), m_pointerWorld);
  if (!overChild) ShowToolTip(m_desktop->GetText(CDesktop::kMainTexts, kTerrainText + m_pointerArea));

  // The cast gives null both for no selection and for another kind of object, and either way the
  // plan is dropped.
  auto* squad = dynamic_cast<Logic::KS::CWorldObjectPlayerSquad*>(m_selection);
  if (squad == nullptr) {
    m_planned.clear();
    m_plannedHours = -1;
    // Clearing the key makes the next selected squad be planned afresh, even if the squad and the
    // pointer match the last plan.
    m_planKey = CPlanKey{};
    return;
  }
  // Planning again with the same inputs gives the same route: a squad
  // standing still under a resting pointer is planned once.
  const CMatVector2 from = m_append ? squad->GetRouteEnd() : squad->GetPosition();
  // Comparing floats exactly is right here: the question is whether the same values came in again,
  // and the slightest movement should plan a new route.
  const bool same = m_planKey.planned && m_planKey.squad == squad && m_planKey.from.x == from.x &&
                    m_planKey.from.y == from.y && m_planKey.target.x == m_pointerWorld.x &&
                    m_planKey.target.y == m_pointerWorld.y && m_planKey.mode == m_routeMode &&
                    m_planKey.append == m_append;
  if (!same) {
    squad->PlanPath(m_planned, m_pointerWorld, m_routeMode ? 1 : 0, m_append);
    std::vector<CMatVector2> points(m_planned.begin(), m_planned.end());
    // The hours are -1 when there is no route. The tooltip below tests the route and not the
    // hours, so the -1 is not shown.
    m_plannedHours = m_planned.empty() ? -1 : squad->EstimateTravelHours(points);
    m_planKey = CPlanKey{squad, from, m_pointerWorld, m_routeMode, m_append, true};
  }
  if (!m_planned.empty()) {
    m_routePreview->SetRoute(m_planned);
    m_routePreview->UpdateGeometry(*this);
    m_routePreview->SetVisible(true);
  }
  // Level mode gives no orders. The test for 1 sends one order per click, not one in each frame
  // the button is held.
  if ((m_options & kLevelMode) == 0 && !overChild && input.KeyState(sat::kRightButton) == 1) {
    // A route that could not be planned is empty: without Shift the order
    // stops the squad; appended, it adds nothing.
    if (!m_planned.empty()) {
      squad->AppendSegment(m_planned, m_append);
    } else if (!m_append) {
      squad->ClearDestination();
    }
    // The order may have changed the squad's route, so the next frame must plan again even though
    // the squad and the pointer stand still.
    m_planKey.planned = false;
  }
  // Replaces the terrain tip set above wherever the ground has a travel area. A planned route adds
  // its time, for instance " (12h)".
  if (!overChild && m_pointerArea != 0) {
    std::u16string tip = m_desktop->GetText(CDesktop::kHelpTexts, m_append ? kAppendText : kTravelText);
    if (!m_planned.empty()) {
      std::u16string hours;
      FormatNumberWide(m_plannedHours, hours, 0);
      tip += u" (" + hours + u"h)";
    }
    ShowToolTip(tip);
  }
}

// Drawing -------------------------------------------------------------------

void CStrategicMapSatellite::Draw(CUIDisplay& display) {
  // The frame drawn once more shows the map as the frame drew it, before
  // its smoothing step, and leaves the zoom and the centre where they are.
  const bool again = CDspRedraw::IsActive();
  // Swapping twice puts the values back, so every path through Draw that swaps here has to reach
  // the second swap at the end.
  if (again) SwapDrawnView();
  DrawMap(display);
  if (m_levelPicture == nullptr) DrawGrid(display);
  if ((m_options & kLevelMode) == 0 && m_hovered && !HasFlag(UIW_CHILD_HOVERED)) DrawCrosshair(display);
  if ((m_options & kCampaign) != 0) DrawLocationAreas(display);
  // With an offscreen texture the darkening is already part of the picture, turned with it;
  // drawing it here too would darken the surroundings twice.
  if ((m_options & kDarkenOutside) != 0 && m_offscreen == nullptr) DrawDarkening(display);
  m_monitor.Render(display, static_cast<uint8_t>(kDepth + 2), nullptr);
  if ((m_options & kLevelContent) != 0) DrawLevelContent(display);
  if ((m_options & kLevelCharacters) != 0) DrawCharacters(display);
  if ((m_options & kFights) != 0) DrawFights(display);
  if (again) SwapDrawnView();
  else Smooth();
}

// Exchanges the present view with the one Smooth saved. The offset depends on both values, so it
// has to be computed anew or the picture would use the new offset with the old zoom.
void CStrategicMapSatellite::SwapDrawnView() {
  std::swap(m_zoom, m_drawnZoom);
  std::swap(m_centre, m_drawnCentre);
  UpdateOffset();
}

void CStrategicMapSatellite::DrawMap(CUIDisplay& display) {
  const float pulse = std::trunc((std::sin(2.0f * m_time) * 0.5f + 0.5f) * -10.0f);
  // The pulse runs from 0 to -10, so c goes from 20 to 30 and the brightest channel from 240 to
  // 250, which stays within a byte.
  const auto c = static_cast<uint32_t>(20.0f - pulse);
  const CUIColor colour = sat::Halved((m_options & kNight) != 0 ? CUIColor::FromArgb(255, 50 + c, 80 + c, 180 + c)
                                                                : CUIColor::FromArgb(255, 220 + c, 220 + c, 220 + c));
  const int32_t left = m_rect.left, top = m_rect.top, right = m_rect.right, bottom = m_rect.bottom;
  if (CDspTexture* offscreen = GetOffscreenTexture()) {
    const auto side = static_cast<int32_t>(m_size);
    // Takes the middle of the square: for 800 by 600 the cut starts at 0 and 100. The tint is
    // applied here, since the texture holds the map in its own colours.
    const int32_t sx = (side - m_rect.Width()) / 2, sy = (side - m_rect.Height()) / 2;
    display.DrawImage(offscreen, m_rect, CUIRect(sx, sy, sx + m_rect.Width(), sy + m_rect.Height()), colour, 1, kDepth,
                      CUIPoint{});
    return;
  }
  if (m_levelPicture != nullptr) {
    const CMatVector2 a(m_boundsCentre.x - m_boundsSize.x / 2.0f, m_boundsCentre.y - m_boundsSize.y / 2.0f);
    const CMatVector2 b(m_boundsCentre.x + m_boundsSize.x / 2.0f, m_boundsCentre.y + m_boundsSize.y / 2.0f);
    const CUIPoint p0 = Project(a, true, false), p1 = Project(b, true, false);
    const float x0 = static_cast<float>(left + p0.x), y0 = static_cast<float>(top + p0.y);
    const float x1 = static_cast<float>(left + p1.x), y1 = static_cast<float>(top + p1.y);
    const CDspTextureInfo& info = m_levelPicture->GetInfo();
    const float tw = static_cast<float>(info.width), th = static_cast<float>(info.height);
    // The picture is clipped to the window by hand and its source cut in the same proportion. If
    // it spans -100 to 300 and the window starts at 0, a texture 400 wide is read from texel 100.
    const float cl = std::max(x0, static_cast<float>(left)), ct = std::max(y0, static_cast<float>(top));
    const float cr = std::min(x1, static_cast<float>(right)), cb = std::min(y1, static_cast<float>(bottom));
    // Also keeps the divisions below from dividing by zero when the bounds project to an empty
    // area.
    if (cr > cl && cb > ct && x1 > x0 && y1 > y0) {
      const CUIRect source(
          static_cast<int32_t>((cl - x0) / (x1 - x0) * tw), static_cast<int32_t>((ct - y0) / (y1 - y0) * th),
          static_cast<int32_t>((cr - x0) / (x1 - x0) * tw), static_cast<int32_t>((cb - y0) / (y1 - y0) * th));
      display.DrawImage(m_levelPicture.get(),
                        CUIRect(static_cast<int32_t>(cl), static_cast<int32_t>(ct), static_cast<int32_t>(cr),
                                static_cast<int32_t>(cb)),
                        source, colour, 1, kDepth, CUIPoint{});
    }
    // Leaves before the fog and the veil, which belong to the tiled world map.
    return;
  }
  // A tile's side is cut to whole pixels and the same value is used for its position, so
  // neighbours share their edges. A square of 600 at zoom 1.5 gives 225. mapX and mapY are the
  // middle of the map on the screen, from which the tiles start two sides to the left and above.
  const float ts = std::floor(m_size * 0.25f * m_zoom);
  const float mapX = (m_offset.x * m_zoom + 0.5f) * m_size + static_cast<float>(left);
  const float mapY = (m_offset.y * m_zoom + 0.5f) * m_size + static_cast<float>(top);
  for (int32_t column = 0; column < 4; ++column) {
    for (int32_t row = 0; row < 4; ++row) {
      CDspTexture* tile = GetTile(column, row);
      if (tile == nullptr || ts <= 0.0f) continue;
      const float x0 = mapX - 2.0f * ts + static_cast<float>(column) * ts;
      const float y0 = mapY - 2.0f * ts + static_cast<float>(row) * ts;
      const float cl = std::max(x0, static_cast<float>(left)), ct = std::max(y0, static_cast<float>(top));
      const float cr = std::min(x0 + ts, static_cast<float>(right)), cb = std::min(y0 + ts, static_cast<float>(bottom));
      if (cr - cl <= 0.0f || cb - ct <= 0.0f) continue;
      const float tw = static_cast<float>(tile->GetInfo().width), th = static_cast<float>(tile->GetInfo().height);
      const CUIRect source(static_cast<int32_t>((cl - x0) / ts * tw), static_cast<int32_t>((ct - y0) / ts * th),
                           static_cast<int32_t>((cr - x0) / ts * tw), static_cast<int32_t>((cb - y0) / ts * th));
      display.DrawImage(tile,
                        CUIRect(static_cast<int32_t>(cl), static_cast<int32_t>(ct), static_cast<int32_t>(cr),
                                static_cast<int32_t>(cb)),
                        source, colour, 1, kDepth, CUIPoint{});
    }
  }
  if ((m_options & kCampaign) != 0) DrawFogOfWar(display, mapX - 2.0f * ts, mapY - 2.0f * ts, 4.0f * ts);
  if ((m_options & kVeil) != 0) {
    // The veil covers the visible part of the map alone, so the window beyond the map's edges is
    // not darkened.
    const float l = std::max(mapX - 2.0f * ts, static_cast<float>(left)),
                t = std::max(mapY - 2.0f * ts, static_cast<float>(top));
    const float r = std::min(mapX + 2.0f * ts, static_cast<float>(right)),
                b = std::min(mapY + 2.0f * ts, static_cast<float>(bottom));
    if (r > l && b > t) {
      sat::Fill(
          display,
          CUIRect(static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)),
          CUIColor::FromArgb(sat::kVeilAlpha, 0, 0, 0), static_cast<uint8_t>(kDepth + 1));
    }
  }
}

void CStrategicMapSatellite::DrawFogOfWar(CUIDisplay& display, float x0, float y0, float span) {
  Game::KS::CFogOfWar* fog = m_game != nullptr ? m_game->GetFogOfWar() : nullptr;
  CDspTexture* target = fog != nullptr ? fog->GetTarget() : nullptr;
  // Besides a missing fog this rules out empty sizes, since the map size and the fog's drawn size
  // are divisors below.
  if (target == nullptr || span <= 0.0f || m_mapSize.x <= 0.0f || m_mapSize.y <= 0.0f) return;
  // The fog's target covers its own square of the world from the origin;
  // its alpha is how thick the fog lies there.
  const float w = span * Game::KS::CFogOfWar::kMapSize / m_mapSize.x;
  const float h = span * Game::KS::CFogOfWar::kMapSize / m_mapSize.y;
  const float cl = std::max(x0, static_cast<float>(m_rect.left)), ct = std::max(y0, static_cast<float>(m_rect.top));
  const float cr = std::min(x0 + w, static_cast<float>(m_rect.right));
  const float cb = std::min(y0 + h, static_cast<float>(m_rect.bottom));
  if (cr <= cl || cb <= ct) return;
  const auto tw = static_cast<float>(fog->GetWidth()), th = static_cast<float>(fog->GetHeight());
  const CUIRect source(static_cast<int32_t>((cl - x0) / w * tw), static_cast<int32_t>((ct - y0) / h * th),
                       static_cast<int32_t>((cr - x0) / w * tw), static_cast<int32_t>((cb - y0) / h * th));
  display.DrawImage(
      target,
      CUIRect(static_cast<int32_t>(cl), static_cast<int32_t>(ct), static_cast<int32_t>(cr), static_cast<int32_t>(cb)),
      source, CUIColor::FromArgb(sat::kFogAlpha, 255, 255, 255), 1, static_cast<uint8_t>(kDepth + 1), CUIPoint{});
}

void CStrategicMapSatellite::DrawGrid(CUIDisplay& display) {
  const float g = m_size * m_zoom / 36.0f;
  // The window position of the first line, which is the map's left edge. With offset 0 and a
  // square of 720 it is 0 at zoom 1 and -360 at zoom 2, where the lines lie 40 pixels apart.
  const float startX = m_size * ((m_offset.x - 0.5f) * m_zoom + 0.5f);
  const float startY = m_size * ((m_offset.y - 0.5f) * m_zoom + 0.5f);
  const auto p = static_cast<int32_t>(
      std::trunc((std::sin(2.0f * m_time + std::numbers::pi_v<float> / 2.0f) * 0.5f + 0.5f) * 40.0f));
  const int32_t width = m_rect.Width(), height = m_rect.Height();
  // On the flat map the lines cover the map and stop at its edges: beyond
  // them lies no map. The square map turned about its middle is drawn whole
  // over its window, and its lines cross the window.
  int32_t left = m_rect.left, right = m_rect.right, top = m_rect.top, bottom = m_rect.bottom;
  if ((m_options & kRotating) == 0) {
    const auto last = static_cast<float>(sat::kGridLines - 1);
    left = m_rect.left + std::max(static_cast<int32_t>(startX), 0);
    // The added pixel makes the area include the last line itself, which is one pixel wide.
    right = m_rect.left + std::min(static_cast<int32_t>(startX + last * g) + 1, width);
    top = m_rect.top + std::max(static_cast<int32_t>(startY), 0);
    bottom = m_rect.top + std::min(static_cast<int32_t>(startY + last * g) + 1, height);
    if (right <= left || bottom <= top) return;
  }
  for (int32_t n = 0; n < sat::kGridLines; ++n) {
    // Odd and even lines pulse against each other. As p runs from 0 to 40, alpha stays between 20
    // and 100 and green between 130 and 170, so neither leaves the range of a byte.
    const int32_t s = (n % 2) != 0 ? p : -p;
    const CUIColor colour =
        CUIColor::FromArgb(static_cast<uint32_t>(60 + s), 80, static_cast<uint32_t>(150 + s / 2), 90);
    const auto x = static_cast<int32_t>(startX + static_cast<float>(n) * g);
    const auto y = static_cast<int32_t>(startY + static_cast<float>(n) * g);
    // Lines outside the window are skipped one by one, because at a close zoom most of the 37 can
    // lie beyond it.
    if (x >= 0 && x < width)
      sat::Fill(display, CUIRect(m_rect.left + x, top, m_rect.left + x + 1, bottom), colour,
                static_cast<uint8_t>(kDepth + 1));
    if (y >= 0 && y < height)
      sat::Fill(display, CUIRect(left, m_rect.top + y, right, m_rect.top + y + 1), colour,
                static_cast<uint8_t>(kDepth + 1));
  }
}

void CStrategicMapSatellite::DrawCrosshair(CUIDisplay& display) {
  // q runs from 0 to 50. The green term is then -51 to -1 before 256 is added, which gives 205 to
  // 255, so the remainder does not alter it.
  const auto q = static_cast<int32_t>(std::trunc((std::sin(5.0f * m_time) * 0.5f + 0.5f) * 50.0f));
  const CUIColor colour =
      CUIColor::FromArgb(static_cast<uint32_t>(90 + q / 2), static_cast<uint32_t>(130 + q),
                         static_cast<uint32_t>((q - 51 + 256) % 256), static_cast<uint32_t>(110 + q));
  const CUIPoint p = Project(m_pointerWorld, false, false);
  const int32_t x = m_rect.left + p.x, y = m_rect.top + p.y;
  const auto layer = static_cast<uint8_t>(kDepth + 2);
  const int32_t gap = sat::kCrosshairGap;
  // Four arms leave a gap of 8 pixels around the pointer. An arm is left out when the pointer is
  // so near the edge that nothing of it would remain.
  if (y - gap > m_rect.top) sat::Fill(display, CUIRect(x, m_rect.top, x + 1, y - gap), colour, layer);
  if (y + gap < m_rect.bottom) sat::Fill(display, CUIRect(x, y + gap, x + 1, m_rect.bottom), colour, layer);
  if (x - gap > m_rect.left) sat::Fill(display, CUIRect(m_rect.left, y, x - gap, y + 1), colour, layer);
  if (x + gap < m_rect.right) sat::Fill(display, CUIRect(x + gap, y, m_rect.right, y + 1), colour, layer);
}

void CStrategicMapSatellite::DrawDarkening(CUIDisplay& display) {
  const CMatVector2 a(m_boundsCentre.x - m_boundsSize.x / 2.0f, m_boundsCentre.y - m_boundsSize.y / 2.0f);
  const CMatVector2 b(m_boundsCentre.x + m_boundsSize.x / 2.0f, m_boundsCentre.y + m_boundsSize.y / 2.0f);
  const CUIPoint p0 = Project(a, true, false), p1 = Project(b, true, false);
  const int32_t l = m_rect.left + p0.x, t = m_rect.top + p0.y, r = m_rect.left + p1.x, bt = m_rect.top + p1.y;
  const CUIColor black = CUIColor::FromArgb(160, 0, 0, 0);
  const auto clip = [this](CUIRect box) {
    box.left = static_cast<int16_t>(std::max<int32_t>(box.left, m_rect.left));
    box.top = static_cast<int16_t>(std::max<int32_t>(box.top, m_rect.top));
    box.right = static_cast<int16_t>(std::min<int32_t>(box.right, m_rect.right));
    box.bottom = static_cast<int16_t>(std::min<int32_t>(box.bottom, m_rect.bottom));
    return box;
  };
  const auto layer = static_cast<uint8_t>(kDepth + 1);
  // The upper and lower bands include the corners and the side bands run just between them.
  // Overlapping translucent bands would show as darker corners.
  sat::Fill(display, clip(CUIRect(l - 200, t - 200, r + 200, t)), black, layer);
  sat::Fill(display, clip(CUIRect(l - 200, bt, r + 200, bt + 200)), black, layer);
  sat::Fill(display, clip(CUIRect(l - 200, t, l, bt)), black, layer);
  sat::Fill(display, clip(CUIRect(r, t, r + 200, bt)), black, layer);
}

void CStrategicMapSatellite::Smooth() {
  // The drawn values have to be saved before the step, since a repeated frame must show the view
  // from before it.
  m_drawnZoom = m_zoom;
  m_drawnCentre = m_centre;
  const float t = SmoothingPart(sat::kZoomSmoothing, sat::kSmoothingStep, m_frameStep);
  // In a frame of 1/60 second, a zoom of 1 with the target 2 moves to about 1.117. The remaining
  // way shrinks with each frame, so the movement slows towards its end.
  m_zoom += t * (m_targetZoom - m_zoom);
  const float u = SmoothingPart(sat::kCentreSmoothing, sat::kSmoothingStep, m_frameStep);
  m_centre =
      CMatVector2(m_centre.x + u * (m_targetCentre.x - m_centre.x), m_centre.y + u * (m_targetCentre.y - m_centre.y));
  UpdateOffset();
}

void CStrategicMapSatellite::RenderToTexture() {
  // The frame drawn once more shows the picture the frame left in the
  // texture.
  if ((m_options & kRotating) == 0 || CDspMain::Instance == nullptr || CDspRedraw::IsActive()) return;
  // Created at the first use, so a flat map holds no render target. Until then DrawMap finds no
  // texture and draws the map directly.
  if (m_offscreen == nullptr) m_offscreen = std::make_unique<COffscreen>(static_cast<uint32_t>(m_size));
  COffscreen& offscreen = *m_offscreen;
  // A failed Begin leaves without End, which must be paired with a successful one.
  if (offscreen.view == nullptr || !offscreen.view->Begin(1, true, true)) return;
  offscreen.view->Clear(DspClearAll, sat::kOffscreenClear);
  CUIDisplay& display = *offscreen.display;
  display.Clear();
  // A world quad, its corners projected without the inset, turned with the
  // map about the middle of the square.
  const auto quad = [&](CDspTexture* texture, const CMatVector2& a, const CMatVector2& b, const CUIRect& source,
                        CUIColor colour) {
    const CMatVector2 corners[4] = {{a.x, a.y}, {b.x, a.y}, {a.x, b.y}, {b.x, b.y}};
    const int16_t texels[4][2] = {{source.left, source.top},
                                  {source.right, source.top},
                                  {source.left, source.bottom},
                                  {source.right, source.bottom}};
    CUITextureVertex vertices[4];
    for (int32_t i = 0; i < 4; ++i) {
      // The inset is left out because the texture holds the whole square; DrawMap takes the inset
      // into account when it cuts out the window's part.
      const CUIPoint p = Project(corners[i], false, true);
      vertices[i] = {p.x, p.y, colour, texels[i][0], texels[i][1]};
    }
    display.AddImageQuad(texture, vertices, 1, 0, CUIPoint{});
  };
  // The picture is drawn in its own colours here. DrawMap tints it later, and a tint in both
  // places would be applied twice.
  const CUIColor own(sat::kOwnColours);
  if (m_levelPicture != nullptr) {
    const CDspTextureInfo& info = m_levelPicture->GetInfo();
    quad(m_levelPicture.get(),
         CMatVector2(m_boundsCentre.x - m_boundsSize.x / 2.0f, m_boundsCentre.y - m_boundsSize.y / 2.0f),
         CMatVector2(m_boundsCentre.x + m_boundsSize.x / 2.0f, m_boundsCentre.y + m_boundsSize.y / 2.0f),
         CUIRect(0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)), own);
  } else {
    // The tiles are laid out in world units, so two neighbours pass the same corner to Project and
    // get the same pixel, which leaves no seam at any angle.
    const float tileWidth = m_mapSize.x / 4.0f, tileHeight = m_mapSize.y / 4.0f;
    for (int32_t column = 0; column < 4; ++column) {
      for (int32_t row = 0; row < 4; ++row) {
        CDspTexture* tile = GetTile(column, row);
        if (tile == nullptr) continue;
        const CMatVector2 a(static_cast<float>(column) * tileWidth, static_cast<float>(row) * tileHeight);
        quad(tile, a, CMatVector2(a.x + tileWidth, a.y + tileHeight),
             CUIRect(0, 0, static_cast<int32_t>(tile->GetInfo().width), static_cast<int32_t>(tile->GetInfo().height)),
             own);
      }
    }
  }
  if ((m_options & kDarkenOutside) != 0) {
    const CUIColor black = CUIColor::FromArgb(sat::kDarkeningAlpha, 0, 0, 0);
    const float l = m_boundsCentre.x - m_boundsSize.x / 2.0f, t = m_boundsCentre.y - m_boundsSize.y / 2.0f;
    const float r = m_boundsCentre.x + m_boundsSize.x / 2.0f, b = m_boundsCentre.y + m_boundsSize.y / 2.0f;
    // The bands reach 1000 world units beyond the bounds and, unlike the pixel bands of
    // DrawDarkening, turn with the map. They come after the picture so that they lie over it.
    const float d = sat::kDarkeningDepth;
    quad(nullptr, {l - d, t - d}, {r + d, t}, CUIRect(0, 0, 1, 1), black);
    quad(nullptr, {l - d, b}, {r + d, b + d}, CUIRect(0, 0, 1, 1), black);
    quad(nullptr, {l - d, t}, {l, b}, CUIRect(0, 0, 1, 1), black);
    quad(nullptr, {r, t}, {r + d, b}, CUIRect(0, 0, 1, 1), black);
  }
  // The collected quads have to be rendered before End, while the view is still the target.
  display.Render(m_size, m_size);
  offscreen.view->End(nullptr, true);
}

}  // namespace Client::Interface
