#pragma once
// The strategic map's panels of the player's squads: the list along the
// left edge with a row per squad that has members (a click selects that
// squad on the map), and the window of the selected squad in the lower
// right corner with its terrain, speed, camouflage and nearest place and a
// row per member with portrait and health and energy bars, from which the
// player splits members off, stops the squad or opens a member's screen.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/interface/element_list_visitor.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CWorldObjectPlayer;
class CWorldObjectPlayerSquad;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;
class CLivePortrait;

class CStrategicMapSquadListItemWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 164;
  static constexpr uint8_t kDepth = 32;
  enum : uint32_t { kName = 0, kSelectButton = 1, kCount = 2, kLocation = 3, kOrderIcon = 4, kLetter = 5 };
  static constexpr const char* kNames[6] = {"MSQLITEM_Name",     "MSQLITEM_SelectButton", "MSQLITEM_Count",
                                            "MSQLITEM_Location", "MSQLITEM_OrderIcon",    "MSQLITEM_Letter"};

  CStrategicMapSquadListItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t index);

  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;
  void SetSquad(const Logic::KS::CWorldObjectPlayerSquad& squad, bool selected);

  int32_t GetIndex() const { return m_index; }
  bool IsSelected() const { return m_selected; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  int32_t m_index;
  bool m_selected = false;
};

class CStrategicMapSquadListWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 163;
  static constexpr uint8_t kDepth = 30;
  static constexpr int32_t kRowHeight = 44;
  static constexpr int32_t kRowMessage = 2227;
  static constexpr int32_t kSelectMessage = 2218;
  static constexpr const char* kNames[2] = {"MSQLST_Background", "MSQLST_BackgroundFrame"};

  CStrategicMapSquadListWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);

  bool OnMouse(CUIControls& input, float timeStep) override;
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;

  void SetSelectedSquad(const Logic::KS::CWorldObjectPlayerSquad* squad) { m_highlighted = squad; }
  const Logic::KS::CWorldObjectPlayerSquad* GetSelectedSquad() const { return m_highlighted; }
  const std::vector<CStrategicMapSquadListItemWindow*>& GetRows() const { return m_rows; }
  // The squads with members at the last refresh, in row order.
  const std::vector<const Logic::KS::CWorldObjectPlayerSquad*>& GetShownSquads() const { return m_shown; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  CUIRect m_home;
  std::vector<CStrategicMapSquadListItemWindow*> m_rows;
  std::vector<const Logic::KS::CWorldObjectPlayerSquad*> m_shown;
  const Logic::KS::CWorldObjectPlayerSquad* m_highlighted = nullptr;
};

class CStrategicMapSquadMemberItem : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 159;
  static constexpr uint8_t kDepth = 32;
  enum : uint32_t {
    kName = 0,
    kInventoryButton = 1,
    kSelectButton = 2,
    kPortrait = 3,
    kHealthBar = 4,
    kHealthBarBG = 5,
    kEnergyBar = 6,
    kEnergyBarBG = 7
  };
  static constexpr const char* kNames[8] = {"MSQM_Name",      "MSQM_InventoryButton", "MSQM_SelectButton",
                                            "MSQM_Portrait",  "MSQM_HealthBar",       "MSQM_HealthBarBG",
                                            "MSQM_EnergyBar", "MSQM_EnergyBarBG"};
  static constexpr int32_t kHealthColour = 26;
  static constexpr int32_t kEnergyColour = 27;
  static constexpr int32_t kPortraitSize = 68;

  CStrategicMapSquadMemberItem(CDesktop* desktop, const CUIRect& rect, int32_t index);
  ~CStrategicMapSquadMemberItem() override;

  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  void SetMember(const Logic::KS::CWorldObjectPlayer& member);
  void SetChecked(bool on);
  bool IsChecked() const { return m_checked; }
  void MarkDirty() { m_dirty = true; }
  bool IsDirty() const { return m_dirty; }
  // Renders the live portrait when asked to; a hidden row waits until it
  // shows a member again.
  void PreRender(float timeStep);

  int32_t GetIndex() const { return m_index; }
  const CLivePortrait& GetPortrait() const { return *m_portrait; }
  const std::string& GetShownName() const { return m_shownName; }
  int32_t GetFullWidth() const { return m_fullWidth; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  int32_t m_index;
  std::unique_ptr<CLivePortrait> m_portrait;
  std::string m_shownName;
  bool m_dirty = false;
  bool m_checked = false;
  int32_t m_fullWidth = 0;
  int32_t m_fullHeight = 0;
};

class CStrategicMapSquadWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 158;
  static constexpr uint8_t kDepth = 30;
  static constexpr int32_t kRows = 6;
  static constexpr int32_t kRowStep = 40;
  enum : uint32_t {
    kCount = 0,
    kName = 1,
    kCamouflage = 2,
    kCamouflageIcon = 3,
    kSymbol = 4,
    kSpeed = 5,
    kTerrain = 6,
    kOccupation = 7,
    kLocation = 8,
    kLeaveButton = 9,
    kStopButton = 10,
    kOrderIcon = 11,
    kBackgroundImage = 12,
    kBackgroundFrame = 13,
    kMercFrame = 14
  };
  static constexpr const char* kNames[15] = {
      "MSQ_Count",       "MSQ_Name",      "MSQ_Camoflage",       "MSQ_Camoflage_Icon",  "MSQ_Symbol",
      "MSQ_Speed",       "MSQ_Terrain",   "MSQ_Occupation",      "MSQ_Location",        "MSQ_Button_Leave",
      "MSQ_Button_Stop", "MSQ_OrderIcon", "MSQ_BackgroundImage", "MSQ_BackgroundFrame", "MSQ_MercFrame"};
  enum : int32_t { kStop = 2219, kFrame = 2221, kLeave = 2223, kToggleRow = 2224, kOpenMember = 2225 };

  CStrategicMapSquadWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);

  bool OnMouse(CUIControls& input, float timeStep) override;
  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;

  void SetSquad(Logic::KS::CWorldObjectPlayerSquad* squad);
  Logic::KS::CWorldObjectPlayerSquad* GetSquad() const { return m_squad; }
  void PreRender(float timeStep);

  CStrategicMapSquadMemberItem* GetRow(int32_t index) const {
    return index >= 0 && index < kRows ? m_rows[static_cast<size_t>(index)] : nullptr;
  }
  CElementList& GetElements() { return m_elements; }
  // The travel speed and camouflage shown at the last refresh.
  float GetShownSpeed() const { return m_speed; }
  int32_t GetShownCamouflage() const { return m_camouflage; }
  int32_t GetShownArea() const { return m_area; }

 private:
  void Refresh();

  CDesktop* m_desktop;
  CStrategicMapSquadMemberItem* m_rows[kRows] = {};
  Logic::KS::CWorldObjectPlayerSquad* m_squad = nullptr;
  // Shift as the last frame's input had it: the rows' buttons click in it.
  bool m_shiftHeld = false;
  std::array<std::pair<CDspTexture*, CUIRect>, 4> m_camouflageImages{};
  CUIRect m_baseRect;
  float m_speed = 0.0f;
  int32_t m_camouflage = 0;
  int32_t m_area = 0;
};

// The activity image of a squad (235, 233, 231, 235 for activities 1 to 4,
// the next id when shown selected), -1 for an activity without one.
int32_t SquadActivityImage(int32_t activity, bool selected);

}  // namespace Client::Interface
