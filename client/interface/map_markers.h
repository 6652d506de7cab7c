#pragma once
// The clickable marks of the campaign map: one marker per discovered
// location, per squad of the player and per enemy or neutral squad in
// sight, and a dashed route with a flag for every squad of the player on
// the move. The object layer keeps pools of both, refills them from the
// world every frame and places them on the satellite view. A marker's click
// sends 2217 with its index (its right click, the alternate activation, the
// same with first argument 1); a route's flag sends 2226 with the squad's
// number, which drops the route's last leg.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "code_shared/math/vector2.h"
#include "code_shared/ui/element.h"
#include "rules/campaign/world_object_squad.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CWorld;
class CWorldObjectLocation;
class CWorldObjectSquad;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;
class CStrategicMapSatellite;

class CStrategicMapObjectWindow : public CUIWindowButtonElement {
 public:
  static constexpr int32_t kMessage = 2217;
  static constexpr const char* kStyle = "MapObject";
  enum : int32_t { kFree = 0, kSquad = 1, kLocation = 2 };
  static constexpr int32_t kNoObject = 5;
  static constexpr int32_t kNoVariant = 30;
  static constexpr int32_t kNoBadge = -1;

  CStrategicMapObjectWindow(CDesktop* desktop, const CUIRect& rect, int32_t index, uint8_t depth);

  void Draw(CUIDisplay& display) override;

  void FromLocation(const Logic::KS::CWorldObjectLocation& location);
  void FromSquad(const Logic::KS::CWorldObjectSquad& squad);
  void Reset();

  int32_t GetUse() const { return m_use; }
  bool IsHostile() const { return m_hostile != 0; }
  int32_t GetObjectType() const { return m_objectType; }
  int32_t GetObjectNumber() const { return m_objectNumber; }
  int32_t GetBadge(int32_t i) const { return m_badges[i & 1]; }
  int32_t GetBackground() const { return m_background; }
  int32_t GetOverlay() const { return m_overlay; }
  const CMatVector2& GetWorldPosition() const { return m_world; }
  const std::u16string& GetLabel() const { return m_label; }
  bool IsSmall() const { return m_small; }
  bool IsSelected() const { return HasFlag(UIW_CHECKED); }
  void SetSelected(bool on) { SetFlag(UIW_CHECKED, on); }

 private:
  void DrawCentred(CUIDisplay& display, int32_t imageId, int32_t dx, int32_t dy, int32_t shrink,
                   const CUIColorGradient& colour, uint8_t layer);

  CDesktop* m_desktop;
  uint8_t m_depth;
  int32_t m_use = kFree;
  uint8_t m_hostile = 0;
  int32_t m_objectType = 4;
  int32_t m_objectNumber = 0;
  int32_t m_badges[2] = {kNoBadge, kNoBadge};
  int32_t m_background = kNoVariant;
  int32_t m_icon = -1;          // template image id
  int32_t m_selectedIcon = -1;  // template image id
  CDspTexture* m_squadIcon[2] = {nullptr, nullptr};
  CUIRect m_squadIconSource[2];
  int32_t m_overlay = kNoVariant;
  CMatVector2 m_world;
  std::u16string m_label;
  bool m_small = false;
  CUIColorGradient m_colour;
};

class CStrategicMapPathPreview : public CUIWindowButtonElement {
 public:
  static constexpr int32_t kMessage = 2226;
  static constexpr int32_t kToolTipText = 56;
  static constexpr int32_t kDashImage = 425;
  static constexpr int32_t kFlagImage = 426;
  static constexpr int32_t kDangerDashImage = 427;
  static constexpr int32_t kDangerFlagImage = 428;
  static constexpr int32_t kHoverImage = 81;

  struct CDash {
    int16_t x = 0;
    int16_t y = 0;
    uint8_t dangerous = 0;
  };

  CStrategicMapPathPreview(CDesktop* desktop, const CUIRect& rect, int32_t message, uint8_t depth);

  void Draw(CUIDisplay& display) override;

  void Reset();
  // The squad's route from its last point back to the squad.
  void SetFromSquad(const Logic::KS::CWorldObjectSquad& squad);
  // A planned route, in order, drawn half transparent.
  void SetRoute(const Logic::KS::CWorldObjectSquad::CSegment& route);
  void UpdateGeometry(CStrategicMapSatellite& satellite);

  bool InUse() const { return !m_points.empty(); }
  bool IsSelected() const { return HasFlag(UIW_CHECKED); }
  void SetSelected(bool on) { SetFlag(UIW_CHECKED, on); }
  const std::vector<CMatVector2>& GetPoints() const { return m_points; }
  const std::vector<CDash>& GetDashes() const { return m_dashes; }
  const CUIColorGradient& GetColour() const { return m_colour; }

 private:
  CDesktop* m_desktop;
  uint8_t m_depth;
  CUIColorGradient m_colour;
  std::vector<CMatVector2> m_points;
  std::vector<CDash> m_dashes;
};

class CStrategicMapObjectLayer {
 public:
  static constexpr uint8_t kChildDepth = 7;
  static constexpr float kFadeSeconds = 150.0f;

  // Markers and previews become children of `parent`; each is placed by
  // Layout before it takes any input.
  CStrategicMapObjectLayer(CDesktop* desktop, CUIWindow* parent, uint8_t depth);

  CStrategicMapObjectWindow& GetFreeMarker();
  CStrategicMapPathPreview& GetFreePreview();
  void Rebuild(Game::KS::CSystem* game);
  void Layout(CStrategicMapSatellite& satellite);
  CStrategicMapObjectWindow* SelectIndex(int32_t index);
  int32_t FindPlayerSquad(int32_t number) const;
  CStrategicMapObjectWindow* GetMarker(int32_t index) const;

  const std::vector<CStrategicMapObjectWindow*>& GetMarkers() const { return m_markers; }
  const std::list<CStrategicMapPathPreview*>& GetPreviews() const { return m_previews; }
  uint8_t GetChildDepth() const { return m_childDepth; }

 private:
  CDesktop* m_desktop;
  uint8_t m_childDepth;
  CUIWindow* m_parent;
  std::vector<CStrategicMapObjectWindow*> m_markers;
  std::list<CStrategicMapPathPreview*> m_previews;
};

// A template image by id, or null.
const CUITemplatesVisitor::ResolvedImage* MapImage(const CDesktop* desktop, int32_t id);

// When a location last changed as the player sees it: its discovery or its
// latest change of hands or fight, whichever came last (campaign seconds).
uint32_t LocationChangeTime(const Logic::KS::CWorldObjectLocation& location);

}  // namespace Client::Interface
