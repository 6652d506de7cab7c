/*
 * Keeps triangle meshes in plain byte vectors and reduces them with meshoptimizer. D3DXCreateMesh
 * checks the declaration, derives the stride and position offset from it and allocates zeroed
 * buffers, which the caller fills through the lock calls. D3DXSimplifyMesh reads the indices
 * widened to 32 bits and the positions as packed floats, obtains a shorter index list, renumbers
 * the vertices still in use and copies their bytes into a second mesh with the same declaration,
 * options and device. Indices must be in place before adjacency or simplification is asked for,
 * since both work from the stored buffers.
 */
#include "platform/d3dx9/d3dx9_mesh.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace d3dx9_mesh {

// Types not listed count as 4 bytes, so a type of another size needs its own case or strides come
// out wrong.
std::uint32_t TypeSize(std::uint8_t type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    case D3DDECLTYPE_UNUSED: return 0;
    default: return 4;
  }
}

class Mesh final : public ID3DXMesh {
 public:
  Mesh(std::uint32_t options, std::vector<D3DVERTEXELEMENT9> declaration, std::uint32_t stride,
       std::uint32_t positionOffset, IDirect3DDevice9* device)
      : options_(options), declaration_(std::move(declaration)), stride_(stride), positionOffset_(positionOffset),
        device_(device) {
    if (device_) device_->AddRef();
  }
  ~Mesh() override {
    if (device_) device_->Release();
  }

  // Sets the counts only after both allocations have worked, so a failed mesh still reports 0
  // faces and 0 vertices. 50 faces with 16-bit indices take 50 * 3 * 2 = 300 bytes.
  HRESULT Allocate(std::uint32_t faces, std::uint32_t vertices) {
    try {
      vertices_.assign(std::size_t{vertices} * stride_, 0);
      indices_.assign(std::size_t{faces} * 3 * IndexBytes(), 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    faces_ = faces;
    vertexCount_ = vertices;
    return D3D_OK;
  }

  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  std::uint32_t GetNumFaces() override { return faces_; }
  std::uint32_t GetNumVertices() override { return vertexCount_; }
  std::uint32_t GetOptions() override { return options_; }
  std::uint32_t GetNumBytesPerVertex() override { return stride_; }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements) override {
    if (!elements) return D3DERR_INVALIDCALL;
    std::copy(declaration_.begin(), declaration_.end(), elements);
    return D3D_OK;
  }
  // Hands out the live storage and ignores the flags, so writes land at once and unlocking has
  // nothing to do. The vector is not resized after Allocate, so the pointer holds as long as the
  // mesh.
  HRESULT LockVertexBuffer(std::uint32_t, void** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = vertices_.data();
    return D3D_OK;
  }
  HRESULT UnlockVertexBuffer() override { return D3D_OK; }
  HRESULT LockIndexBuffer(std::uint32_t, void** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = indices_.data();
    return D3D_OK;
  }
  HRESULT UnlockIndexBuffer() override { return D3D_OK; }

  // Maps each welded edge to the faces using it, then looks every edge up again to find another
  // face. Faces (0,1,2) and (2,1,3) share edge 1-2, giving {none, 1, none} and {0, none, none}.
  // Stored indices must be below the vertex count.
  HRESULT GenerateAdjacency(float epsilon, std::uint32_t* adjacency) override {
    if (!adjacency) return D3DERR_INVALIDCALL;
    const std::vector<std::uint32_t> canonical = WeldedVertices(epsilon);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> edges;
    const std::vector<std::uint32_t> indices = Indices();
    for (std::uint32_t f = 0; f < faces_; ++f) {
      for (std::uint32_t e = 0; e < 3; ++e) {
        const std::uint32_t a = canonical[indices[f * 3 + e]], b = canonical[indices[f * 3 + (e + 1) % 3]];
        // Ordering the pair makes the key independent of the direction in which a face runs along
        // the edge.
        edges[std::minmax(a, b)].push_back(f);
      }
    }
    for (std::uint32_t f = 0; f < faces_; ++f) {
      for (std::uint32_t e = 0; e < 3; ++e) {
        const std::uint32_t a = canonical[indices[f * 3 + e]], b = canonical[indices[f * 3 + (e + 1) % 3]];
        std::uint32_t neighbour = 0xFFFFFFFFu;
        // When three or more faces meet at an edge, the lowest-numbered other face is taken.
        // Comparing with f also skips a degenerate face listed twice under one edge.
        for (std::uint32_t other : edges[std::minmax(a, b)]) {
          if (other != f) {
            neighbour = other;
            break;
          }
        }
        adjacency[f * 3 + e] = neighbour;
      }
    }
    return D3D_OK;
  }

  std::uint32_t IndexBytes() const { return (options_ & D3DXMESH_32BIT) ? 4u : 2u; }
  std::uint32_t Stride() const { return stride_; }
  const std::vector<D3DVERTEXELEMENT9>& Declaration() const { return declaration_; }
  IDirect3DDevice9* Device() const { return device_; }
  const std::uint8_t* VertexBytes() const { return vertices_.data(); }

  std::vector<std::uint32_t> Indices() const {
    std::vector<std::uint32_t> out(std::size_t{faces_} * 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (IndexBytes() == 4) {
        std::memcpy(&out[i], &indices_[i * 4], 4);
      } else {
        std::uint16_t v;
        std::memcpy(&v, &indices_[i * 2], 2);
        out[i] = v;
      }
    }
    return out;
  }

  // Expects three values for each face given to Allocate. Cutting to 16 bits loses nothing while
  // values stay below the vertex count, as D3DXCreateMesh limits such meshes to 65535 vertices.
  void SetIndices(const std::vector<std::uint32_t>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (IndexBytes() == 4) {
        std::memcpy(&indices_[i * 4], &values[i], 4);
      } else {
        const auto v = static_cast<std::uint16_t>(values[i]);
        std::memcpy(&indices_[i * 2], &v, 2);
      }
    }
  }

