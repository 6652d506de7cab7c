#pragma once
// The panel in the lower right corner of the strategic map that describes
// the location selected on the map: name, owner, loyalty, income and free
// militia places of the player's own, defenders by level, a picture, a
// description and two icons for its kind. Filled once when a location
// becomes the selection; its numbers refresh every frame.

#include <cstdint>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CWorldObjectLocation;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

class CStrategicMapLocationWindow : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 61;
  static constexpr uint8_t kDepth = 30;
  enum : uint32_t {
    kName = 0,
    kFaction = 1,
    kLoyalty = 2,
    kIncome = 3,
    kMilitia = 4,
    kDefenders = 5,
    kIcon = 10,
    kFunction = 11,
    kPicture = 12,
    kDescription = 13
  };
  static constexpr const char* kNames[14] = {"MLC_Name", "MLC_Faction",  "MLC_Loyalty", "MLC_Income", "MLC_Militia",
                                             "MLC_Def1", "MLC_Def2",     "MLC_Def3",    "MLC_Def4",   "MLC_Def5",
                                             "MLC_Icon", "MLC_Function", "MLC_Picture", "MLC_Desc"};
  static constexpr int32_t kNoPicture = 200;
  static constexpr int32_t kHostileOwnerText = 518;
  static constexpr int32_t kOtherOwnerText = 519;
  static constexpr int32_t kHostileOwnerColour = 19;
  static constexpr int32_t kOtherOwnerColour = 31;

  CStrategicMapLocationWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);

  bool OnMouse(CUIControls& input, float timeStep) override;
  void OnVisibilityChanged(bool visible) override;

  // Null leaves the window as it is.
  void SetLocation(const Logic::KS::CWorldObjectLocation* location);

  const Logic::KS::CWorldObjectLocation* GetLocation() const { return m_location; }
  CElementList& GetElements() { return m_elements; }
  // The icons' template images: by the city flag, and by the function.
  static int32_t CityIcon(bool city, bool hostile);
  static int32_t FunctionIcon(int32_t function, bool hostile);

 private:
  void Refresh();
  void ShowImage(uint32_t element, int32_t imageId);

  CDesktop* m_desktop;
  const Logic::KS::CWorldObjectLocation* m_location = nullptr;
};

}  // namespace Client::Interface
