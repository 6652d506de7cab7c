#pragma once
// The mesh tool over the image layer's mesh simplification.

#include "code_shared/display/mesh_tool.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9_mesh.h"

class CDspMeshToolDX9 : public CDspMeshTool {
 public:
  CDspMeshToolDX9(CDspIndices* indices, CDspVertices* vertices, IDirect3DDevice9* device);
  ~CDspMeshToolDX9() override;

  bool Simplify(float ratio) override;
  ID3DXMesh* GetMesh() const { return m_mesh; }
  // The vertex count Simplify asks for (the ratio of the mesh's, truncated).
  uint32_t GetLastTarget() const { return m_lastTarget; }

 private:
  void BuildMesh();

  IDirect3DDevice9* m_device;
  ID3DXMesh* m_mesh = nullptr;
  uint32_t m_lastTarget = 0;
};
