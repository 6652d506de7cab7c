/*
 * Reads a terrain tile from the level stream, answers height queries that may run over its
 * borders, and turns its samples into a static physics height field. Construction reads first and
 * builds physics only when the record was consistent. A query inside the tile uses its own
 * samples; one outside follows the border table to a neighbour found through the world, which
 * answers in turn. A changed thickness or slab setting rebuilds the physics from the stored
 * samples.
 */
#include "engine/terrain/patch.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/math/transform.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"
#include "engine/terrain/pattern_manager.h"
#include "engine/terrain/read_util.h"
#include "engine/terrain/world.h"

namespace PatchGround {

namespace {

// Neighbour look-ups that hand a query on further than this are answered
// inside the patch: real data needs two hops (a diagonal), and a loop of
// broken links must not recurse for ever.
constexpr int32_t kMaxNeighbourHops = 8;

constexpr int32_t kCollisionGroup = 9;

}  // namespace

// The tolerance is absolute and inclusive; a NaN on either side gives false, since both
// comparisons fail.
bool NearlyEqual(float a, float b, float tolerance) {
  const float d = a - b;
  return -tolerance <= d && d <= tolerance;
}

CPatch::CPatch(CWorld* world, CBaseStreamIn& stream, CPskMaterial* groundMaterial, float cellSize, float heightRange)
    : m_world(world) {
  m_valid = Read(stream);
  if (m_valid) BuildPhysics(groundMaterial, cellSize, heightRange);
}

// The actor was created from the layout, so it is released first, as in BuildPhysics.
CPatch::~CPatch() {
  if (m_actor != nullptr) m_actor->Release();
  if (m_layout != nullptr) m_layout->Release();
}

bool CPatch::Read(CBaseStreamIn& stream) {
  StreamReadU8(stream, m_flags);
  StreamReadU8(stream, m_columns);
  StreamReadU8(stream, m_rows);
  StreamReadF32(stream, m_origin.x);
  StreamReadF32(stream, m_origin.y);
  StreamReadF32(stream, m_origin.z);
  StreamReadU32(stream, m_layerMaskIndex);
  uint8_t lightMaps = 0;
  StreamReadU8(stream, lightMaps);
  // Every index has to be read to reach the fields behind them, but only the first is kept; with
  // none the index stays -1.
  for (uint32_t i = 0; i < lightMaps; ++i) {
    uint32_t index = 0;
    StreamReadU32(stream, index);
    if (i == 0) m_lightMapIndex = static_cast<int32_t>(index);
  }
  StreamReadU16(stream, m_heightBase);
  StreamReadU16(stream, m_further[0]);
  StreamReadU16(stream, m_further[1]);
  StreamReadF32(stream, m_bounds.min.x);
  StreamReadF32(stream, m_bounds.min.y);
  StreamReadF32(stream, m_bounds.min.z);
  StreamReadF32(stream, m_bounds.max.x);
  StreamReadF32(stream, m_bounds.max.y);
  StreamReadF32(stream, m_bounds.max.z);
  StreamReadU8(stream, m_detailLevel);
  StreamReadU32(stream, m_id);

  const uint32_t m = m_columns, n = m_rows;
  uint32_t count = 0;
  if (!ReadCount32(stream, 4, count)) return false;
  m_neighbourIds.resize(count);
  for (uint32_t& id : m_neighbourIds) StreamReadU32(stream, id);

  // Every border sample has its entry; a table of another length would send
  // neighbour look-ups past its end.
  const uint32_t borderCount = n == 0 ? m + 1 : 2 * m + 2 * n;
  if (!ReadCount32(stream, 4, count) || count != borderCount) return false;
  m_border.resize(count);
  for (BorderEntry& e : m_border) {
    StreamReadU8(stream, e.horizontalSlot);
    StreamReadU8(stream, e.row);
    StreamReadU8(stream, e.verticalSlot);
    StreamReadU8(stream, e.column);
  }

  if (!ReadCount32(stream, 1, count) || count != m * n) return false;
  m_cellLayers.resize(count);
  if (count != 0 && !stream.Read(m_cellLayers.data(), count)) return false;
  // A layer indexes the four-element tables m_patterns and layerSlot, so a value above 3 would
  // reach past them.
  for (uint8_t layer : m_cellLayers) {
    if (layer > 3) return false;
  }
  for (uint16_t& pattern : m_patterns) StreamReadU16(stream, pattern);
  if (stream.HasFailed()) return false;

  // Heights are raw little-endian samples, never swapped.
  const uint32_t samples = (m + 1) * (n + 1);
  std::vector<uint8_t> raw(size_t{samples} * 2);
  if (!stream.Read(raw.data(), samples * 2)) {
    stream.SetFailed();
    return false;
  }
  m_heights.resize(samples);
  for (uint32_t i = 0; i < samples; ++i)
    m_heights[i] = static_cast<int16_t>(static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8)));
  return true;
}

void CPatch::SetFlag(uint8_t bits, bool on) {
  m_flags = static_cast<uint8_t>(on ? (m_flags | bits) : (m_flags & ~bits));
}

