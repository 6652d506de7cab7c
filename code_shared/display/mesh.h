#pragma once
// Drawable geometry: up to four vertex streams, one index array, a primitive
// type and count, a bounding box and a small cache of vertex declarations
// per requested vertex-format mask. A mesh draws itself with every pass of a
// material. CDspStaticMesh is the mesh over arrays given to it or read from
// stored mesh data. Meshes are drawn and read on the display thread.

#include <cstdint>
#include <string>

#include "code_shared/display/array.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"

class CBaseStreamIn;
class CDspContext;
class CDspIndices;
class CDspMaterial;
class CDspMaterialDynamicData;
class CDspVertices;
class CDspView;

class CDspMesh {
 public:
  static constexpr uint32_t kMaxStreams = 4;

  CDspMesh() = default;
  CDspMesh(uint32_t vertexCount, uint32_t primitiveCount, uint32_t streamCount, int32_t primitiveType);
  virtual ~CDspMesh() = default;
  CDspMesh(const CDspMesh&) = delete;
  CDspMesh& operator=(const CDspMesh&) = delete;

  virtual CDspVertices* GetVertices(uint32_t stream) = 0;
  virtual CDspIndices* GetIndices() = 0;
  virtual int32_t GetReserved() const { return 0; }
  // The declaration (and the number of streams to bind) that feeds the
  // requested elements from this mesh's streams; -1 when none can.
  virtual int32_t GetStreamDeclaration(uint32_t requested, uint32_t& streamCount);

  // All passes of the material; the world transform is set when the
  // material's render flag 0x1 asks for it.
  void RenderTransformed(CDspView& view, const CMatTransform& world, CDspContext& context, CDspMaterial& material,
                         CDspMaterialDynamicData* data);
  void Render(CDspView& view, CDspContext& context, CDspMaterial& material, CDspMaterialDynamicData* data);

  uint32_t GetVertexCount() const { return m_vertexCount; }
  uint32_t GetStreamCount() const { return m_streamCount; }
  uint32_t GetPrimitiveCount() const { return m_primitiveCount; }
  int32_t GetPrimitiveType() const { return m_primitiveType; }
  const CMatBoundingBox& GetBoundingBox() const { return m_box; }
  uint32_t GetDeclarationCacheSize() const { return m_declarations.GetCount(); }

 protected:
  uint32_t m_vertexCount = 0;
  uint32_t m_streamCount = 0;
  uint32_t m_primitiveCount = 0;
  int32_t m_primitiveType = 0;
  CMatBoundingBox m_box{CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)};

 private:
  struct DeclarationEntry {
    uint32_t requested;
    int32_t handle;
    uint32_t streamCount;
  };

  void Draw(CDspView& view, const CMatTransform* world, CDspContext& context, CDspMaterial& material,
            CDspMaterialDynamicData* data);

  CDspArray<DeclarationEntry, false> m_declarations;
};

// CPU copies of a mesh's geometry: 16-bit indices and (x, y, z, 1) points.
struct CDspMeshGeometry {
  CDspArray<uint16_t, true> indices;
  CDspArray<CDspFloat4, true> points;
};

class CDspStaticMesh : public CDspMesh {
 public:
  // `box` is min x, y, z, then max x, y, z. An index count or vertex count
  // of -1 takes the array's own count.
  CDspStaticMesh(const float* box, CDspIndices* indices, CDspVertices* vertices0, CDspVertices* vertices1,
                 int32_t indexCount, int32_t vertexCount, bool ownsArrays, int32_t primitiveType);
  // Reads a stored static mesh. A mesh that does not read whole and
  // consistent is left without streams (IsValid false, GetError tells) and
  // the stream is marked failed.
  explicit CDspStaticMesh(CBaseStreamIn& stream);
  ~CDspStaticMesh() override;

  CDspVertices* GetVertices(uint32_t stream) override { return stream < kMaxStreams ? m_vertices[stream] : nullptr; }
  CDspIndices* GetIndices() override { return m_indices; }

  // One blend record per vertex from the skinned stream; false (and an empty
  // array) when the mesh has none.
  bool ExtractBlendData(CDspArray<CDspSkinRecord, true>& out);
  // The indices and positions. A mesh with 32-bit indices cannot give 16-bit
  // ones: both arrays stay empty and the answer is false.
  bool ExtractGeometry(CDspMeshGeometry& out);

  bool IsValid() const { return m_valid; }
  const std::string& GetError() const { return m_error; }

 private:
  void Fail(CBaseStreamIn& stream, const char* message);
  void DeleteArrays();

  bool m_ownsArrays = false;
  CDspVertices* m_vertices[kMaxStreams] = {};
  CDspIndices* m_indices = nullptr;
  bool m_valid = true;
  std::string m_error;
};

// A vertex array of a stored format mask read from a stream; null for a mask
// that names no class.
CDspVertices* DspReadStoredVertices(uint32_t format, CBaseStreamIn& stream, uint32_t count);
