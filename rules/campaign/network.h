#pragma once

#include <cstdint>

namespace Logic::KS {

// The campaign rules' door to the player's online statistics and
// achievements; the application shell's statistics adaptor implements it.
// Operations in the order the adaptor's table gives them.
class CNetwork {
 public:
  virtual ~CNetwork() = default;

  virtual void UnlockAchievement(int32_t achievement) = 0;
  virtual void SetStatFloat(int32_t statistic, float value) = 0;
  virtual void SetStatInt(int32_t statistic, int32_t value) = 0;
  virtual void AddStatInt(int32_t statistic, int32_t delta) = 0;
  virtual float GetStatFloat(int32_t statistic) = 0;
  virtual int32_t GetStatInt(int32_t statistic) = 0;
  virtual void StoreStats() = 0;
};

// Statistics that go nowhere, for a world made without an online service
// and for tools that run the rules alone.
class CNullNetwork : public CNetwork {
 public:
  void UnlockAchievement(int32_t) override {}
  void SetStatFloat(int32_t, float) override {}
  void SetStatInt(int32_t, int32_t) override {}
  void AddStatInt(int32_t, int32_t) override {}
  float GetStatFloat(int32_t) override { return 0.0f; }
  int32_t GetStatInt(int32_t) override { return 0; }
  void StoreStats() override {}
};

}  // namespace Logic::KS
