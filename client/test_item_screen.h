#pragma once
// Test only, until the strategic map's location window opens the item
// screens: KST_TEST_SCREEN=trade|loot|militia opens that screen once the
// campaign runs on the strategic map, for the first member of the first
// squad, over the campaign's first trader, the world's container (holding
// what the Old Mine's chest was written with), or a recruit who joins the
// militia of the player's first town with militia. Several kinds separated
// by commas open one after the other, each once the one before has closed.
// While it is set the state report counts what each store holds
// (`items <store> <units>`), the money on both sides, the trade's pending
// sum and the item in the militia member's weapon place; on the looting
// screen also what each place holds (`working_place <store> <place> <item>
// <amount>`, bag positions and container slot numbers).

#include <cstdint>
#include <string>
#include <vector>

namespace Logic::KS {
class CWorld;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client {

namespace Interface {
class CDesktop;
}  // namespace Interface

class CTestItemScreen {
 public:
  static constexpr const char* kVariable = "KST_TEST_SCREEN";

  // Reads the variable; does nothing when it is not set.
  CTestItemScreen();
  ~CTestItemScreen();
  CTestItemScreen(const CTestItemScreen&) = delete;
  CTestItemScreen& operator=(const CTestItemScreen&) = delete;

  // Opens the screen the first time the campaign allows it.
  void Update(Interface::CDesktop& desktop, Logic::KS::CWorld& world);
  bool IsWanted() const { return !m_kinds.empty(); }

 private:
  // Fills the world's container from the Old Mine's chest, once.
  void FillContainer(Logic::KS::CWorld& world);

  static constexpr int32_t kFramesBetweenScreens = 20;

  std::vector<std::string> m_kinds;
  size_t m_next = 0;
  int32_t m_closedFrames = 0;
  bool m_filled = false;
  Interface::CDesktop* m_desktop = nullptr;
  Logic::KS::CWorld* m_world = nullptr;
  Logic::KS::CWorldCharacter* m_militia = nullptr;
};

}  // namespace Client
