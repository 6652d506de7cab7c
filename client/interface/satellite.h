#pragma once
// The map widget of the game: the campaign's world map drawn from a 4 x 4
// grid of picture tiles, panned and zoomed with mouse and keyboard, with the
// layers drawn over it. The strategic map uses it full screen with markers,
// route previews and travel orders; the combat HUD's mini-map uses a small,
// square instance that rotates with the camera through an offscreen target.
// Option bits decide which of these an instance does. World coordinates are
// world-map units, x to the right and y downwards.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/interface/monitor_frame.h"
#include "code_shared/math/vector2.h"
#include "code_shared/ui/window.h"
#include "rules/campaign/world_object_squad.h"

class CDspTexture;
class CDspView;
class CUIWindowButtonElement;
class CUIWindowTextView;

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CWorld;
class CWorldObject;
class CWorldObjectPlayerSquad;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;
class CStrategicMapObjectLayer;
class CStrategicMapPathPreview;

// Whether either key of the pair is held down.
inline bool EitherHeld(const CUIControls& input, const int32_t (&keys)[2]) {
  return input.KeyState(keys[0]) > 0 || input.KeyState(keys[1]) > 0;
}

class CStrategicMapSatellite : public CUIWindow {
 public:
  enum : uint32_t {
    kCampaign = 0x1,          // location areas; markers, route preview and orders
    kLevelMode = 0x8,         // follows the tactical camera; no crosshair, no orders
    kNoBars = 0x10,           // the monitor frame's bars hidden
    kDarkenOutside = 0x20,    // everything outside the bounds darkened
    kLevelCharacters = 0x40,  // the level's characters and vehicles
    kFights = 0x80,           // fights; markers and orders as with kCampaign
    kVeil = 0x100,            // a dark veil over the tiles
    kNight = 0x200,           // night tint of the offscreen map
    kLevelContent = 0x400,    // marked points, tracked items, tutorial targets
    kRotating = 0x800,        // square, rotating, through the offscreen target
  };
  static constexpr uint8_t kDepth = 8;
  static constexpr int32_t kStartLevelMessage = 2228;
  static constexpr int32_t kRouteMessage = 2226;
  static constexpr float kMapSize = 2880.0f;
  static constexpr float kMinZoom = 1.5f;
  static constexpr float kMaxZoom = 5.0f;
  static constexpr int32_t kTerrainText = 440;
  static constexpr int32_t kTravelText = 95;
  static constexpr int32_t kAppendText = 96;
  // Cursor shapes of the map.
  static constexpr int32_t kZoomCursor = 24;
  static constexpr int32_t kMapCursor = 25;
  static constexpr int32_t kPanCursor = 26;

  struct CIcon {
    CDspTexture* texture = nullptr;
    CUIRect source;
  };

  CStrategicMapSatellite(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint32_t options);
  ~CStrategicMapSatellite() override;
  CStrategicMapSatellite(const CStrategicMapSatellite&) = delete;
  CStrategicMapSatellite& operator=(const CStrategicMapSatellite&) = delete;

  void Draw(CUIDisplay& display) override;
  bool OnMouse(CUIControls& input, float timeStep) override;

  // Requests move only the targets; the view follows them smoothly.
  void SetCentre(const CMatVector2& centre);
  void SetZoom(float zoom);
  void Scroll(const CMatVector2& delta);
  void SetZoomLimits(float minimum, float maximum);
  // A rectangle of the screen that something above the view covers (none by
  // default): a marker that would reach into it is not shown.
  void SetCoveredArea(const CUIRect& area) { m_coveredArea = area; }
  float GetMinZoom() const { return m_minZoom; }
  // Turned out all the way, the view looks at the middle of the map (off
  // by default): at that zoom the whole map fits the window, and any other
  // centre would push part of it off the screen.
  void SetCentredWhenWidest(bool on);
  const std::optional<CUIRect>& GetCoveredArea() const { return m_coveredArea; }
  void SetMapBounds(const CMatVector2& centre, const CMatVector2& boundsSize, const CMatVector2& mapSize);
  void SetOption(uint32_t bits, bool on);
  void SetLevelPicture(const std::string& textureName);
  void ClearLevelPicture();
  // The level's own picture, shown in place of the tiles; null without one.
  const CDspTexture* GetLevelPicture() const { return m_levelPicture.get(); }