// Rebuilds only on a real change, because a rebuild replaces the actor. Without a world the new
// values are just stored.
void CPatch::SetThickness(float thickness, bool slab) {
  const bool hadSlab = (m_flags & kFlagSlab) != 0;
  if (NearlyEqual(thickness, m_thickness, 1.1920929e-7f) && hadSlab == slab) return;
  m_thickness = thickness;
  SetFlag(kFlagSlab, slab);
  if (m_world != nullptr) BuildPhysics(m_world->GetGroundMaterial(), m_world->GetCellSize(), m_world->GetHeightRange());
}

// Samples lie row by row, m + 1 to a row. Clamping repeats the edge sample outwards: with 16
// columns, column 17 reads column 16.
int32_t CPatch::Local(int32_t column, int32_t row) const {
  const int32_t m = m_columns, n = m_rows;
  column = std::clamp(column, 0, m);
  row = std::clamp(row, 0, n);
  return m_heights[static_cast<size_t>(row) * static_cast<size_t>(m + 1) + static_cast<size_t>(column)];
}

// Entries run along row 0, then left and right for each middle row, then along row n. With m = 4
// and n = 3, row 0 takes 0 to 4, row 1 takes 5 and 6, row 2 takes 7 and 8, and row 3 takes 9 to
// 13: the 14 entries Read demands.
uint32_t CPatch::BorderIndex(int32_t column, int32_t row, bool rightSide) const {
  // row lies inside 0..n; between the first and the last row only the two
  // side samples have entries.
  const uint32_t m = m_columns, n = m_rows;
  const uint32_t r = static_cast<uint32_t>(row), c = static_cast<uint32_t>(column);
  if (r == 0) return c;
  if (r >= n) return m + 2 * n - 1 + c;
  return rightSide ? m + 2 * r : m + 2 * r - 1;
}

// A slot indexes this patch's own id list. On null the caller falls back to the clamped sample.
const CPatch* CPatch::Neighbour(uint8_t slot, const CWorld& world) const {
  if (slot == kNoNeighbour || slot >= m_neighbourIds.size()) return nullptr;
  return world.FindPatch(m_neighbourIds[slot]);
}

int32_t CPatch::GetHeight(int32_t column, int32_t row, const CWorld& world) const {
  return HeightAt(column, row, world, 0);
}

int32_t CPatch::HeightAt(int32_t c, int32_t r, const CWorld& world, int32_t depth) const {
  const int32_t m = m_columns, n = m_rows;
  const bool outsideC = c < 0 || c > m;
  const bool outsideR = r < 0 || r > n;
  if (!outsideC && !outsideR) return Local(c, r);
  // Outside in both directions no single border entry applies, so the corner sample is used.
  if (outsideC && outsideR) return Local(c, r);
  if (depth < kMaxNeighbourHops) {
    const CPatch* neighbour = nullptr;
    int32_t nc = 0, nr = 0;
    if (outsideC) {
      const BorderEntry& e = m_border[c < 0 ? BorderIndex(0, r, false) : BorderIndex(m, r, true)];
      neighbour = Neighbour(e.horizontalSlot, world);
      if (neighbour != nullptr) {
        // Adjoining tiles share their edge samples: column -1 beside a neighbour of 16 columns is
        // its column 15, and column m + 1 is column 1 of the neighbour on the right.
        nc = c < 0 ? c + neighbour->m_columns : c - m;
        nr = e.row;
      }
    } else {
      const BorderEntry& e = m_border[r < 0 ? static_cast<uint32_t>(c) : BorderIndex(c, n, false)];
      neighbour = Neighbour(e.verticalSlot, world);
      if (neighbour != nullptr) {
        nc = e.column;
        nr = r < 0 ? r + neighbour->m_rows : r - n;
      }
    }
    if (neighbour != nullptr) {
      // The neighbour answers relative to its own base, and the difference of the bases converts
      // that to this patch's units. A sample of 100 over base 500 becomes 150 for a patch with
      // base 450.
      return neighbour->HeightAt(nc, nr, world, depth + 1) + static_cast<int32_t>(neighbour->m_heightBase) -
             static_cast<int32_t>(m_heightBase);
    }
  }
  return Local(c, r);
}

