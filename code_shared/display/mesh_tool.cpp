/*
 * Makes the working copies a simplifier changes, so that the caller's arrays stay as they were. A
 * vertex array's format mask is turned into its concrete class, and that class's constructor then
 * makes either a copy or a new array. The tool owns the copies, while the source pointers are only
 * borrowed.
 */
#include "code_shared/display/mesh_tool.h"

#include "code_shared/display/indices.h"
#include "code_shared/display/vertices.h"

namespace {

// Calls `make` with a null pointer of the class the mask names.
template <class Make>
CDspVertices* ForClass(uint32_t format, Make make) {
  // The null pointer carries only a type and must not be dereferenced; `make` takes the class from
  // it. A new vertex class needs a case here, or both copying and creating give null for its mask.
  switch (format) {
    case 0x1u: return make(static_cast<CDspSimpleVertices*>(nullptr));
    case 0x8u: return make(static_cast<CDspRigidSkinnedVertices*>(nullptr));
    case 0xCu: return make(static_cast<CDspSkinnedVertices*>(nullptr));
    case 0x3000u: return make(static_cast<CDspTangentVertices*>(nullptr));
    case 0x8000u: return make(static_cast<CDspColorVertices*>(nullptr));
    case 0xC002u: return make(static_cast<CDspScreenVertices*>(nullptr));
    case 0x20001u: return make(static_cast<CDspUVVertices*>(nullptr));
    case 0x20801u: return make(static_cast<CDspStdVertices*>(nullptr));
    case 0x28001u: return make(static_cast<CDspStdColoredVertices*>(nullptr));
    case 0x40000u: return make(static_cast<CDsp2ndUVVertices*>(nullptr));
    case 0x200000u: return make(static_cast<CDspSingleScalarVertices*>(nullptr));
    case 0x4000001u: return make(static_cast<CDspCompressed16ByteVertices*>(nullptr));
    case 0xC018021u: return make(static_cast<CDspCompressed32ByteVertices*>(nullptr));
    default: return nullptr;
  }
}

}  // namespace

CDspVertices* CDspMeshTool::CopyVertices(const CDspVertices& source) {
  return ForClass(source.GetFormat(), [&](auto* kind) -> CDspVertices* {
    using Kind = std::remove_pointer_t<decltype(kind)>;
    // The cast is unchecked: GetFormat must name the real class of the object.
    return new Kind(static_cast<const Kind&>(source));
  });
}

CDspVertices* CDspMeshTool::NewVertices(uint32_t format, uint32_t count) {
  return ForClass(format, [&](auto* kind) -> CDspVertices* {
    using Kind = std::remove_pointer_t<decltype(kind)>;
    return new Kind(count, 0);
  });
}

CDspMeshTool::CDspMeshTool(CDspIndices* indices, CDspVertices* vertices)
    : m_sourceIndices(indices), m_sourceVertices(vertices) {
  // Both arguments must be non-null, since they are dereferenced at once. The vertex copy can
  // still be null when the mask is not in the table.
  m_vertices = CopyVertices(*vertices);
  // The index width is kept, and Is32Bit alone decides which class the cast assumes.
  if (indices->Is32Bit()) m_indices = new CDspBigIndices(static_cast<const CDspBigIndices&>(*indices));
  else m_indices = new CDspStdIndices(static_cast<const CDspStdIndices&>(*indices));
}

CDspMeshTool::~CDspMeshTool() {
  delete m_vertices;
  delete m_indices;
}
