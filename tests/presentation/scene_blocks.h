#pragma once
// A box of a test scene: drawn in one colour and standing in the physics
// scene as a static actor of a collision group, so that rays meet what the
// picture shows.

#include <cstdint>
#include <cstring>
#include <memory>

#include "code_shared/display/indices.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/mono_color_material.h"
#include "code_shared/display/vertices.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main.h"

namespace preview_test {

// A box drawn in one colour, with its static physics actor in the group.
class Block {
 public:
  Block(CPskMain& physics, int32_t group, const CMatVector3& centre, const CMatVector3& half, const CMatColor& color)
      : m_material(color, 1.0f, 3) {
    CPskActorLayout* layout = physics.CreateActorLayout("block", true, false, group);
    layout->AddBox(physics.GetMaterial("block"), half, kMatIdentityTransform);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = centre;
    m_actor = physics.CreateActor(layout, pose);
    layout->Release();

    auto* vertices = new CDspSimpleVertices(8, 0);
    auto* indices = new CDspStdIndices(36, 0);
    void* data = nullptr;
    if (vertices->LockAll(data)) {
      auto* p = static_cast<CMatVector3*>(data);
      for (int i = 0; i < 8; ++i)
        p[i] = centre + CMatVector3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
      vertices->Unlock();
    }
    static const uint16_t kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    if (indices->LockAll(data)) {
      std::memcpy(data, kFaces, sizeof(kFaces));
      indices->Unlock();
    }
    const CMatVector3 low = centre - half;
    const CMatVector3 high = centre + half;
    const float box[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
    m_mesh = std::make_unique<CDspStaticMesh>(box, indices, vertices, nullptr, -1, -1, true, DspTriangleList);
  }
  ~Block() { m_actor->Release(); }
  void Draw(CDspView& view, CDspContext& context) {
    m_mesh->RenderTransformed(view, kMatIdentityTransform, context, m_material, nullptr);
  }

 private:
  CDspMonoColorMaterial m_material;
  CPskActor* m_actor = nullptr;
  std::unique_ptr<CDspStaticMesh> m_mesh;
};

}  // namespace preview_test
