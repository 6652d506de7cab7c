#pragma once
// Test only, and made only when IsWanted. KST_TEST_SCREEN=trade|loot|militia
// opens that screen over the strategic map (in play they open when a squad
// member reaches a person or a container in a level) once the campaign runs,
// for the first member of the first squad, over the campaign's first trader,
// the world's container (holding what the Old Mine's chest was written
// with), or a recruit who joins the militia of the player's first town with
// militia. Several kinds separated by commas open one after the other, each
// once the one before has closed.
// With KST_STATE_FILE the state report counts what each store holds (`items
// <store> <units>`), the money on both sides, the trade's pending sum and the
// item in the militia member's weapon place and its side, for the trader and
// militia member last shown on a screen, however it was opened; on the
// looting and trade screens also what each place holds (`working_place
// <store> <place> <item> <amount>`, bag positions and container slot
// numbers).

#include <cstdint>
#include <string>
#include <vector>

namespace Logic::KS {
class CWorld;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client {

struct CTestSwitches;

namespace Interface {
class CDesktop;
}  // namespace Interface

class CTestItemScreen {
 public:
  // Whether the switches ask for it: screens to open, or the state report.
  static bool IsWanted(const CTestSwitches& switches);

  // Opens the screens of those kinds in turn; none when it is empty.
  explicit CTestItemScreen(std::vector<std::string> kinds);
  ~CTestItemScreen();
  CTestItemScreen(const CTestItemScreen&) = delete;
  CTestItemScreen& operator=(const CTestItemScreen&) = delete;

  // Notes the trader or militia member an open screen shows.
  void Track(Interface::CDesktop& desktop, Logic::KS::CWorld& world);
  // Track, then opens the screen the first time the campaign allows it.
  void Update(Interface::CDesktop& desktop, Logic::KS::CWorld& world);
  // The world ends: nothing of it is read again until Track sees the next.
  void ReleaseWorld() { m_world = nullptr; }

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
  std::string m_traderName;
  std::string m_militiaName;
};

}  // namespace Client
