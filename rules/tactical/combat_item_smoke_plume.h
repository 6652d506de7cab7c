#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/tactical/ordnance_item.h"

namespace Logic::KS {

// One cell of a plume's 7 × 7 × 7 block.
struct CEmissionCell {
  int32_t X = 100;
  int32_t Y = 100;
  int32_t Z = 100;
  // Path cost from the centre in cells; -1 when unreached or emitted.
  float Cost = -1.0f;
  // Steps on that path; -1 when unreached.
  int32_t Wave = -1;
};

// The cloud of a smoke or tear-gas grenade. At construction a flood fill
// whose steps must pass clear lines between cell centres finds which cells
// the cloud reaches and in how many steps; every interval one more wave of
// puffs leaves, so the cloud grows outward and stops at walls.
class CCombatItemSmokePlume : public COrdnanceItem {
 public:
  static constexpr int32_t kReach = 3;
  static constexpr int32_t kSide = 2 * kReach + 1;
  static constexpr int32_t kCellCount = kSide * kSide * kSide;
  static constexpr int32_t kCentreIndex = 171;
  static constexpr float kLifetime = 10.0f;
  static constexpr uint32_t kFillRayGroups = 0x201;

  static int32_t CellIndex(int32_t x, int32_t y, int32_t z) {
    return (x + kReach) * kSide * kSide + (y + kReach) * kSide + (z + kReach);
  }

  CCombatItemSmokePlume(COrdnanceServices& services, int32_t puffKind, int32_t side, int32_t ownerId,
                        const CMatVector3& origin, float cellSize, float emitInterval);

  bool Update(float frameTime) override;

  int32_t GetPuffKind() const { return m_puffKind; }
  int32_t GetWaveCounter() const { return m_waveCounter; }
  const std::array<CEmissionCell, kCellCount>& GetCells() const { return m_cells; }
  CMatVector3 GetCellPosition(const CEmissionCell& cell) const;

 private:
  void Fill();

  int32_t m_puffKind;
  CMatVector3 m_origin;
  float m_maxCost;
  float m_cellSize;
  float m_emitInterval;
  // Starts due: the centre puff leaves at the first update.
  float m_emitTimer = 0.0f;
  int32_t m_waveCounter = 0;
  std::array<CEmissionCell, kCellCount> m_cells{};
  std::vector<CEmissionCell*> m_frontier;
};

CCombatItemSmokePlume& CreateSmokePlume(COrdnanceServices& services, int32_t puffKind, int32_t side, int32_t ownerId,
                                        const CMatVector3& origin, float cellSize, float emitInterval);

// One puff of a plume: smoke carries a sight-blocking body, gas gasses the
// characters around it every half second.
class CCombatItemEmission : public COrdnanceItem {
 public:
  static constexpr float kLifetime = 10.0f;
  static constexpr float kGasInterval = 0.5f;
  static constexpr float kGasSeconds = 3.0f;

  CCombatItemEmission(COrdnanceServices& services, int32_t puffKind, int32_t side, int32_t ownerId,
                      const CMatVector3& position, float radius);

  bool Update(float frameTime) override;

  int32_t GetPuffKind() const { return m_puffKind; }
  float GetPuffRadius() const { return m_puffRadius; }

 private:
  void GasTick();

  float m_puffRadius;
  // Starts due, like the plume's waves.
  float m_gasTimer = 0.0f;
  int32_t m_puffKind;
};

CCombatItemEmission& CreateEmission(COrdnanceServices& services, int32_t puffKind, int32_t side, int32_t ownerId,
                                    const CMatVector3& position, float radius);

}  // namespace Logic::KS
