#pragma once
// The trade screen: a character of the player buys from and sells to a
// trader. Every item that changes hands is priced at once into the pending
// sum (what the player owes the trader, negative when the trader owes the
// player); money, stock and the inventory are settled only when the screen
// closes. The screen is the item accesses' observer: it refuses what cannot
// be paid and prices each move.

#include <cstdint>
#include <memory>
#include <string>

#include "client/interface/item_access.h"
#include "client/interface/looting.h"
#include "client/interface/widgets.h"

namespace Logic::KS {
class CContainer;
class CWorldCharacter;
class CWorldTrader;
}  // namespace Logic::KS

namespace Client::Interface {

class CPlayerTrade : public CPlayerContainerScreen, public CPlayerItemAccessCallbacks {
 public:
  static constexpr int32_t kTemplate = 162;
  // Texts of the main table and the greeting of the character table.
  enum : int32_t { kPlayerCannotPay = 462, kTraderCannotPay = 463, kBought = 464, kSold = 465, kBagFull = 467 };
  static constexpr int32_t kGreetingText = 3774;
  enum : int32_t { kBuySound = 23, kSellSound = 26 };
  enum : uint32_t { kCloseButton, kBackgroundFrame, kDialog, kName, kTraderWealth, kPortrait, kPlayerWealth };
  static constexpr const char* kNames[7] = {"TRADER_CloseButton", "TRADER_BackgroundFrame", "TRADER_Dialog",
                                            "TRADER_Name",        "TRADER_Wealth",          "TRADER_Portrait",
                                            "PLAYER_Wealth"};
  static constexpr const char* kBagSlotName = "PLAYER_Inv";
  static constexpr const char* kTraderSlotName = "TRADER_Inv";

  CPlayerTrade(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CPlayerTrade() override;

  void SetCharacters(Logic::KS::CWorldCharacter& character, Logic::KS::CWorldCharacter& traderCharacter,
                     Logic::KS::CWorldTrader& trader);
  // Price one item into the pending sum and tell the player; empty slots
  // change nothing.
  void Sell(const Logic::KS::CItemSlot& slot);
  void Buy(const Logic::KS::CItemSlot& slot);
  bool CanSell(const Logic::KS::CItemSlot& slot) const;
  bool CanBuy(const Logic::KS::CItemSlot& slot) const;

  bool CanAccept(uint32_t tag, const Logic::KS::CItemSlot& slot, int32_t area, int32_t index) override;
  void OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::KS::CItemSlot& slot) override;
  void OnItemPlaced(uint32_t, const Logic::KS::CItemSlot&) override {}

  bool OnMouse(CUIControls& input, float timeStep) override;
  void PreRender(float timeStep) override;
  void Refresh() override;
  void OnClose() override;

  int32_t GetPending() const { return m_pending; }
  const CCountingNumber& GetTraderCounter() const { return m_traderMoney; }
  const CCountingNumber& GetPlayerCounter() const { return m_playerMoney; }
  Logic::KS::CWorldTrader* GetTrader() const { return m_trader; }
  const std::u16string& GetDialogText() const { return m_dialogText; }

 private:
  int32_t Balance() const;
  int32_t Value(const Logic::KS::CItemSlot& slot) const;
  int32_t SellPrice(const Logic::KS::CItemSlot& slot) const;
  int32_t PageCount() const override;
  void OnBagSlotClicked(int32_t position) override;
  void OnContainerSlotClicked(int32_t position) override;
  void ShowMoney() override;
  void ShowDialog(const std::u16string& text);
  void Tell(int32_t text, const Logic::KS::CItemSlot& slot, int32_t price);
  void Refuse(int32_t text);

  CPlayerScreenPortrait m_portrait;
  CCountingNumber m_traderMoney;
  CCountingNumber m_playerMoney;
  Logic::KS::CWorldTrader* m_trader = nullptr;
  Logic::KS::CWorldCharacter* m_traderCharacter = nullptr;
  int32_t m_pending = 0;
  // The id of the player's character who trades, for the state report.
  int32_t m_memberId = -1;
  // The step of the frame in progress: both sums count at the same pace at
  // any frame rate, so what they show on closing is what is paid.
  float m_frameStep = 0.0f;
  std::u16string m_dialogText;
};

}  // namespace Client::Interface
