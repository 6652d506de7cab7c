#pragma once

#include <cstdint>

#include "code_shared/sound/main.h"

// The silent back end: plays nothing and keeps only what it is told.
class CSndMainNull final : public CSndMain {
 public:
  void Update() override { ++m_updateCount; }
  void Set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale) override {
    m_dopplerScale = dopplerScale;
    m_distanceFactor = distanceFactor;
    m_rollOffScale = rollOffScale;
  }
  int32_t GetKind() const override { return kKindSilent; }

  uint64_t GetUpdateCount() const { return m_updateCount; }
  float GetDopplerScale() const { return m_dopplerScale; }
  float GetDistanceFactor() const { return m_distanceFactor; }
  float GetRollOffScale() const { return m_rollOffScale; }

 private:
  uint64_t m_updateCount = 0;
  float m_dopplerScale = 1.0f;
  float m_distanceFactor = 1.0f;
  float m_rollOffScale = 1.0f;
};
