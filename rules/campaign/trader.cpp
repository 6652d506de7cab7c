/*
 * Keeps a trader's money and stock, and moves them to and from a save record. Trades and daily
 * refills compute the new money in 64 bits before storing it in 32. Loading and trading both
 * finish every step that can fail before they change the trader.
 */
#include "rules/campaign/trader.h"

#include <utility>

#include "code_shared/base/stream_in.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"

namespace Logic::KS {

CWorldTrader::CWorldTrader(const CCatalogue& catalogue, std::string name)
    : CFileObject(FileTag::kWorldTrader, FileVersion::kWorldTrader), m_catalogue(catalogue), m_name(std::move(name)),
      m_stock(kStockContainerKind, catalogue) {}

std::unique_ptr<CWorldTrader> CWorldTrader::CreateFromStream(const CCatalogue& catalogue, CBaseStreamIn& stream) {
  auto trader = std::make_unique<CWorldTrader>(catalogue, std::string());
  if (!trader->Load(stream)) return nullptr;
  return trader;
}

void CWorldTrader::AddGoods(const std::vector<int16_t>& itemIndices) {
  for (int16_t index : itemIndices) {
    const CItemRecord* record = m_catalogue.GetItem(index);
    if (record != nullptr) m_stock.AddItem(CItemSlot(*record, 1));
  }
}

void CWorldTrader::RefillDaily(int32_t traderMoney) {
  if (m_locked != 0 || m_money >= traderMoney) return;
  // The division drops the remainder: with 650 in hand and traderMoney 700 the trader gets 100 and
  // ends at 750, so the next refill does nothing until money falls below 700.
  const int64_t money = static_cast<int64_t>(m_money) + traderMoney / kRefillDivisor;
  m_money = money > INT32_MAX ? INT32_MAX : static_cast<int32_t>(money);
}

bool CWorldTrader::SettleTrade(CWorldFinances& finances, std::string_view name, int32_t owed) {
  if (owed == 0) return true;
  const int64_t money = static_cast<int64_t>(m_money) + owed;
  // Tested before the player's balance is touched, as nothing here would undo that change. With
  // 100 in hand, an owed of -150 would leave -50 and is refused.
  if (money < 0 || money > INT32_MAX || owed == INT32_MIN) return false;
  if (!finances.ChangeBalance(CWorldFinances::kKindTrade, name, -owed)) return false;
  m_money = static_cast<int32_t>(money);
  return true;
}

bool CWorldTrader::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  std::string name;
  uint8_t locked = 1;
  int32_t money = 0;
  StreamReadString(stream, name);
  StreamReadU8(stream, locked);
  StreamReadI32(stream, money);
  if (stream.HasFailed()) return false;
  // Read into a local container, so that a damaged stock leaves the trader's name, lock and money
  // untouched too.
  CContainer stock(kStockContainerKind, m_catalogue);
  if (!stock.Load(stream)) return false;
  m_name = std::move(name);
  m_locked = locked;
  m_money = money;
  m_stock = stock;
  return true;
}

bool CWorldTrader::SaveBody(CBaseStreamOut& stream) {
  // The order must match LoadBody: name, lock, money, then the nested stock record.
  CRecordOut out(stream);
  out.Narrow(m_name).U8(m_locked).I32(m_money);
  out.Nested(m_stock.Save(stream));
  return out.Ok();
}

}  // namespace Logic::KS
