/*
 * Spreads smoke or gas through a block of cells and releases it as separate puffs. The plume's
 * constructor runs Fill, which records the cheapest path to each reachable cell and its number of
 * steps; Update then uses these step numbers as waves and creates one emission per cell. Every
 * emission is registered with the combat as an item of its own and counts down its own timer, so
 * it does not depend on the plume that made it.
 */
#include "rules/tactical/combat_item_smoke_plume.h"

#include <memory>

#include "rules/campaign/combat.h"
#include "rules/campaign/combat_rays.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

// Indexed by how many axes a step changes: 1, √2 and √3 cell lengths. Entry 0 is not used, since
// the zero step is skipped.
constexpr float kPlumeStepCost[4] = {0.0f, 1.0f, 1.4142f, 1.7321f};

}  // namespace

CCombatItemSmokePlume::CCombatItemSmokePlume(COrdnanceServices& services, int32_t puffKind, int32_t side,
                                             int32_t ownerId, const CMatVector3& origin, float cellSize,
                                             float emitInterval)
    : COrdnanceItem(services, side, ownerId, kKindSmokePlume, 0.0f, origin, kLifetime), m_puffKind(puffKind),
      m_origin(origin), m_maxCost(3.0f * cellSize), m_cellSize(cellSize), m_emitInterval(emitInterval) {
  SetParam(puffKind);
  // Runs last because it reads the origin, the cell size and the cost limit. The cell size has to
  // be positive, since Fill divides by the step length.
  Fill();
}

CMatVector3 CCombatItemSmokePlume::GetCellPosition(const CEmissionCell& cell) const {
  return m_origin +
         CMatVector3(static_cast<float>(cell.X), static_cast<float>(cell.Y), static_cast<float>(cell.Z)) * m_cellSize;
}

void CCombatItemSmokePlume::Fill() {
  m_cells[kCentreIndex] = CEmissionCell{0, 0, 0, 0.0f, 0};
  m_frontier.push_back(&m_cells[kCentreIndex]);
  while (!m_frontier.empty()) {
    // Taking from the back goes deep first, so a cell may be reached by a detour at first and be
    // queued again when a cheaper path turns up.
    const CEmissionCell taken = *m_frontier.back();
    m_frontier.pop_back();
    const CMatVector3 from = GetCellPosition(taken);
    for (int32_t dx = -1; dx <= 1; ++dx) {
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dz = -1; dz <= 1; ++dz) {
          const int32_t moved = (dx != 0) + (dy != 0) + (dz != 0);
          if (moved == 0) continue;
          const CEmissionCell candidate{taken.X + dx, taken.Y + dy, taken.Z + dz, taken.Cost + kPlumeStepCost[moved],
                                        taken.Wave + 1};
          if (candidate.X < -kReach || candidate.X > kReach || candidate.Y < -kReach || candidate.Y > kReach ||
              candidate.Z < -kReach || candidate.Z > kReach) {
            continue;
          }
          // Three straight steps cost 3 and just fit; a step across three axes plus one across two
          // costs 3.1463 and does not.
          if (m_maxCost < candidate.Cost * m_cellSize) continue;
          const CMatVector3 to = GetCellPosition(candidate);
          const CMatVector3 offset = to - from;
          const float length = offset.Length();
          CCombatRayHit hit;
          if (GetServices().rays.Raycast(hit, from, offset * (1.0f / length), kFillRayGroups, length, false)) {
            continue;
          }
          CEmissionCell& stored = m_cells[static_cast<size_t>(CellIndex(candidate.X, candidate.Y, candidate.Z))];
          // Only an unreached cell or a strictly cheaper path is queued, so equal paths cause no
          // repeated work.
          if (stored.Cost < 0.0f || candidate.Cost < stored.Cost) {
            stored = candidate;
            m_frontier.push_back(&stored);
          }
        }
      }
    }
  }
}

bool CCombatItemSmokePlume::Update(float frameTime) {
  COrdnanceItem::Update(frameTime);
  m_emitTimer -= frameTime;
  if (m_emitTimer < 0.0f) {
    for (CEmissionCell& cell : m_cells) {
      // Each step costs at least 1 and the limit is 3, so waves 0 to 3 release the whole cloud and
      // later passes find nothing.
      if (cell.Cost >= 0.0f && cell.Wave <= m_waveCounter) {
        CreateEmission(GetServices(), m_puffKind, GetSide(), GetOwnerId(), GetCellPosition(cell), m_cellSize);
        cell.Cost = -1.0f;
      }
    }
    ++m_waveCounter;
    // Set afresh, so any overshoot is dropped: with an interval of 0.5 and frames of 0.2, waves
    // are three frames apart.
    m_emitTimer = m_emitInterval;
  }
  if (GetTimer() > 0.0f) {
    SetTimer(GetTimer() - frameTime);
    return true;
  }
  return false;
}

CCombatItemSmokePlume& CreateSmokePlume(COrdnanceServices& services, int32_t puffKind, int32_t side, int32_t ownerId,
                                        const CMatVector3& origin, float cellSize, float emitInterval) {
  auto item =
      std::make_unique<CCombatItemSmokePlume>(services, puffKind, side, ownerId, origin, cellSize, emitInterval);
  return static_cast<CCombatItemSmokePlume&>(services.combat.RegisterCombatItem(std::move(item)));
}

CCombatItemEmission::CCombatItemEmission(COrdnanceServices& services, int32_t puffKind, int32_t side, int32_t ownerId,
                                         const CMatVector3& position, float radius)
    : COrdnanceItem(services, side, ownerId, puffKind == 0 ? kKindEmission : kKindEmissionSecond, 0.0f, position,
                    kLifetime),
      m_puffRadius(radius), m_puffKind(puffKind) {}

bool CCombatItemEmission::Update(float frameTime) {
  COrdnanceItem::Update(frameTime);
  if (!(GetTimer() > 0.0f)) return false;
  SetTimer(GetTimer() - frameTime);
  if (m_puffKind == 1) {
    // The start value 0 does not pass this test, so the first update only counts down and, with
    // positive frame times, gas first acts on the second.
    if (m_gasTimer < 0.0f) {
      m_gasTimer = kGasInterval;
      GasTick();
    } else {
      m_gasTimer -= frameTime;
    }
  }
  return true;
}

// Sides are not told apart: everyone in the radius who can act is affected, friends of the owner
// included.
void CCombatItemEmission::GasTick() {
  std::vector<CPlayer*> nearby;
  GetCombat().QueryPlayersInRadius(GetPosition(), m_puffRadius, nearby, CCombat::kGridMaskAll,
                                   CSideFilter{kSideNone, kRelationAny}, CWorldCharacter::kFlagDead);
  for (CPlayer* player : nearby) {
    auto* character = dynamic_cast<CTacticalCharacter*>(player);
    if (character != nullptr && character->CanAct()) character->ApplyEffect(1, GetOwnerId(), kGasSeconds);
  }
}

CCombatItemEmission& CreateEmission(COrdnanceServices& services, int32_t puffKind, int32_t side, int32_t ownerId,
                                    const CMatVector3& position, float radius) {
  auto item = std::make_unique<CCombatItemEmission>(services, puffKind, side, ownerId, position, radius);
  return static_cast<CCombatItemEmission&>(services.combat.RegisterCombatItem(std::move(item)));
}

}  // namespace Logic::KS