  Logic::KS::CWorldObject* GetSelection() const { return m_selection; }
  void ClearSelection();
  void SelectMarker(int32_t index);
  void SelectPlayerSquad(int32_t number);
  Logic::KS::CWorldObject* GetMarkerObject(int32_t index) const;

  // Window pixels from the window's top left corner.
  CUIPoint Project(const CMatVector2& world, bool withoutRotation, bool withoutInset) const;
  // Window pixel (u, v) to the world, at the current zoom and centre.
  CMatVector2 Unproject(float u, float v) const;
  // The offscreen map (kRotating only).
  void RenderToTexture();

  uint32_t GetOptions() const { return m_options; }
  float GetSize() const { return m_size; }
  float GetZoom() const { return m_zoom; }
  float GetTargetZoom() const { return m_targetZoom; }
  const CMatVector2& GetCentre() const { return m_centre; }
  const CMatVector2& GetTargetCentre() const { return m_targetCentre; }
  const CMatVector2& GetMapSize() const { return m_mapSize; }
  const CMatVector2& GetPointerWorld() const { return m_pointerWorld; }
  float GetTime() const { return m_time; }
  float GetRotation() const { return m_rotation; }
  bool GetRouteMode() const { return m_routeMode; }
  bool GetAppend() const { return m_append; }
  bool IsPanning() const { return m_panning; }
  bool IsZoomDragArmed() const { return m_zoomDragArmed; }
  bool IsHovered() const { return m_hovered; }
  // The route a right click would order now and its travel hours (-1 while
  // no route is planned); the terrain area under the pointer.
  const Logic::KS::CWorldObjectSquad::CSegment& GetPlannedRoute() const { return m_planned; }
  int32_t GetPlannedHours() const { return m_plannedHours; }
  int32_t GetPointerArea() const { return m_pointerArea; }
  CStrategicMapObjectLayer& GetObjectLayer() const { return *m_objects; }
  CStrategicMapPathPreview* GetRoutePreview() const { return m_routePreview; }
  CUIWindowTextView* GetNameView() const { return m_nameView; }
  CUIWindowButtonElement* GetStartButton() const { return m_startButton; }
  CDesktop* GetDesktop() const { return m_desktop; }
  Logic::KS::CWorld* GetWorld() const;
  const CIcon& GetIconA(int32_t i) const { return m_iconsA[static_cast<size_t>(i)]; }
  const CIcon& GetIconB(int32_t i) const { return m_iconsB[static_cast<size_t>(i)]; }
  CDspTexture* GetTile(int32_t column, int32_t row) const;

  // The travel area of the world mesh under a map point (0 where none is
  // found, or without a world); the map's tooltip and the squad window
  // name the ground by it.
  static int32_t TerrainAreaAt(const Logic::KS::CWorld* world, const CMatVector2& point);
  CDspTexture* GetOffscreenTexture() const;
  // The level's characters the last frame drew: character id and window pixel.
  struct CDrawnCharacter {
    int32_t id;
    CUIPoint point;
  };
  const std::vector<CDrawnCharacter>& GetDrawnCharacters() const { return m_drawnCharacters; }
  // The tutorial targets the last frame drew, as window pixels.
  const std::vector<CUIPoint>& GetDrawnTargets() const { return m_drawnTargets; }
  // Whether a level character's mark blinks fast (else slowly): the
  // selected character's, and a hostile's once it is no longer unalerted
  // (alert state 1).
  static bool BlinksFast(int32_t relation, bool selected, int32_t alertState);

 private:
  struct COffscreen;