// Computes m_maxSlope and replaces layout and actor. Without a physics main, or on an invalid
// patch, nothing changes, the slope included. If creating the layout or the actor fails, the patch
// is left with no actor.
void CPatch::BuildPhysics(CPskMaterial* groundMaterial, float cellSize, float heightRange) {
  CPskMain* physics = CPskMain::Instance;
  if (physics == nullptr || !m_valid) return;
  const uint32_t m = m_columns, n = m_rows;

  // The distinct physics materials of the four layers, in first-seen order.
  std::vector<CPskMaterial*> materials;
  uint8_t layerSlot[4] = {0, 0, 0, 0};
  const CPatternManager* patterns = m_world != nullptr ? m_world->GetPatternManager() : nullptr;
  // Layers with the same material share a slot: A, B, A and ground give 0, 1, 0, 2. A layer
  // without a pattern, or whose material isn't found, takes the ground material.
  for (int layer = 0; layer < 4; ++layer) {
    CPskMaterial* material = groundMaterial;
    const CPattern* pattern = patterns != nullptr ? patterns->GetPattern(m_patterns[layer]) : nullptr;
    if (pattern != nullptr) {
      if (CPskMaterial* found = physics->FindMaterial(pattern->physicsMaterialName)) material = found;
    }
    auto at = std::find(materials.begin(), materials.end(), material);
    if (at == materials.end()) at = materials.insert(materials.end(), material);
    layerSlot[layer] = static_cast<uint8_t>(at - materials.begin());
  }

  // hs is the height of one sample unit; the other two turn a sample difference into a tangent
  // along a cell's side or diagonal. With a range of 327.67 and cells of 2, hs is 0.01, and 200
  // units along a side give 2 / 2 = 1, which is 45 degrees.
  const float hs = heightRange / 32767.0f;
  const float straight = hs / cellSize;
  const float diagonal = hs / (cellSize * std::sqrt(2.0f));
  std::vector<uint8_t> samples(size_t{m + 1} * (n + 1) * 6, 0);
  int32_t lowest = 32767;
  float steepest = 0.0f;
  for (uint32_t r = 0; r <= n; ++r) {
    for (uint32_t c = 0; c <= m; ++c) {
      const int32_t h = m_heights[size_t{r} * (m + 1) + c];
      // There is one more sample than cells each way, so the last ones borrow the last cell: with
      // 16 columns, sample 16 takes cell 15.
      const uint32_t cc = std::min(c, m == 0 ? 0 : m - 1), cr = std::min(r, n == 0 ? 0 : n - 1);
      const uint8_t layer = (m == 0 || n == 0) ? 0 : m_cellLayers[size_t{cr} * m + cc];
      uint8_t* record = &samples[(size_t{r} * (m + 1) + c) * 6];
      record[0] = static_cast<uint8_t>(h & 0xFF);
      record[1] = static_cast<uint8_t>((h >> 8) & 0xFF);
      record[2] = layerSlot[layer];
      record[3] = layerSlot[layer];
      record[4] = 0;
      lowest = std::min(lowest, h);
      if (m != 0 && n != 0) {
        const float right =
            static_cast<float>(std::abs(h - Local(static_cast<int32_t>(cc + 1), static_cast<int32_t>(cr))));
        const float diag =
            static_cast<float>(std::abs(h - Local(static_cast<int32_t>(cc + 1), static_cast<int32_t>(cr + 1))));
        const float up =
            static_cast<float>(std::abs(h - Local(static_cast<int32_t>(cc), static_cast<int32_t>(cr + 1))));
        steepest = std::max({steepest, right * straight, up * straight, diag * diagonal});
      }
    }
  }
  m_maxSlope = std::atan(steepest);

  const bool hadActor = m_actor != nullptr;
  int32_t keptValue = -1;
  uint8_t keptByte = 255;
  // The user values have to survive the rebuild, so they are read before the old actor is
  // released.
  if (hadActor) {
    keptValue = m_actor->m_userValue;
    keptByte = m_actor->m_userByte0;
    m_actor->Release();
    m_actor = nullptr;
  }
  if (m_layout != nullptr) {
    m_layout->Release();
    m_layout = nullptr;
  }

  m_layout = physics->CreateActorLayout("patch", true, false, kCollisionGroup);
  if (m_layout == nullptr) return;
  const float scales[3] = {cellSize, hs, -cellSize};
  m_layout->AddHeightField(materials, n + 1, m + 1, samples.data(), scales, -m_thickness);
  if ((m_flags & kFlagSlab) != 0) {
    // The box lies under the whole tile with its top at the lowest sample. The default thickness
    // of 0.5 makes it 0.6 deep, centred 0.3 below that sample; AddBox gets half sizes.
    const float depth = m_thickness + 0.1f;
    const float fm = static_cast<float>(m), fn = static_cast<float>(n);
    CMatTransform pose = kMatIdentityTransform;
    pose.position =
        CMatVector3(cellSize * fm / 2.0f, hs * static_cast<float>(lowest) - depth / 2.0f, -cellSize * fn / 2.0f);
    m_layout->AddBox(groundMaterial, CMatVector3(cellSize * fm / 2.0f, depth / 2.0f, cellSize * fn / 2.0f), pose);
  }
  CMatTransform place = kMatIdentityTransform;
  // The field extends from z = 0 to minus n cells, so the actor sits n cells past the origin: 16
  // rows of 2 units shift it by 32.
  place.position = CMatVector3(m_origin.x, m_origin.y, m_origin.z + static_cast<float>(n) * cellSize);
  m_actor = physics->CreateActor(m_layout, place);
  if (m_actor == nullptr) return;
  // A first actor, or one whose value was -1, gets its own table index; another value carries
  // over.
  m_actor->m_userValue = (!hadActor || keptValue == -1) ? m_actor->GetTableIndex() : keptValue;
  m_actor->m_userByte0 = keptByte;
}

}  // namespace PatchGround
