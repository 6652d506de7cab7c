// Feeds arbitrary bytes to the cooked-mesh reader and, when they read, reads
// the triangles back and casts a ray at a static actor made of the mesh.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/triangle_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static CPskMainNX* physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
  CPskTriangleMesh* mesh = physics->CreateTriangleMesh(data, static_cast<uint32_t>(size));
  std::vector<uint32_t> indices;
  std::vector<CMatVector3> vertices;
  mesh->GetIndices(indices);
  mesh->GetVertices(vertices);
  if (indices.size() != size_t{mesh->GetTriangleCount()} * 3 || vertices.size() != mesh->GetVertexCount())
    __builtin_trap();
  for (uint32_t index : indices)
    if (index >= vertices.size()) __builtin_trap();
  if (mesh->GetTriangleCount() > 0) {
    CPskActorLayout* layout = physics->CreateActorLayout("mesh", true, false, 10);
    layout->AddTriangleMesh(mesh);
    CPskActor* actor = physics->CreateActor(layout, kMatIdentityTransform);
    physics->Raycast(CMatVector3(0.0f, 100.0f, 0.0f), CMatVector3(0.0f, -1.0f, 0.0f), 0xFFFFFFFFu, 200.0f, false);
    if (actor != nullptr) actor->Release();
    layout->Release();
  }
  mesh->Release();
  return 0;
}