  CMatVector2 ClampedCentre(const CMatVector2& centre) const;
  void UpdateOffset();
  float InsetX() const;
  float InsetY() const;
  void HandlePointer(CUIControls& input);
  void PlanAndOrder(CUIControls& input, bool overChild);
  void UpdateLevelMode();

  // Base layers and smoothing (satellite.cpp), content layers (satellite_layers.cpp).
  void DrawMap(CUIDisplay& display);
  // The fog of war's target over the map's square (left, top, side in
  // pixels), where the squads and the player's locations do not see.
  void DrawFogOfWar(CUIDisplay& display, float x0, float y0, float span);
  void DrawGrid(CUIDisplay& display);
  void DrawCrosshair(CUIDisplay& display);
  void DrawDarkening(CUIDisplay& display);
  void DrawLocationAreas(CUIDisplay& display);
  void DrawLevelContent(CUIDisplay& display);
  void DrawCharacters(CUIDisplay& display);
  void DrawFights(CUIDisplay& display);
  // False when the icon is missing or would cross the window's edge.
  // An angle turns the icon about its middle.
  bool DrawIcon(CUIDisplay& display, const CIcon& icon, const CMatVector2& world, const CUIColorGradient& colour,
                int32_t dropPixels, std::optional<float> angle = std::nullopt);
  void Smooth();
  // Trades the zoom and the centre for those the last frame drew with.
  void SwapDrawnView();

  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
  uint32_t m_options;
  float m_size;
  std::unique_ptr<CStrategicMapObjectLayer> m_objects;
  CStrategicMapPathPreview* m_routePreview = nullptr;
  CMonitorFrame m_monitor;
  std::array<std::unique_ptr<CDspTexture>, 16> m_tiles;
  std::unique_ptr<CDspTexture> m_levelPicture;
  std::unique_ptr<COffscreen> m_offscreen;
  CUIWindowTextView* m_nameView = nullptr;
  CUIWindowButtonElement* m_startButton = nullptr;

  bool m_zoomDragArmed = false;
  bool m_panning = false;
  bool m_routeMode = false;
  bool m_append = false;
  bool m_hovered = false;
  bool m_frozen = false;
  int32_t m_shape = kMapCursor;
  CMatVector2 m_pressPoint;
  float m_rotation = 0.0f;
  CMatVector2 m_offset;
  CMatVector2 m_targetCentre;
  CMatVector2 m_centre;
  CMatVector2 m_pointerWorld;
  CMatVector2 m_boundsCentre{0.0f, 0.0f};
  CMatVector2 m_mapSize{kMapSize, kMapSize};
  CMatVector2 m_boundsSize{kMapSize, kMapSize};
  float m_zoom = 1.0f;
  // The zoom and the centre the last frame drew with, before its smoothing
  // step: the frame's picture drawn once more is drawn with them.
  float m_drawnZoom = 1.0f;
  CMatVector2 m_drawnCentre;
  float m_targetZoom = 1.0f;
  std::optional<CUIRect> m_coveredArea;
  bool m_centredWhenWidest = false;
  float m_minZoom = kMinZoom;
  float m_maxZoom = kMaxZoom;
  float m_time = 0.0f;
  Logic::KS::CWorldObject* m_selection = nullptr;
  float m_frameStep = 0.0f;
  std::array<CIcon, 20> m_iconsA;
  std::vector<CDrawnCharacter> m_drawnCharacters;
  std::vector<CUIPoint> m_drawnTargets;
  std::array<CIcon, 5> m_iconsB;

  Logic::KS::CWorldObjectSquad::CSegment m_planned;
  int32_t m_plannedHours = -1;
  int32_t m_pointerArea = 0;
  // The last planning's inputs: the same ones give the same route.
  struct CPlanKey {
    const Logic::KS::CWorldObjectPlayerSquad* squad = nullptr;
    CMatVector2 from;
    CMatVector2 target;
    bool mode = false;
    bool append = false;
    bool planned = false;
  } m_planKey;
};

}  // namespace Client::Interface
