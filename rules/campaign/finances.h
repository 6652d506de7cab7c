#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/shop_order.h"
#include "rules/campaign/transactions.h"

class CBaseRandom;

namespace Logic::KS {

class CCatalogue;
class CNetwork;
class CWorldCommunication;
class CWorldEventLog;

// The player's money and the three mail-order shops of the laptop: one open
// cart per shop, today's stock, the orders on their way and the goods that
// wait for the next level's air-mail container.
//
// The balance changes only through ApplyTransaction, which refuses what
// would leave it below zero (or outside 32 bits) without any side effect
// and logs everything it accepts.
class CWorldFinances : public CFileObject {
 public:
  static constexpr int32_t kStartingBalance = 40000;
  static constexpr int32_t kShopCount = 3;
  // Per shop: the kinds of goods one order may hold, and the transaction
  // kind of its payments.
  static constexpr std::array<int32_t, kShopCount> kShopLineLimit = {19, 19, 10};
  static constexpr std::array<int32_t, kShopCount> kShopTransactionKind = {2, 0, 1};

  // Transaction kinds booked outside the shops.
  static constexpr int32_t kKindDailyIncome = 3;
  static constexpr int32_t kKindHiringFee = 4;
  static constexpr int32_t kKindQuestReward = 16;
  static constexpr int32_t kKindMoneyPickedUp = 17;
  static constexpr int32_t kKindTrade = 18;

  // Platform statistics fed by the payments.
  static constexpr int32_t kStatisticMoneyLooted = 21;
  static constexpr int32_t kStatisticMoneySpentShop = 26;

  // Message kinds posted here.
  static constexpr int32_t kMessageOrderPlaced = 41;
  static constexpr int32_t kMessageDelivered = 38;
  static constexpr int32_t kMessageNewStock = 42;

  // Everything given is the world's and outlives the finances. The shop
  // stock is built at once, drawing from `random`.
  CWorldFinances(const CCatalogue& catalogue, CBaseRandom& random, CNetwork& statistics, CWorldCommunication& messages);
  ~CWorldFinances() override;

  CWorldFinances(const CWorldFinances&) = delete;
  CWorldFinances& operator=(const CWorldFinances&) = delete;

  // Adds `amount` to the balance and logs it with the finances' clock.
  // False, changing nothing, when a payment (amount 0 or below) would leave
  // the balance below zero, or when the balance would pass 32 bits.
  bool ApplyTransaction(int32_t kind, std::u16string_view text, int32_t amount);
  // ApplyTransaction with a code-page name (a character or a trader).
  bool ChangeBalance(int32_t kind, std::string_view text, int32_t amount);

  // Once per game second: delivers the orders that are due, rebuilds the
  // stock at a day change (announcing it from day 3 on), keeps `now`.
  void Update(CGameTime now, CWorldEventLog& events);
  void RestockShop();
  // Pays for the shop's cart and sends it off; false, keeping the cart and
  // the balance, for an unknown shop, an empty cart or a refused payment.
  bool PlaceOrder(int32_t shop);
  // One piece of the kind to the delivered goods; an index the catalogue
  // does not hold adds nothing.
  void AddDeliveredItem(int16_t itemIndex);
  // Appends the delivered goods to `out`, in order, and forgets them.
  void TakeDeliveredItems(std::vector<CItemSlot>& out);

  int32_t GetBalance() const { return m_balance; }
  CGameTime GetClock() const { return m_clock; }
  // Null for an unknown shop.
  CShopOrder* GetCart(int32_t shop);
  const std::vector<int16_t>& GetShopStock() const { return m_stock; }
  const std::vector<std::unique_ptr<CShopOrder>>& GetOrdersInTransit() const { return m_orders; }
  const std::vector<CItemSlot>& GetDeliveredItems() const { return m_delivered; }
  const CTransactions& GetTransactions() const { return m_transactions; }

 protected:
  // Version 1 only. Carts are not saved: a loaded game has empty carts.
  // On failure the finances are left as they were.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  // Appends one delivered piece per unit of every line of the order.
  void Deliver(const CShopOrder& order);

  const CCatalogue& m_catalogue;
  CWorldCommunication& m_messages;
  CBaseRandom& m_random;
  CNetwork& m_statistics;
  CGameTime m_clock;
  int32_t m_balance = kStartingBalance;
  CTransactions m_transactions;
  std::array<std::unique_ptr<CShopOrder>, kShopCount> m_carts;
  std::vector<std::unique_ptr<CShopOrder>> m_orders;
  std::vector<CItemSlot> m_delivered;
  std::vector<int16_t> m_stock;
};

}  // namespace Logic::KS
