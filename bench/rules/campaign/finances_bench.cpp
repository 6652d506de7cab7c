// The finances run every game second and their record grows with the
// transactions log, which is never shortened. Pairs:
//   finances_day_of_updates: one game day of Update calls with orders in
//     transit, against a plain loop that tests the same delivery times;
//   finances_save_load: writing and reading back a record with a long log,
//     against copying the same number of bytes through the memory streams.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/network.h"
#include "rules/campaign/world_event_log.h"

namespace finances_bench {

using namespace Logic::KS;

using CNoStatistics = CNullNetwork;

// Measures the finances on a small made-up economy of 200 items. CEconomy fills the catalogue and
// then creates the finances on top of it; PlaceOrders puts 20 orders in transit from the start of
// day 10. The update pair then steps through 43200 seconds one by one, and the save pair works on
// the bytes that LongRecord produces from the same set-up plus 5000 transactions.
constexpr uint32_t kDay = 86400;
// Order n buys item n + 1, so this must not exceed the 200 items the constructor registers.
constexpr int32_t kOrders = 20;
constexpr int32_t kLogEntries = 5000;

struct CEconomy {
  CEconomy() {
    for (int16_t index = 1; index <= 200; ++index) {
      auto record = std::make_unique<CItemRecord>();
      record->InitItem(CItemUsesData{}, index, 1);
      record->SetPrice(10 + index);
      record->SetWeight(3);
      record->SetFlag(kItemFlagDeliverable, true);
      // The catalogue takes ownership, so record is empty after this line and all its settings
      // have to be made above.
      catalogue.RegisterItem(index, std::move(record));
    }
    finances = std::make_unique<CWorldFinances>(catalogue, random, statistics, messages);
  }

  // Orders placed at the start of day 10 that arrive the day after.
  void PlaceOrders() {
    // Brings the finances to day 10 before any order is placed.
    finances->Update(CGameTime(10 * kDay), events);
    for (int32_t order = 0; order < kOrders; ++order) {
      // The orders rotate over carts 0, 1 and 2, and each cart is placed right after its one item
      // goes in. Carts 0 and 1 place seven orders each and cart 2 places six.
      CShopOrder* cart = finances->GetCart(order % 3);
      cart->AddItem(*catalogue.GetItem(static_cast<int16_t>(1 + order)));
      finances->PlaceOrder(order % 3);
    }
  }

  CCatalogue catalogue;
  CBaseRandom random{3735928559u};
  CNoStatistics statistics;
  CWorldCommunication messages{&statistics, random};
  // Stays at the start of day 10; the update loop passes its own times and does not move this
  // clock. It is declared before events, which is built from it.
  CGameTime clock{10 * kDay};
  CWorldEventLog events{clock, messages};
  std::unique_ptr<CWorldFinances> finances;
};

void OursDayOfUpdates(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration gets its own economy, since the updates change it. Building it is not timed,
    // but its destruction at the end of the body is, because timing is running again by then.
    CEconomy economy;
    economy.PlaceOrders();
    state.ResumeTiming();
    // The half day before delivery: every order is checked every second.
    for (uint32_t second = 1; second <= kDay / 2; ++second) {
      economy.finances->Update(CGameTime(10 * kDay + second), economy.events);
    }
    benchmark::DoNotOptimize(economy.finances->GetOrdersInTransit().size());
  }
}
BENCHMARK(OursDayOfUpdates)->Name("ours/finances_day_of_updates")->Unit(benchmark::kMillisecond);

void BaseDayOfUpdates(benchmark::State& state) {
  // All 20 deliveries fall due at second 950400, while the loop ends at 864000 + 43200 = 907200.
  // So arrived stays 0 and every comparison is made: 20 * 43200 = 864000 per iteration.
  std::vector<uint32_t> due(kOrders, 11 * kDay);
  for (auto _ : state) {
    uint32_t arrived = 0;
    for (uint32_t second = 1; second <= kDay / 2; ++second) {
      const uint32_t now = 10 * kDay + second;
      for (uint32_t time : due) arrived += time <= now ? 1 : 0;
      // Placed inside the loop so that the compiler has to produce the count for each second and
      // cannot fold the whole half day into one result.
      benchmark::DoNotOptimize(arrived);
    }
  }
}
BENCHMARK(BaseDayOfUpdates)->Name("base/finances_day_of_updates")->Unit(benchmark::kMillisecond);

std::vector<uint8_t> LongRecord() {
  CEconomy economy;
  economy.PlaceOrders();
  for (int32_t entry = 0; entry < kLogEntries; ++entry) {
    // Gains of 75 and losses of 50 alternate, so the 5000 entries add 2500 * 25 = 62500 in total.
    economy.finances->ChangeBalance(entry % 19, "Trader of the south", entry % 2 == 0 ? 75 : -50);
  }
  CBaseMemoryStreamOut out;
  economy.finances->Save(out);
  // Returns a copy of just the written part, as the stream and its buffer end with this function.
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

void OursSaveLoad(benchmark::State& state) {
  const std::vector<uint8_t> record = LongRecord();
  // One economy serves all iterations: each loads the record into it and then saves what it holds.
  CEconomy economy;
  for (auto _ : state) {
    CBaseMemoryStreamIn in(record.data(), static_cast<uint32_t>(record.size()), false, false);
    benchmark::DoNotOptimize(economy.finances->Load(in));
    CBaseMemoryStreamOut out(static_cast<uint32_t>(record.size()));
    benchmark::DoNotOptimize(economy.finances->Save(out));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(record.size()));
}
BENCHMARK(OursSaveLoad)->Name("ours/finances_save_load");

void BaseSaveLoad(benchmark::State& state) {
  const std::vector<uint8_t> record = LongRecord();
  // Allocated once outside the loop, so the baseline's time covers the copying and the streams but
  // not this buffer.
  std::vector<uint8_t> copy(record.size());
  for (auto _ : state) {
    CBaseMemoryStreamIn in(record.data(), static_cast<uint32_t>(record.size()), false, false);
    benchmark::DoNotOptimize(in.Read(copy.data(), static_cast<uint32_t>(copy.size())));
    CBaseMemoryStreamOut out(static_cast<uint32_t>(record.size()));
    benchmark::DoNotOptimize(out.Write(copy.data(), static_cast<uint32_t>(copy.size())));
  }
  // The record is counted once per iteration although it is both read and written; OursSaveLoad
  // counts the same way, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(record.size()));
}
BENCHMARK(BaseSaveLoad)->Name("base/finances_save_load");

}  // namespace finances_bench
