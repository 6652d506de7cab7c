/*
 * Keeps the logic of the details panel, CItemInfo, apart from the window that carries it,
 * CPlayerItemInfo, which adds the template and the position. Elements are found by name and then
 * addressed by index, so the enumerations and the name tables have to agree. Update must be called
 * repeatedly, because Show and Hide by themselves do not move a running fade. CItemCountWindow is
 * independent of the panel: Open hands it a stack and its place, and the getters return the
 * choice.
 */
#pragma once
// The item details panel under the item screens (picture, name, weight and
// the values of the item's kind, fading in and out with the pointer), and
// the small window in which the player chooses how many of a stack to split
// off.

#include <cstdint>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "code_shared/ui/element.h"
#include "rules/campaign/item_slot.h"

namespace Logic::KS {
class CCatalogue;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;
class CPlayerInventorySlot;

class CItemInfo {
 public:
  // The order is part of the contract: a value is followed by its title, and each position matches
  // the same position in kNames.
  enum : uint32_t {
    kBackground,
    kFrameLeft,
    kFrameRight,
    kPictureBackground,
    kPicture,
    kFrame,
    kName,
    kDesc,
    kRange,
    kRangeTitle,
    kRangeAlt,
    kRangeTitleAlt,
    kWeight,
    kWeightTitle,
    kQuality,
    kQualityTitle,
    kAmmo,
    kAmmoTitle,
    kMagazine,
    kMagazineTitle,
    kBurst,
    kBurstTitle,
    kDamage,
    kDamageTitle,
    kAccuracy,
    kAccuracyTitle,
    kFireRate,
    kFireRateTitle,
    kCount
  };
  // A missing name would compile and leave a null pointer at the end, so an enumerator and its
  // name have to be added together.
  static constexpr const char* kNames[kCount] = {
      "ID_Background", "ID_FrameLeft",      "ID_FrameRight", "ID_Picture_Background",
      "ID_Picture",    "ID_Frame",          "ID_Name",       "ID_Desc",
      "ID_Range",      "ID_Range_Title",    "ID_RangeAlt",   "ID_Range_TitleAlt",
      "ID_Weight",     "ID_Weight_Title",   "ID_Quality",    "ID_Quality_Title",
      "ID_Ammo",       "ID_Ammo_Title",     "ID_Magazine",   "ID_Magazine_Title",
      "ID_Burst",      "ID_Burst_Title",    "ID_Damage",     "ID_Damage_Title",
      "ID_Accuracy",   "ID_Accuracy_Title", "ID_FireRate",   "ID_FireRate_Title"};
  // The part above 1 works as a delay: after Hide a full fade falls from 3 to 1 in two time units
  // before a panel with maximum alpha 1 starts to pale.
  static constexpr float kFadeLimit = 3.0f;
  static constexpr float kFadeInRate = 4.0f;

  explicit CItemInfo(CDesktop* desktop) : m_infoDesktop(desktop), m_info(kCount, kNames) {}

  bool BindElement(const std::string& name, CUIWindow* window) { return m_info.BindWindow(name, window); }
  void Show(const Logic::KS::CItemSlot& slot, const Logic::KS::CCatalogue& catalogue, bool now);
  void Hide(bool now);
  void Update(float timeStep, float maximumAlpha);

  bool IsHidden() const { return m_hidden; }
  float GetFade() const { return m_fade; }
  CElementList& GetInfoElements() { return m_info; }

 private:
  void SetPairVisible(uint32_t index, bool visible);
  void SetTitle(uint32_t index, int32_t text);

  // Show and SetTitle read texts through this pointer without a test, so it must be set before an
  // item is shown.
  CDesktop* m_infoDesktop;
  CElementList m_info;
  bool m_hidden = true;
  float m_fade = 0.0f;
};

// The details panel as a window of 536 x 188 pixels below an item screen.
class CPlayerItemInfo : public CUIWindow, public CUITemplatesVisitor, public CItemInfo {
 public:
  static constexpr int32_t kTemplate = 152;
  static constexpr int32_t kWidth = 536;
  static constexpr int32_t kHeight = 188;

  CPlayerItemInfo(CDesktop* desktop, uint8_t layer);
  void Place(const CUIPoint& topLeft);
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;

 private:
  CDesktop* m_desktop;
  uint8_t m_layer;
};

// Holds only the choice: nothing here takes items from the stack. Area and index are kept so that
// the owner still knows where the stack lies when the player confirms.
class CItemCountWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 166;
  enum : uint32_t { kCountText, kInv, kTitle, kDec, kInc, kNone, kAll, kOK };
  static constexpr const char* kNames[8] = {"SPLIT_Count", "SPLIT_Inv",  "SPLIT_Title", "SPLIT_Dec",
                                            "SPLIT_Inc",   "SPLIT_None", "SPLIT_All",   "SPLIT_OK"};
  enum : int32_t {
    kPlusOne = 428,
    kMinusOne = 429,
    kPlusTen = 430,
    kMinusTen = 431,
    kConfirm = 432,
    kCancel = 433,
    kZero = 434,
    kMaximum = 435
  };

  CItemCountWindow(CDesktop* desktop, const CUIRect& rect, uint8_t layer);

  void Open(const Logic::KS::CItemSlot& slot, int32_t area, int32_t index);
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  int32_t GetCount() const { return m_count; }
  int32_t GetMaximum() const { return m_maximum; }
  int32_t GetArea() const { return m_area; }
  int32_t GetIndex() const { return m_index; }
  CElementList& GetElements() { return m_elements; }

 private:
  void ShowCount();

  CDesktop* m_desktop;
  // Stays null when the template has no "SPLIT_Inv" element; Open then skips the picture, and the
  // count still works.
  CPlayerInventorySlot* m_slot = nullptr;
  int32_t m_count = 0;
  int32_t m_maximum = 0;
  // Area 12 and index -1 name no place, which is the state before the first Open.
  int32_t m_area = 12;
  int32_t m_index = -1;
};

}  // namespace Client::Interface
