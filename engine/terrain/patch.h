/*
 * Holds one ground tile's samples, layers, neighbour links and physics actor for the rest of the
 * terrain to query. The constructor fills it from the stream and cannot return a failure, so
 * IsValid has to be checked before the tile is used. Neighbours are kept as ids and looked up in
 * the world at query time. The tile holds its own references to layout and actor and releases them
 * when it rebuilds or dies.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/vector3.h"

class CBaseStreamIn;
class CPskActor;
class CPskActorLayout;
class CPskMaterial;

namespace PatchGround {

class CWorld;

bool NearlyEqual(float a, float b, float tolerance);

// One rectangular tile of height samples with its texture layers, its links
// to the neighbouring tiles and its own static physics actor.
class CPatch : public CBaseSmallObject<> {
 public:
  // Bits of m_flags, which start with the values from the stream. kFlagSlab also decides whether
  // BuildPhysics adds a box under the height field.
  static constexpr uint8_t kFlagGeometryChanged = 1;
  static constexpr uint8_t kFlagTextureChanged = 2;
  static constexpr uint8_t kFlagShown = 4;
  static constexpr uint8_t kFlagSlab = 16;
  static constexpr uint8_t kNoNeighbour = 255;

  // Where one border sample continues outside the tile: horizontalSlot and row for leaving
  // sideways, verticalSlot and column for leaving past the first or last row. A corner sample can
  // need both pairs.
  struct BorderEntry {
    uint8_t horizontalSlot = kNoNeighbour;
    uint8_t row = 0;
    uint8_t verticalSlot = kNoNeighbour;
    uint8_t column = 0;
  };

  // Reads one patch record and builds the physics. IsValid tells whether the
  // record was whole and consistent; an invalid patch builds no physics.
  CPatch(CWorld* world, CBaseStreamIn& stream, CPskMaterial* groundMaterial, float cellSize, float heightRange);
  ~CPatch() override;
  CPatch(const CPatch&) = delete;
  CPatch& operator=(const CPatch&) = delete;

  void BuildPhysics(CPskMaterial* groundMaterial, float cellSize, float heightRange);
  // A change rebuilds the actor, so a pointer taken from GetActor earlier may be stale afterwards.
  void SetThickness(float thickness, bool slab);
  void SetFlag(uint8_t bits, bool on);

  // The sample at (column, row), which may lie outside the patch, in sample
  // units relative to this patch's height base.
  int32_t GetHeight(int32_t column, int32_t row, const CWorld& world) const;

  bool IsValid() const { return m_valid; }
  uint32_t GetId() const { return m_id; }
  uint8_t GetFlags() const { return m_flags; }
  bool IsShown() const { return (m_flags & kFlagShown) != 0; }
  uint8_t GetColumns() const { return m_columns; }
  uint8_t GetRows() const { return m_rows; }
  uint8_t GetDetailLevel() const { return m_detailLevel; }
  const CMatVector3& GetOrigin() const { return m_origin; }
  uint16_t GetHeightBase() const { return m_heightBase; }
  const std::vector<int16_t>& GetHeights() const { return m_heights; }
  const std::array<uint16_t, 4>& GetPatterns() const { return m_patterns; }
  uint32_t GetLayerMaskIndex() const { return m_layerMaskIndex; }
  int32_t GetLightMapIndex() const { return m_lightMapIndex; }
  float GetMaxSlope() const { return m_maxSlope; }
  const CMatBoundingBox& GetBounds() const { return m_bounds; }
  float GetThickness() const { return m_thickness; }
  const std::vector<uint32_t>& GetNeighbourIds() const { return m_neighbourIds; }
  const std::vector<uint8_t>& GetCellLayers() const { return m_cellLayers; }
  CPskActor* GetActor() const { return m_actor; }

 private:
  bool Read(CBaseStreamIn& stream);
  uint32_t BorderIndex(int32_t column, int32_t row, bool rightSide) const;
  const CPatch* Neighbour(uint8_t slot, const CWorld& world) const;
  int32_t Local(int32_t column, int32_t row) const;
  int32_t HeightAt(int32_t column, int32_t row, const CWorld& world, int32_t depth) const;

  CWorld* m_world;
  uint32_t m_id = 0;
  uint8_t m_flags = 0;
  // Counts cells, not samples: 16 columns and 16 rows have 17 x 17 = 289 samples.
  uint8_t m_columns = 0;
  uint8_t m_rows = 0;
  uint8_t m_detailLevel = 0;
  CMatVector3 m_origin;
  std::vector<int16_t> m_heights;
  // Heights of two tiles can be compared only after each tile's base is added to its samples.
  uint16_t m_heightBase = 0;
  uint16_t m_further[2] = {0, 0};
  std::array<uint16_t, 4> m_patterns{0, 0, 0, 0};
  uint32_t m_layerMaskIndex = 0;
  // Stays -1 when the record lists no light map.
  int32_t m_lightMapIndex = -1;
  // In radians, from the steepest sample step BuildPhysics found; 0 until it has run.
  float m_maxSlope = 0.0f;
  CMatBoundingBox m_bounds;
  float m_thickness = 0.5f;
  std::vector<uint32_t> m_neighbourIds;
  std::vector<uint8_t> m_cellLayers;
  // Holds 2 * m + 2 * n entries, or m + 1 for a tile without rows, in the order BorderIndex
  // computes.
  std::vector<BorderEntry> m_border;
  CPskActorLayout* m_layout = nullptr;
  CPskActor* m_actor = nullptr;
  bool m_valid = false;
};

}  // namespace PatchGround
