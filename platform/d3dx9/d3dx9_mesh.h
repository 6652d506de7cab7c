#pragma once
// Indexed triangle meshes with vertex-count simplification, shaped like the
// helper library's mesh calls. Vertex and index data live in CPU memory (the
// mesh is only filled, simplified and read back, never drawn), so the device
// is kept but not used.
#include <cstdint>

#include "platform/d3d9/d3d9.h"

constexpr std::uint32_t D3DXMESH_32BIT = 0x001;
constexpr std::uint32_t D3DXMESH_VB_MANAGED = 0x010;
constexpr std::uint32_t D3DXMESH_IB_MANAGED = 0x200;
constexpr std::uint32_t D3DXMESH_MANAGED = D3DXMESH_VB_MANAGED | D3DXMESH_IB_MANAGED;

constexpr std::uint32_t D3DXMESHSIMP_VERTEX = 0x1;
constexpr std::uint32_t D3DXMESHSIMP_FACE = 0x2;

struct D3DXATTRIBUTEWEIGHTS {
  float Position = 1.0f;
  float Boundary = 1.0f;
  float Normal = 1.0f;
  float Diffuse = 0.0f;
  float Specular = 0.0f;
  float Texcoord[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  float Tangent = 0.0f;
  float Binormal = 0.0f;
};

class ID3DXMesh {
 public:
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual std::uint32_t GetNumFaces() = 0;
  virtual std::uint32_t GetNumVertices() = 0;
  virtual std::uint32_t GetOptions() = 0;
  virtual std::uint32_t GetNumBytesPerVertex() = 0;
  // Copies the declaration with its end marker (at most D3DMAXDECLLENGTH + 1 records).
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements) = 0;
  virtual HRESULT LockVertexBuffer(std::uint32_t flags, void** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(std::uint32_t flags, void** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  // Three values per face: the face across each edge, 0xFFFFFFFF for none.
  // Vertices closer than `epsilon` in every coordinate count as one.
  virtual HRESULT GenerateAdjacency(float epsilon, std::uint32_t* adjacency) = 0;

 protected:
  virtual ~ID3DXMesh() = default;
};

// Bytes of one vertex of stream 0 of the declaration (ended by D3DDECL_END).
std::uint32_t D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* elements, std::uint32_t stream);

// A mesh of zeroed buffers. 16-bit meshes hold at most 65535 vertices. The
// declaration needs a FLOAT3 POSITION0 element in stream 0.
HRESULT D3DXCreateMesh(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                       const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device, ID3DXMesh** mesh);

// A new mesh reduced by edge collapses until it has at most `minValue`
// vertices (D3DXMESHSIMP_VERTEX) or faces (D3DXMESHSIMP_FACE), or until no
// collapse is left. Vertices keep their bytes; unused ones are dropped in
// order. The weights only steer the choice of collapses in the original
// library; here positions decide, and attribute seams are kept.
HRESULT D3DXSimplifyMesh(ID3DXMesh* mesh, const std::uint32_t* adjacency, const D3DXATTRIBUTEWEIGHTS* weights,
                         const float* vertexWeights, std::uint32_t minValue, std::uint32_t options, ID3DXMesh** out);
