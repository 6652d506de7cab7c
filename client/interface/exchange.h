#pragma once
// The exchange screen: two characters of the player side by side, each with
// a working copy of the inventory; items move between them by dragging or by
// right-clicking a bag slot, and both inventories are written back when the
// screen closes.

#include <cstdint>
#include <memory>
#include <string>

#include "client/interface/element_list.h"
#include "client/interface/overlay_window.h"
#include "code_shared/ui/element.h"

namespace Logic::KS {
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CPlayerInventoryPanel;
class CPlayerItemInfo;

class CPlayerExchange : public COverlayWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 153;
  static constexpr uint8_t kLayer = 60;
  static constexpr uint8_t kInfoLayer = 61;
  enum : uint32_t { kBackgroundFrame, kTitle, kCloseButton };
  static constexpr const char* kNames[3] = {"LOOT_BackgroundFrame", "LOOT_Title", "LOOT_CloseButton"};
  static constexpr const char* kBagSlotName = "LOOT_PlayerInv";
  static constexpr const char* kOtherBagSlotName = "LOOT_PlayerInv_Other";

  CPlayerExchange(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CPlayerExchange() override;

  void SetCharacters(Logic::KS::CWorldCharacter& first, Logic::KS::CWorldCharacter& second);

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void PreRender(float timeStep) override;
  void OnClose() override;
  void RegisterElement(const std::string& name, CUIWindowElement* element) override;
  CUIWindowButtonElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIElementStyle* style,
                                            int32_t message) override;

  CPlayerInventoryPanel& GetPanel(int32_t side) const { return *m_panels[side == 1 ? 1 : 0]; }
  CPlayerItemInfo* GetItemInfo() const { return m_info; }

 private:
  CElementList m_elements;
  CPlayerItemInfo* m_info;
  std::unique_ptr<CPlayerInventoryPanel> m_panels[2];
};

}  // namespace Client::Interface
