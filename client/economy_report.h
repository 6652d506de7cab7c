#pragma once
// The player's economy in the state report, so that a run driven from
// outside can check that nothing was made or lost on the way:
//   economy money <balance>
//   economy money_logged <starting balance + every logged transaction>
//   economy trader_money <all traders' money>
//   economy traded_money <the balance's changes through trades>
//   economy items <units the player owns or may still get: the hired
//                  mercenaries and the militia, the world's container, the
//                  sectors' containers, the traders' stock, the goods on
//                  their way>
//   economy items_bought <units of the shop orders placed since this world
//                         was first seen>
//   economy items_hired <units that mercenaries hired and militia recruited
//                        since then brought along>
//   economy items_dismissed <units that those who left since then took>
//   economy world <a number that changes when another campaign begins: the
//                  totals above start again>
//   mercenary_item <character> <place> <item> <count> for each occupied
//                  place of each hired mercenary's inventory (places 0 to 9
//                  on the body, 10 to 27 in the bag)
// Nothing is written while the campaign has no world.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CShopOrder;
class CWorld;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client {

class CEconomyReport {
 public:
  // The game outlives the report.
  explicit CEconomyReport(Game::KS::CSystem& game);
  ~CEconomyReport();
  CEconomyReport(const CEconomyReport&) = delete;
  CEconomyReport& operator=(const CEconomyReport&) = delete;

  // The world ends: the next one is counted afresh, even when it is made
  // where the last one was.
  void ReleaseWorld() { m_world = nullptr; }

 private:
  // A new world, or a campaign begun again in the same one (its clock or
  // its transaction log went back): the totals start again.
  void FollowWorld(Logic::KS::CWorld& world);
  // Adds the pieces of orders placed since the last look.
  void CountNewOrders(const Logic::KS::CWorld& world);
  // Adds what mercenaries and militia who came or went since the last look
  // carry.
  void CountPeople(Logic::KS::CWorld& world);

  Game::KS::CSystem& m_game;
  const Logic::KS::CWorld* m_world = nullptr;
  uint64_t m_lastSeconds = 0;
  size_t m_lastTransactions = 0;
  bool m_fresh = true;
  int64_t m_generation = 0;
  std::set<const Logic::KS::CShopOrder*> m_orders;
  std::map<const Logic::KS::CWorldCharacter*, int64_t> m_people;  // units at the last look
  int64_t m_bought = 0;
  int64_t m_hired = 0;
  int64_t m_dismissed = 0;
};

}  // namespace Client
