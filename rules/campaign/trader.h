#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/campaign/file_object.h"
#include "rules/campaign/item_container.h"

namespace Logic::KS {

class CCatalogue;
class CWorldFinances;

// A person of the campaign who buys and sells: its stock is an item
// container and it has its own money. It starts locked and becomes
// available when its definition or a quest says so. The world finds it by
// the name of the character definition it belongs to.
class CWorldTrader : public CFileObject {
 public:
  static constexpr int32_t kStockContainerKind = 3;
  // A day's refill adds this part of the definition's money.
  static constexpr int32_t kRefillDivisor = 7;

  // Locked, no money, no stock.
  CWorldTrader(const CCatalogue& catalogue, std::string name);
  // A trader read from its whole record; null when the record cannot be read.
  static std::unique_ptr<CWorldTrader> CreateFromStream(const CCatalogue& catalogue, CBaseStreamIn& stream);

  void Unlock() { m_locked = 0; }
  void SetMoney(int32_t money) { m_money = money; }
  // One piece of each listed kind, in order, into the stock; indices the
  // catalogue does not hold are skipped.
  void AddGoods(const std::vector<int16_t>& itemIndices);
  // The day's refill: an unlocked trader with less than the definition's
  // money `traderMoney` gains traderMoney / 7 (and may end above it).
  void RefillDaily(int32_t traderMoney);
  // Settles a trade: the player pays `owed` (negative: is paid) as a trade
  // transaction under the name, and the trader's money changes by the same
  // sum. All or nothing: false, changing neither, when the player cannot pay
  // or the trader's money would leave 0 to INT32_MAX.
  bool SettleTrade(CWorldFinances& finances, std::string_view name, int32_t owed);

  const std::string& GetName() const { return m_name; }
  bool IsLocked() const { return m_locked != 0; }
  int32_t GetMoney() const { return m_money; }
  CContainer& GetStock() { return m_stock; }
  const CContainer& GetStock() const { return m_stock; }

 protected:
  // Version 1 only; on failure the trader is left as it was.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  const CCatalogue& m_catalogue;
  std::string m_name;
  uint8_t m_locked = 1;
  int32_t m_money = 0;
  CContainer m_stock;
};

}  // namespace Logic::KS