  std::vector<float> Positions() const {
    std::vector<float> out(std::size_t{vertexCount_} * 3);
    for (std::size_t v = 0; v < vertexCount_; ++v)
      std::memcpy(&out[v * 3], &vertices_[v * stride_ + positionOffset_], 12);
    return out;
  }

 private:
  // For each vertex, the lowest vertex whose position is within epsilon.
  std::vector<std::uint32_t> WeldedVertices(float epsilon) const {
    const std::vector<float> p = Positions();
    std::vector<std::uint32_t> order(vertexCount_);
    for (std::uint32_t i = 0; i < vertexCount_; ++i) order[i] = i;
    // Sorting by x lets the inner loop stop at the first vertex more than epsilon further along.
    // With epsilon 0.01 and x values 0, 0.005 and 0.5, the scan from the first vertex tests the
    // second and ends at the third.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return p[a * 3] < p[b * 3]; });
    std::vector<std::uint32_t> canonical(vertexCount_);
    for (std::uint32_t i = 0; i < vertexCount_; ++i) canonical[i] = i;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::uint32_t a = order[i];
      for (std::size_t j = i + 1; j < order.size() && p[order[j] * 3] - p[a * 3] <= epsilon; ++j) {
        const std::uint32_t b = order[j];
        if (std::abs(p[a * 3 + 1] - p[b * 3 + 1]) <= epsilon && std::abs(p[a * 3 + 2] - p[b * 3 + 2]) <= epsilon) {
          const std::uint32_t low = std::min(canonical[a], canonical[b]);
          canonical[a] = canonical[b] = low;
        }
      }
    }
    // Chains of near vertices settle on their lowest member.
    for (std::uint32_t i = 0; i < vertexCount_; ++i) canonical[i] = canonical[canonical[i]];
    return canonical;
  }

  std::atomic<std::uint32_t> refs_{1};
  std::uint32_t options_;
  std::vector<D3DVERTEXELEMENT9> declaration_;
  std::uint32_t stride_;
  std::uint32_t positionOffset_;
  IDirect3DDevice9* device_;
  std::uint32_t faces_ = 0;
  std::uint32_t vertexCount_ = 0;
  std::vector<std::uint8_t> vertices_;
  std::vector<std::uint8_t> indices_;
};

