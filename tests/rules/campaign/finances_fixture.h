#pragma once

// Shared pieces of the money, shop, trader and message-log tests: a
// recording statistics interface, item records with chosen price, weight
// and shop flag, and the save-load-save check of a record.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random_source.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/network.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/item_record.h"

namespace FinancesFixture {

using Bytes = std::vector<uint8_t>;

// Keeps every statistic call, and integer values so that AddStatInt adds.
class CRecordingStatistics : public Logic::KS::CNetwork {
 public:
  struct CAdd {
    int32_t statistic;
    int32_t delta;
    friend bool operator==(const CAdd&, const CAdd&) = default;
  };

  void UnlockAchievement(int32_t achievement) override { unlocked.push_back(achievement); }
  void SetStatFloat(int32_t, float) override {}
  void SetStatInt(int32_t statistic, int32_t value) override { values[statistic] = value; }
  void AddStatInt(int32_t statistic, int32_t delta) override {
    adds.push_back({statistic, delta});
    values[statistic] += delta;
  }
  float GetStatFloat(int32_t) override { return 0.0f; }
  int32_t GetStatInt(int32_t statistic) override { return values[statistic]; }
  void StoreStats() override {}

  std::vector<CAdd> adds;
  std::vector<int32_t> unlocked;
  int32_t values[64] = {};
};

// The runtime generator's draws, in order; 0 once they run out.
class CScriptedRandomSource : public CBaseRandomSource {
 public:
  explicit CScriptedRandomSource(std::vector<int32_t> draws) : m_draws(std::move(draws)) { BaseSetRandomSource(this); }
  ~CScriptedRandomSource() override { BaseSetRandomSource(nullptr); }

  void Srand(uint32_t) override {}
  int32_t Rand() override { return m_next < m_draws.size() ? m_draws[m_next++] : 0; }
  uint32_t Clock() override { return 0; }

 private:
  std::vector<int32_t> m_draws;
  size_t m_next = 0;
};

struct CItemSpec {
  int16_t index;
  uint32_t type;
  int32_t price;
  int32_t weight;
  bool deliverable = true;
  int32_t boxSize = 10;  // ammunition only
};

inline const Logic::KS::CItemRecord* AddItem(Logic::KS::CCatalogue& catalogue, const CItemSpec& spec) {
  using namespace Logic::KS;
  auto record = std::make_unique<CItemRecord>();
  switch (spec.type) {
    case kItemTypeWeapon: {
      CItemWeaponData data;
      data.quality = 100;
      record->InitWeapon(data, spec.index, 1);
      break;
    }
    case kItemTypeAmmunition: {
      CItemAmmunitionData data;
      data.boxSize = spec.boxSize;
      record->InitAmmunition(data, spec.index, 1);
      break;
    }
    case kItemTypeClothing: record->InitClothing(CItemClothingData{}, spec.index, 1); break;
    case kItemTypeItem: {
      CItemUsesData data;
      data.charges = 3;
      record->InitItem(data, spec.index, 1);
      break;
    }
    case kItemTypeAttachment: record->InitAttachment(CItemAttachmentData{}, spec.index, 1); break;
    case kItemTypeConsumable: {
      CItemConsumableData data;
      data.stackSize = 5;
      record->InitConsumable(data, spec.index, 1);
      break;
    }
    default: {
      CItemCollectibleData data;
      data.stackSize = 5;
      record->InitCollectible(data, spec.index, 1);
      break;
    }
  }
  record->SetPrice(spec.price);
  record->SetWeight(spec.weight);
  record->SetFlag(kItemFlagDeliverable, spec.deliverable);
  const CItemRecord* stored = record.get();
  return catalogue.RegisterItem(spec.index, std::move(record)) ? stored : nullptr;
}

inline Bytes SaveRecord(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(object.Save(out));
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

inline bool LoadRecord(Logic::KS::CFileObject& object, const Bytes& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return object.Load(in) && in.IsEnd();
}

// Writes `original`, reads it into `fresh`, writes `fresh`: both writes must
// be the same bytes. Answers them.
inline Bytes ExpectSameBytesAfterReload(Logic::KS::CFileObject& original, Logic::KS::CFileObject& fresh) {
  const Bytes first = SaveRecord(original);
  EXPECT_TRUE(LoadRecord(fresh, first));
  EXPECT_EQ(SaveRecord(fresh), first);
  return first;
}

// Every strict prefix of a record is refused and leaves the object saving
// exactly what it saved before.
inline void ExpectEveryTruncationRefused(Logic::KS::CFileObject& object, const Bytes& record) {
  const Bytes before = SaveRecord(object);
  for (size_t length = 0; length < record.size(); ++length) {
    const Bytes prefix(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(LoadRecord(object, prefix)) << "prefix of " << length << " bytes";
  }
  EXPECT_EQ(SaveRecord(object), before);
}

}  // namespace FinancesFixture
