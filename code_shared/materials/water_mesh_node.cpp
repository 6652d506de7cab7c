/*
 * Keeps the draw settings of one water patch, hands them with grid and material to the render
 * list, and saves and restores them. SetGrid writes the cell layout into vector 1 and remembers
 * the inverse extents; SetLightMaps multiplies its scales by those, so the grid has to be set
 * first. Grid and material are borrowed pointers, while the block belongs to the node. Saving
 * leaves out vector 1, so a loaded node keeps the layout it already had.
 */
#include "code_shared/materials/water_mesh_node.h"

#include <new>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/materials/water.h"
#include "code_shared/scene/list.h"

namespace water_mesh_node {

void SetVector(CDspMaterialDynamicData& data, uint32_t index, float a, float b, float c, float d) {
  float* v = data.Vectors[index].v;
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}

void WriteVector(CBaseStreamOut& stream, const float* v) {
  for (int i = 0; i < 4; ++i) StreamWriteF32(stream, v[i]);
}

void ReadVector(CBaseStreamIn& stream, float* v) {
  for (int i = 0; i < 4; ++i) StreamReadF32(stream, v[i]);
}

}  // namespace water_mesh_node

using namespace water_mesh_node;

CScnWaterMeshNode::CScnWaterMeshNode(const CMatTransform& transform, CMtlWater* material, CDspMeshGrid* grid)
    : CScnNode(transform), m_material(material), m_grid(grid),
      m_data(std::make_unique<CDspMaterialDynamicData>(4, 2, 0, 0)) {
  flags |= kDrawn | kWaterFlag;
  SetVector(*m_data, 0, 1, 1, 0, 0);
  // A negative y makes the material ask for plain positions until a grid is set.
  SetVector(*m_data, 1, 0, -1, 0, 1);
  SetVector(*m_data, 2, 1, 1, 0, 0);
  SetVector(*m_data, 3, 1, 1, 0, 0);
  m_data->Words[0] = static_cast<uint32_t>(-1);
  m_data->Words[1] = static_cast<uint32_t>(-1);
  UpdateBounds();
}

CScnWaterMeshNode::~CScnWaterMeshNode() = default;

// For 10 columns and 5 rows of size 2 the extents are 20 and 10, giving scales 0.05 and -0.1 and
// vector 1 = (2, 1, -2, 11). A zero extent yields a scale of 0 instead of a division by zero.
void CScnWaterMeshNode::SetGrid(float cellSize, uint32_t columns, uint32_t rows) {
  const float width = static_cast<float>(columns) * cellSize;
  const float depth = cellSize * static_cast<float>(rows);
  m_uScale = width != 0.0f ? 1.0f / width : 0.0f;
  m_vScale = depth != 0.0f ? 1.0f / -depth : 0.0f;
  SetVector(*m_data, 1, cellSize, 1, -cellSize, static_cast<float>(columns) + 1.0f);
}

void CScnWaterMeshNode::SetLightMaps(int32_t id0, int32_t id1, const float (&transform0)[4],
                                     const float (&transform1)[4]) {
  m_data->Words[0] = static_cast<uint32_t>(id0);
  m_data->Words[1] = static_cast<uint32_t>(id1);
  SetVector(*m_data, 2, transform0[0] * m_uScale, transform0[1] * m_vScale, transform0[2], transform0[3]);
  SetVector(*m_data, 3, transform1[0] * m_uScale, transform1[1] * m_vScale, transform1[2], transform1[3]);
}

void CScnWaterMeshNode::Save(CBaseStreamOut& stream) const {
  CScnNode::Save(stream);
  StreamWriteU8(stream, kVersion);
  WriteVector(stream, m_data->Vectors[0].v);
  WriteVector(stream, m_data->Vectors[2].v);
  StreamWriteU32(stream, m_data->Words[0]);
  WriteVector(stream, m_data->Vectors[3].v);
  StreamWriteU32(stream, m_data->Words[1]);
}

bool CScnWaterMeshNode::Load(CBaseStreamIn& stream) {
  if (!CScnNode::Load(stream)) return false;
  if (loadVersion != 0) {
    // Reads go into a copy because failure is tested once, after the last field; the base part has
    // already been loaded by then.
    CDspMaterialDynamicData loaded = *m_data;
    uint8_t version = 0;
    StreamReadU8(stream, version);
    // Versions below 3 start with a word that is read only to keep the stream position right; of
    // these, just version 2 goes on with vector 0.
    if (version < 3) {
      uint32_t dropped = 0;
      StreamReadU32(stream, dropped);
      if (version == 2) ReadVector(stream, loaded.Vectors[0].v);
    } else {
      ReadVector(stream, loaded.Vectors[0].v);
      if (version >= 4) {
        ReadVector(stream, loaded.Vectors[2].v);
        StreamReadU32(stream, loaded.Words[0]);
      }
      if (version >= 5) {
        ReadVector(stream, loaded.Vectors[3].v);
        StreamReadU32(stream, loaded.Words[1]);
      } else {
        // Versions 3 and 4 hold no second light map, so it repeats the first: the one just read
        // for version 4, the node's current one for version 3.
        loaded.Vectors[3] = loaded.Vectors[2];
        loaded.Words[1] = loaded.Words[0];
      }
    }
    // A record cut short changes nothing of the node's own part.
    if (stream.HasFailed()) return false;
    *m_data = loaded;
  }
  UpdateBounds();
  return true;
}

void CScnWaterMeshNode::UpdateLocalBounds() {
  if (m_grid == nullptr || m_material == nullptr || m_material->GetTemplate() == nullptr) return;
  const CMtlWaterTemplate& water = *m_material->GetTemplate();
  const CMatBoundingBox& box = m_grid->GetBoundingBox();
  const float top = water.GetYOffset();
  // The water's offset is the top and the box reaches twice the amplitude sum below it: offset 10
  // and sum 1.5 give y from 7 to 10.
  localBox = CMatBoundingBox(CMatVector3(box.min.x, top - 2.0f * water.GetAmplitudeSum(), box.min.z),
                             CMatVector3(box.max.x, top, box.max.z));
}

void CScnWaterMeshNode::AddRenderItems(CScnList& list, CDspContext*, CScnListEntry* entry) {
  if (m_grid == nullptr || m_material == nullptr) return;
  AddRenderItem(list, entry, m_grid, m_material, m_data.get(), nullptr);
}

// Answers null instead of throwing when memory runs out, so callers must test the result. The copy
// points at the same material and grid.
CScnNode* CScnWaterMeshNode::Clone() const {
  try {
    auto* copy = new CScnWaterMeshNode(transform, m_material, m_grid);
    copy->CopyFrom(*this);
    return copy;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
