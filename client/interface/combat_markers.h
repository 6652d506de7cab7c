#pragma once
// Arrows along the edges of the tactical view, one for each character near
// the camera's focus but off the screen, coloured by its side and carrying
// an icon when the character has something to offer or something has just
// happened to it. Clicking one moves the camera to its character.

#include <array>
#include <cstdint>

#include "code_shared/math/vector3.h"
#include "code_shared/ui/element.h"

namespace Logic::KS {
class CCombat;
class CPlayerSquad;
class CWorld;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CCombatHUDPresentation;
class CCombatHUDRecord;
class CDesktop;

class CCombatMarkerItemWindow : public CUIWindowButtonElement {
 public:
  static constexpr const char* kStyle = "CombatMarker";
  static constexpr int32_t kMessage = 125;
  static constexpr int32_t kSize = 32;
  static constexpr float kPermanent = 100.0f;
  static constexpr float kEventSeconds = 12.0f;
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kHighlight = 1.35f;

  CCombatMarkerItemWindow(CDesktop* desktop, int32_t index);

  void Draw(CUIDisplay& display) override;

  // The record's character (its world character) as the marker shows it;
  // icon -1 lets the character's latest event choose one.
  void SetMarker(const CCombatHUDRecord& record, const Logic::KS::CWorldCharacter& character, bool selected,
                 int32_t icon);
  void SetAngle(float angle) { m_angle = angle; }

  float GetAngle() const { return m_angle; }
  // The character it points at and whether that one is selected.
  int32_t GetCharacterId() const { return m_characterId; }
  bool IsSelected() const { return m_selected; }
  const CMatVector3& GetWorldPosition() const { return m_position; }
  int32_t GetIcon() const { return m_icon; }
  float GetIconTime() const { return m_iconTime; }
  const CUIColorGradient& GetGradient() const { return m_gradient; }

 private:
  CDesktop* m_desktop;
  float m_angle = 0.0f;
  int32_t m_characterId = -1;
  bool m_selected = false;
  CMatVector3 m_position;
  int32_t m_icon = -1;
  float m_iconTime = -1.0f;
  CUIColorGradient m_gradient;
};

// What the markers are placed from; any part may be null.
struct CCombatMarkerSources {
  CCombatHUDPresentation* presentation = nullptr;
  Logic::KS::CCombat* combat = nullptr;
  Logic::KS::CWorld* world = nullptr;
  const Logic::KS::CPlayerSquad* squad = nullptr;
  CMatVector3 focus;
};

class CCombatMarkerWindow : public CUIWindow {
 public:
  static constexpr int32_t kMarkers = 70;
  static constexpr uint8_t kLayer = 50;
  static constexpr int32_t kInset = 16;
  static constexpr int32_t kVisibleMargin = 24;
  static constexpr float kRange = 1500.0f;

  CCombatMarkerWindow(CDesktop* desktop, const CUIRect& rect);

  void Update(const CCombatMarkerSources& sources);
  // Null for an index above 69.
  CCombatMarkerItemWindow* GetMarker(int32_t index) const;
  int32_t CountShown() const;

  // The marker icon of a character that has something to offer, -1 for a
  // character of a category that always shows none; false when such a
  // character offers nothing and gets no marker.
  static bool ChooseIcon(const Logic::KS::CWorldCharacter& character, const Logic::KS::CWorld* world, int32_t& icon);

 private:
  CDesktop* m_desktop;
  std::array<CCombatMarkerItemWindow*, kMarkers> m_markers{};
};

}  // namespace Client::Interface