// Renumbers the used vertices from 0 in their old order. Referenced slots are first marked 0, then
// each gets the next number: {4,2,4} with 5 vertices turns into {1,0,1}, used becomes 2, and the
// slots of vertices 0, 1 and 3 stay 0xFFFFFFFF. Each index must be below vertexCount.
std::vector<std::uint32_t> CompactInPlace(std::vector<std::uint32_t>& indices, std::uint32_t vertexCount,
                                          std::uint32_t& used) {
  std::vector<std::uint32_t> remap(vertexCount, 0xFFFFFFFFu);
  for (std::uint32_t i : indices) remap[i] = 0;
  used = 0;
  for (auto& r : remap)
    if (r == 0) r = used++;
  for (auto& i : indices) i = remap[i];
  return remap;
}

}  // namespace d3dx9_mesh

// Takes the furthest element end rather than a sum, so element order does not matter and gaps
// count. FLOAT3 at 0 and FLOAT2 at 16 give max(12, 24) = 24. A null declaration gives 0.
std::uint32_t D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* elements, std::uint32_t stream) {
  std::uint32_t size = 0;
  for (std::uint32_t i = 0; elements && i < D3DMAXDECLLENGTH && elements[i].Stream != 0xFF; ++i) {
    if (elements[i].Stream == stream)
      size = std::max(size, elements[i].Offset + d3dx9_mesh::TypeSize(elements[i].Type));
  }
  return size;
}

