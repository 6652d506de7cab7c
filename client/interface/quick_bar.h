#pragma once
// One squad member's strip in the combat HUD: the live portrait (flashing
// when the character is hurt, marked when dead), name and squad slot, the
// health and energy bars with the status icons, the visibility and
// loudness bars, and the three quick slots (weapon, hand item, loaded
// ammunition) that double as the toggle of the hand modes.

#include <array>
#include <cstdint>
#include <string>

#include "client/interface/element_list.h"
#include "client/interface/widgets.h"
#include "code_shared/ui/element.h"

class CUIWindowImageView;

namespace Logic::KS {
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;
class CLivePortrait;
class CPlayerInventorySlot;

class CPlayerQuickbar : public CUIWindow, public CUITemplatesVisitor, public CPlayerBasicInfo {
 public:
  static constexpr int32_t kTemplate = 12;
  enum : uint32_t { kVisibility = 0, kLoudness = 1, kName = 2, kSlot = 3 };
  static constexpr const char* kNames[4] = {"PQUICK_Visibility", "PQUICK_Loudness", "PQUICK_Name", "PQUICK_Slot"};
  static constexpr const char* kPortraitName = "PQUICK_Portrait";
  static constexpr const char* kToggleName = "PQUICK_Toggle";
  static constexpr int32_t kSlots = 3;
  static constexpr const char* kSlotNames[kSlots] = {"PQUICK_Slot1", "PQUICK_Slot2", "PQUICK_Ammo"};
  static constexpr int32_t kSlotBodySlots[kSlots] = {0, 1, 8};
  // Help texts of the slots' tooltips and the messages whose keys they name.
  static constexpr int32_t kWeaponTip = 16;
  static constexpr int32_t kKnifeTip = 17;
  static constexpr int32_t kHandItemTip = 14;
  static constexpr int32_t kAmmunitionTip = 15;
  static constexpr int32_t kSlotKeyMessages[kSlots] = {132, 131, 127};
  static constexpr int32_t kPortraitTip = 9;
  static constexpr int32_t kBarRange = 100;
  static constexpr int32_t kBusyImage = 460;
  static constexpr int32_t kIconImage = 73;
  static constexpr int32_t kIconGradient = 16;
  static constexpr uint8_t kIconLayer = 15;
  static constexpr const char* kIconStyle = "Small";

  CPlayerQuickbar(CDesktop* desktop, const CUIRect& rect, int32_t index, CLivePortrait* portrait, uint8_t layer,
                  bool reduced);

  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  // Once per frame: visibility and loudness 0 to 1; the highlights mark a
  // reload (ammunition) or a jam (weapon) under way.
  void Update(const Logic::KS::CWorldCharacter& character, float visibility, float loudness, bool ammunitionHighlight,
              bool weaponHighlight);
  // Checks slot n when asked and unchecks the other two; whether slot n is
  // checked now.
  bool SelectToggle(int32_t n, bool check);
  void ClearToggles();
  void SetIconVisible(bool visible);

  int32_t GetIndex() const { return m_index; }
  int32_t GetCharacterId() const { return m_characterId; }
  void SetCharacterId(int32_t id) { m_characterId = id; }
  bool IsReduced() const { return m_reduced; }
  CPortraitImageButton* GetPortraitButton() const { return m_portraitButton; }
  CUIWindowButtonElement* GetToggle() const { return m_toggle; }
  CPlayerInventorySlot* GetSlot(int32_t n) const { return n >= 0 && n < kSlots ? m_slots[n] : nullptr; }
  CBarButton* GetVisibilityBar() const { return m_visibilityBar; }
  CBarButton* GetLoudnessBar() const { return m_loudnessBar; }
  CUIWindowImageView* GetIcon() const { return m_icon; }
  CElementList& GetElements() { return m_elements; }

 private:
  int32_t m_index;
  CLivePortrait* m_portrait;
  bool m_reduced;
  int32_t m_lastHealth = -1;
  std::string m_lastName;
  int32_t m_characterId = -1;
  CElementList m_elements;
  CBarButton* m_loudnessBar = nullptr;
  CBarButton* m_visibilityBar = nullptr;
  CUIWindowImageView* m_icon = nullptr;
  CUIWindowButtonElement* m_toggle = nullptr;
  CPortraitImageButton* m_portraitButton = nullptr;
  std::array<CPlayerInventorySlot*, kSlots> m_slots{};
  CCountingNumber m_visibility;
  CCountingNumber m_loudness;
};

}  // namespace Client::Interface
