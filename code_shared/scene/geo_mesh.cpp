/*
 * Reads an index list and then a vertex list, and accepts them only if every index has a vertex,
 * so that later users can look up points without testing. A failure in the vertex part or in this
 * test empties both lists.
 */
#include "code_shared/scene/geo_mesh.h"

#include "code_shared/base/stream_in.h"

bool CScnGeoMesh::Read(CBaseStreamIn& stream) {
  indices.Clear();
  points.Clear();
  uint32_t version = 0;
  StreamReadU32(stream, version);
  if (stream.HasFailed()) return false;
  if (version != 1) return true;
  uint32_t indexCount = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, 2, indexCount) || !indices.Resize(indexCount)) return false;
  for (uint16_t& index : indices) StreamReadU16(stream, index);
  uint32_t vertexCount = 0;
  if (stream.HasFailed() || !BaseStreamDetail::ReadStoredCount(stream, 16, vertexCount) ||
      !points.Resize(vertexCount)) {
    indices.Clear();
    return false;
  }
  bool ok = vertexCount == 0 || stream.Read(points.GetData(), vertexCount * 16u);
  // With 8 vertices index 7 passes and 8 fails; with no vertices any index fails.
  for (uint16_t index : indices) ok = ok && index < vertexCount;
  if (!ok) {
    indices.Clear();
    points.Clear();
  }
  return ok;
}