HRESULT D3DXCreateMesh(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                       const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device, ID3DXMesh** mesh) {
  if (!mesh || !declaration || faces == 0 || vertices == 0) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  if (!(options & D3DXMESH_32BIT) && vertices > 0xFFFF) return D3DERR_INVALIDCALL;
  // Our own cap: the mesh tool only ever hands over in-memory arrays.
  if (faces > (1u << 26) || vertices > (1u << 26)) return E_OUTOFMEMORY;
  std::vector<D3DVERTEXELEMENT9> decl;
  std::uint32_t positionOffset = 0xFFFFFFFFu;
  for (std::uint32_t i = 0;; ++i) {
    // The end marker may sit at index D3DMAXDECLLENGTH at the latest; this stops the walk over an
    // unterminated array.
    if (i > D3DMAXDECLLENGTH) return D3DERR_INVALIDCALL;
    decl.push_back(declaration[i]);
    if (declaration[i].Stream == 0xFF) break;
    if (declaration[i].Stream == 0 && declaration[i].Usage == D3DDECLUSAGE_POSITION && declaration[i].UsageIndex == 0 &&
        declaration[i].Type == D3DDECLTYPE_FLOAT3)
      positionOffset = declaration[i].Offset;
  }
  if (positionOffset == 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
  // The position element belongs to stream 0, so the stride is at least positionOffset + 12 and
  // the 12-byte reads in Positions stay inside each vertex.
  const std::uint32_t stride = D3DXGetDeclVertexSize(declaration, 0);
  auto* created = new (std::nothrow) d3dx9_mesh::Mesh(options, std::move(decl), stride, positionOffset, device);
  if (!created) return E_OUTOFMEMORY;
  const HRESULT hr = created->Allocate(faces, vertices);
  if (D3DFailed(hr)) {
    created->Release();
    return hr;
  }
  *mesh = created;
  return D3D_OK;
}

HRESULT D3DXSimplifyMesh(ID3DXMesh* mesh, const std::uint32_t*, const D3DXATTRIBUTEWEIGHTS*, const float*,
                         std::uint32_t minValue, std::uint32_t options, ID3DXMesh** out) {
  if (!mesh || !out || !(options & (D3DXMESHSIMP_VERTEX | D3DXMESHSIMP_FACE))) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The cast holds only for meshes made by D3DXCreateMesh.
  auto* source = static_cast<d3dx9_mesh::Mesh*>(mesh);
  const std::uint32_t vertexCount = source->GetNumVertices();
  std::vector<std::uint32_t> indices = source->Indices();
  for (std::uint32_t i : indices)
    if (i >= vertexCount) return D3DERR_INVALIDCALL;
  const std::vector<float> positions = source->Positions();
  const bool byVertex = (options & D3DXMESHSIMP_VERTEX) != 0;

  std::vector<std::uint32_t> result = indices;
  std::uint32_t used = vertexCount;
  // Unreferenced vertices are dropped first. That alone may meet a vertex target, and the
  // simplifier is then skipped.
  std::vector<std::uint32_t> remap = d3dx9_mesh::CompactInPlace(result, vertexCount, used);
  const auto reached = [&](std::uint32_t vertices, std::size_t indexCount) {
    return byVertex ? vertices <= minValue : indexCount / 3 <= minValue;
  };
  if (!reached(used, result.size())) {
    // The simplifier aims at an index count; shrink the aim until the vertex
    // (or face) target is met or nothing more collapses.
    std::size_t target =
        byVertex ? indices.size() * minValue / std::max<std::uint32_t>(vertexCount, 1) : std::size_t{minValue} * 3;
    // One more than the full count, so the first attempt is not taken for a stall. With 600
    // indices, 100 vertices and a limit of 50 vertices, the target starts at 600 * 50 / 100 = 300
    // and then goes 225, 168, 126.
    std::size_t previous = indices.size() + 1;
    for (int attempt = 0; attempt < 16; ++attempt) {
      target -= target % 3;
      // Each attempt restarts from the full index list. The simplifier may write up to that many
      // indices, so the output has that size until the real count is known.
      std::vector<std::uint32_t> simplified(indices.size());
      const std::size_t count = meshopt_simplify(simplified.data(), indices.data(), indices.size(), positions.data(),
                                                 vertexCount, 12, target, 1.0f, 0, nullptr);
      simplified.resize(count);
      result = simplified;
      remap = d3dx9_mesh::CompactInPlace(result, vertexCount, used);
      // A pass that yields no fewer indices than the one before, or a target below one triangle,
      // also ends the search. The last result is then used even if the limit was missed.
      if (reached(used, result.size()) || count == 0 || count >= previous || target < 3) break;
      previous = count;
      target = target * 3 / 4;
    }
  }
  if (result.empty()) return E_FAIL;  // nothing left to make a mesh of

  const std::vector<D3DVERTEXELEMENT9>& decl = source->Declaration();
  ID3DXMesh* created = nullptr;
  HRESULT hr = D3DXCreateMesh(static_cast<std::uint32_t>(result.size() / 3), used, source->GetOptions(), decl.data(),
                              source->Device(), &created);
  if (D3DFailed(hr)) return hr;
  auto* target = static_cast<d3dx9_mesh::Mesh*>(created);
  void* vertexData = nullptr;
  target->LockVertexBuffer(0, &vertexData);
  auto* dst = static_cast<std::uint8_t*>(vertexData);
  const std::uint32_t stride = source->Stride();
  for (std::uint32_t v = 0; v < vertexCount; ++v) {
    if (remap[v] != 0xFFFFFFFFu)
      std::memcpy(dst + std::size_t{remap[v]} * stride, source->VertexBytes() + std::size_t{v} * stride, stride);
  }
  target->UnlockVertexBuffer();
  target->SetIndices(result);
  *out = created;
  return D3D_OK;
}
