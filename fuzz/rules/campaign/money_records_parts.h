/*
 * Supplies five saveable objects that already hold state, one for each record kind. The CEconomy
 * constructor registers the goods and then fills the objects through their own calls. Pick hands
 * out the filled object of a kind, Fresh makes a new one for a second load, and SaveBytes reduces
 * either to bytes so that two states can be compared.
 */
#pragma once

// A small campaign economy for the money-record fuzz target and its seeds:
// shop goods in a catalogue, finances with a message log, a trader, a
// transactions log and a shop order, each holding enough state that a
// refused load would show as a change.
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/network.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/shop_order.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/transactions.h"
#include "rules/campaign/world_event_log.h"

namespace MoneyRecordsParts {

// The record kind an input's first byte selects.
enum ERecord : uint8_t { kFinances, kMessages, kTrader, kTransactions, kShopOrder, kRecordCount };

using CSilentStatistics = Logic::KS::CNullNetwork;

inline std::vector<uint8_t> SaveBytes(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  // Objects are compared through what they save, so a difference in a field that is not written
  // goes unnoticed.
  object.Save(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

struct CEconomy {
  CEconomy() {
    using namespace Logic::KS;
    // Goods come first, because the cart, the trader and the shop order below all refer to items
    // 10 and 11.
    auto rifle = std::make_unique<CItemRecord>();
    rifle->InitWeapon(CItemWeaponData{}, 10, 1);
    rifle->SetPrice(900);
    rifle->SetWeight(40);
    rifle->SetFlag(kItemFlagDeliverable, true);
    catalogue.RegisterItem(10, std::move(rifle));
    CItemAmmunitionData boxData;
    boxData.boxSize = 30;
    auto box = std::make_unique<CItemRecord>();
    box->InitAmmunition(boxData, 11, 1);
    box->SetPrice(25);
    box->SetWeight(1);
    box->SetFlag(kItemFlagDeliverable, true);
    catalogue.RegisterItem(11, std::move(box));

    // 54000 seconds are 15 hours, the same time that clock starts with.
    finances.Update(CGameTime(54000), events);
    finances.ChangeBalance(4, "Ivo", -3805);
    finances.ApplyTransaction(17, u"", 40);
    // The cart gets its item before PlaceOrder is called on it.
    finances.GetCart(0)->AddItem(*catalogue.GetItem(11));
    finances.PlaceOrder(0);
    finances.AddDeliveredItem(10);
    messages.PostMessage(2, CGameTime(9120), u"text", 3);
    messages.OnEvent(13, CGameTime(86400), 5);

    trader.Unlock();
    trader.SetMoney(700);
    // Item 11 is passed twice to cover repeated goods.
    trader.AddGoods({10, 11, 11});
    log.Add(CGameTime(5), 3, 150, 150, u"");
    // The two entries follow on from each other: 150 less 20 gives the 130 passed with the second.
    log.Add(CGameTime(9), 18, -20, 130, u"Hakim");
    order.SetExpress(true);
    order.AddItem(*catalogue.GetItem(10));
    order.AddItem(*catalogue.GetItem(11));
    order.Place(CGameTime(600));
  }

  // Returns a reference to a member, so loading through it changes this economy, and it is valid
  // only as long as the economy lives. The default case covers kShopOrder.
  Logic::KS::CFileObject& Pick(ERecord record) {
    switch (record) {
      case kFinances: return finances;
      case kMessages: return messages;
      case kTrader: return trader;
      case kTransactions: return log;
      default: return order;
    }
  }

  // A new, empty object of the kind, bound to this economy.
  std::unique_ptr<Logic::KS::CFileObject> Fresh(ERecord record) {
    using namespace Logic::KS;
    // The new objects are handed members of this economy and must not outlive it. The fresh order
    // is built with 10 where the filled one has 19, so the two do not start out alike.
    switch (record) {
      case kFinances: return std::make_unique<CWorldFinances>(catalogue, random, statistics, messages);
      case kMessages: return std::make_unique<CWorldCommunication>(&statistics, random);
      case kTrader: return std::make_unique<CWorldTrader>(catalogue, "");
      case kTransactions: return std::make_unique<CTransactions>();
      default: return std::make_unique<CShopOrder>(catalogue, 10);
    }
  }

  // The declaration order matters, as members are built from top to bottom: messages needs
  // statistics and random, events needs clock and messages, and finances needs the catalogue,
  // random, statistics and messages.
  Logic::KS::CCatalogue catalogue;
  CBaseRandom random{3735928559u};
  CSilentStatistics statistics;
  Logic::KS::CWorldCommunication messages{&statistics, random};
  Logic::KS::CGameTime clock{54000};
  Logic::KS::CWorldEventLog events{clock, messages};
  Logic::KS::CWorldFinances finances{catalogue, random, statistics, messages};
  Logic::KS::CWorldTrader trader{catalogue, "Hakim"};
  Logic::KS::CTransactions log;
  Logic::KS::CShopOrder order{catalogue, 19};
};

}  // namespace MoneyRecordsParts
