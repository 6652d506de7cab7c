/*
 * Collects shapes and body settings into an engine actor descriptor and creates actors from it.
 * CPskLayoutNX owns the shape descriptors, with meshes in a list of their own so that they can be
 * removed again. CPskActorLayoutNX forwards each shape change to it and then calls Rebuild, so
 * that the actor descriptor follows the lists. A body descriptor exists only for non-static
 * layouts. VisitShapes goes the other way and reports the collected shapes to a visitor.
 */
#include <cmath>

#include "code_shared/physics/main_nx.h"

namespace {

// A null material falls back to engine index 0.
uint16_t EngineIndex(CPskMaterial* material) {
  return material != nullptr ? static_cast<CPskMaterialNX*>(material)->GetEngineIndex() : 0;
}

}  // namespace

void CPskLayoutNX::AddBox(CPskMaterial* material, const CMatVector3& size, const CMatTransform& pose) {
  auto desc = std::make_unique<nx::ShapeDesc>();
  desc->type = nx::ShapeType::kBox;
  // The sign of a size is dropped, so (-2, 1, 3) gives the same box as (2, 1, 3).
  desc->dimensions = nx::Vec3{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)};
  desc->localPose = PskRawPose(pose);
  desc->materialIndex = EngineIndex(material);
  desc->group = static_cast<uint16_t>(m_group);
  m_shapes.push_back(std::move(desc));
}

void CPskLayoutNX::AddSphere(CPskMaterial* material, float radius, const CMatTransform& pose) {
  auto desc = std::make_unique<nx::ShapeDesc>();
  desc->type = nx::ShapeType::kSphere;
  desc->radius = std::fabs(radius);
  desc->localPose = PskRawPose(pose);
  desc->materialIndex = EngineIndex(material);
  desc->group = static_cast<uint16_t>(m_group);
  m_shapes.push_back(std::move(desc));
}

void CPskLayoutNX::AddCapsule(CPskMaterial* material, float radius, float height, const CMatTransform& pose) {
  auto desc = std::make_unique<nx::ShapeDesc>();
  desc->type = nx::ShapeType::kCapsule;
  desc->radius = std::fabs(radius);
  desc->height = std::fabs(height);
  desc->localPose = PskRawPose(pose);
  desc->materialIndex = EngineIndex(material);
  desc->group = static_cast<uint16_t>(m_group);
  m_shapes.push_back(std::move(desc));
}

void CPskLayoutNX::AddTriangleMesh(CPskTriangleMesh* mesh) {
  auto desc = std::make_unique<nx::ShapeDesc>();
  desc->type = nx::ShapeType::kMesh;
  desc->flags |= nx::kShapeFeatureIndices;
  desc->mesh = mesh != nullptr ? static_cast<CPskTriangleMeshNX*>(mesh)->GetEngineMesh() : nullptr;
  desc->group = static_cast<uint16_t>(m_group);
  m_meshShapes.push_back(std::move(desc));
}

// Compares engine meshes, not wrappers, so another wrapper around the same engine mesh also
// matches. Only the first match goes: a mesh added twice needs two removals. Without a match
// nothing changes.
void CPskLayoutNX::RemoveTriangleMesh(CPskTriangleMesh* mesh) {
  const std::shared_ptr<nx::TriangleMesh> engine =
      mesh != nullptr ? static_cast<CPskTriangleMeshNX*>(mesh)->GetEngineMesh() : nullptr;
  for (auto it = m_meshShapes.begin(); it != m_meshShapes.end(); ++it) {
    if ((*it)->mesh == engine) {
      m_meshShapes.erase(it);
      // The erase has invalidated the iterator, so the loop must not go on.
      return;
    }
  }
}

void CPskLayoutNX::AddHeightField(const std::vector<CPskMaterial*>& materials, uint32_t count1, uint32_t count2,
                                  const uint8_t* samples, const float scales[3], float thickness) {
  // Zero-filled, and widened to size_t before the multiplication so that the product is not
  // computed in 32 bits where size_t is larger.
  std::vector<uint32_t> buffer(size_t{count1} * count2);
  // The samples keep 7 bits of the material, as their format wants; the
  // whole index goes beside them, so that materials past 127 are not
  // mistaken for others. No index makes a hole.
  std::vector<uint16_t> fullMaterials(buffer.size(), 0);
  if (samples != nullptr) {
    for (uint32_t c = 0; c < count2; ++c) {
      for (uint32_t r = 0; r < count1; ++r) {
        // The input is stored line by line, the output with r running fastest, so the grid is
        // transposed. With count1 = 2 and count2 = 3, the sample r = 1, c = 0 is record 3 at byte
        // 18, and it lands at index 0 x 2 + 1 = 1.
        const uint8_t* record = samples + (size_t{r} * count2 + c) * 6;
        // Low byte first: 0x34, 0x12 gives 0x1234. A negative height keeps its 16-bit pattern,
        // since nothing is sign-extended into the upper half.
        const uint32_t height = uint32_t{record[0]} | (uint32_t{record[1]} << 8);
        const uint8_t slot = record[2];
        uint32_t material = 0;
        // A slot beyond the list leaves material 0 in both the packed sample and fullMaterials.
        if (slot < materials.size()) {
          fullMaterials[size_t{c} * count1 + r] = EngineIndex(materials[slot]);
          // Index 130 becomes 2 here, while fullMaterials keeps 130.
          material = fullMaterials[size_t{c} * count1 + r] & 0x7Fu;
        }
        // Bit 7 alternates like a chessboard: it is set where c + r is odd, so neighbouring cells
        // differ.
        const uint32_t tessellation = ((c + r) & 1u) << 7;
        // Height in the low 16 bits, then material with the alternating bit, then material again.
        // Height 0x0010 with material 3 in an odd cell gives 0x03830010.
        buffer[size_t{c} * count1 + r] = height | ((material | tessellation) << 16) | (material << 24);
      }
    }
  }
  nx::HeightFieldDesc fieldDesc;
  // Rows and columns are swapped against the input to match the transposed buffer.
  fieldDesc.nbRows = count2;
  fieldDesc.nbColumns = count1;
  fieldDesc.samples = samples != nullptr ? buffer.data() : nullptr;
  fieldDesc.materials = fullMaterials.data();
  fieldDesc.thickness = thickness;

  auto desc = std::make_unique<nx::ShapeDesc>();
  desc->type = nx::ShapeType::kHeightField;
  desc->heightField = nx::HeightField::create(fieldDesc);
  desc->heightScale = scales[1];
  desc->rowScale = scales[0];
  desc->columnScale = scales[2];
  desc->holeMaterial = 8;
  desc->group = static_cast<uint16_t>(m_group);
  m_shapes.push_back(std::move(desc));
}

// Plain shapes come first and meshes after them, whatever order they were added in. The pointers
// are borrowed: adding a shape does not move existing descriptors, but removing a mesh destroys
// one, so the list has to be built again after that.
void CPskLayoutNX::RebuildShapeList(std::vector<const nx::ShapeDesc*>& shapes) const {
  shapes.clear();
  for (const auto& shape : m_shapes) shapes.push_back(shape.get());
  for (const auto& shape : m_meshShapes) shapes.push_back(shape.get());
}

CPskActorLayoutNX::CPskActorLayoutNX(const std::string& name, bool isStatic, bool isKinematic, int16_t group)
    : CPskActorLayout(isStatic, name), m_shapes(group) {
  // The cast keeps the bits, so group -1 becomes 65535.
  m_actorDesc.group = static_cast<uint16_t>(group);
  // A static layout gets no body descriptor, which is why the body setters below test for null and
  // then do nothing.
  if (isStatic) return;
  m_bodyDesc = std::make_unique<nx::BodyDesc>();
  m_bodyDesc->solverIterationCount = 5;
  if (isKinematic) {
    m_bodyDesc->flags |= nx::kBodyKinematic;
    // Only a kinematic layout receives a mass here; a dynamic one is left to SetMass and
    // SetDensity.
    m_bodyDesc->mass = 10.0f;
  } else {
    m_bodyDesc->flags |= nx::kBodyVisualization;
  }
  // A borrowed pointer: m_bodyDesc must stay in place for as long as the descriptor is used. Later
  // setters write through m_bodyDesc and so reach the descriptor without a rebuild.
  m_actorDesc.body = m_bodyDesc.get();
}

CPskActorLayoutNX::~CPskActorLayoutNX() = default;

void CPskActorLayoutNX::AddBox(CPskMaterial* material, const CMatVector3& halfExtents, const CMatTransform& localPose) {
  m_shapes.AddBox(material, halfExtents, localPose);
  Rebuild();
}

void CPskActorLayoutNX::AddSphere(CPskMaterial* material, float radius, const CMatTransform& localPose) {
  m_shapes.AddSphere(material, radius, localPose);
  Rebuild();
}

void CPskActorLayoutNX::AddCapsule(CPskMaterial* material, float radius, float height, const CMatTransform& localPose) {
  m_shapes.AddCapsule(material, radius, height, localPose);
  Rebuild();
}

void CPskActorLayoutNX::AddTriangleMesh(CPskTriangleMesh* mesh) {
  m_shapes.AddTriangleMesh(mesh);
  Rebuild();
}

void CPskActorLayoutNX::RemoveTriangleMesh(CPskTriangleMesh* mesh) {
  m_shapes.RemoveTriangleMesh(mesh);
  Rebuild();
}

void CPskActorLayoutNX::AddHeightField(const std::vector<CPskMaterial*>& materials, uint32_t count1, uint32_t count2,
                                       const uint8_t* samples, const float scales[3], float thickness) {
  m_shapes.AddHeightField(materials, count1, count2, samples, scales, thickness);
  Rebuild();
}

void CPskActorLayoutNX::SetMass(float mass) {
  if (m_bodyDesc != nullptr) m_bodyDesc->mass = mass;
}

void CPskActorLayoutNX::SetMassPosition(const CMatVector3& position) {
  if (m_bodyDesc != nullptr) m_bodyDesc->massLocalPosition = PskToEngine(position);
}

// Density belongs to the actor descriptor, not the body, so it is stored for static layouts too.
void CPskActorLayoutNX::SetDensity(float density) { m_actorDesc.density = density; }

void CPskActorLayoutNX::SetAngularDamping(float value) {
  if (m_bodyDesc != nullptr) m_bodyDesc->angularDamping = value;
}

void CPskActorLayoutNX::SetLinearDamping(float value) {
  if (m_bodyDesc != nullptr) m_bodyDesc->linearDamping = value;
}

void CPskActorLayoutNX::FreezeRotation(int32_t axis) {
  if (m_bodyDesc == nullptr || axis < 0 || axis > 2) return;
  // Axes 0, 1 and 2 shift the X flag by that many bits; the range check above keeps the shift from
  // reaching other flags. Calls add up, so several axes can be frozen.
  m_bodyDesc->flags |= nx::kBodyFrozenRotX << axis;
}

void CPskActorLayoutNX::SetKinematic(bool kinematic) {
  if (m_bodyDesc == nullptr) return;
  m_bodyDesc->flags = kinematic ? (m_bodyDesc->flags | nx::kBodyKinematic) : (m_bodyDesc->flags & ~nx::kBodyKinematic);
}

bool CPskActorLayoutNX::IsKinematic() const {
  return m_bodyDesc != nullptr && (m_bodyDesc->flags & nx::kBodyKinematic) != 0;
}

// The layout must have been created with new, and no pointer to it may be used afterwards.
void CPskActorLayoutNX::Release() { delete this; }

bool CPskActorLayoutNX::IsValid() { return m_actorDesc.isValid(); }

// Can be called repeatedly to make several actors from one layout. Each call overwrites the pose
// in the shared descriptor, so two calls on the same layout must not overlap. Returns null if the
// engine creates no actor.
nx::Actor* CPskActorLayoutNX::CreateNxActor(nx::Scene& scene, const CMatTransform& pose) {
  m_actorDesc.globalPose = PskToEnginePose(pose);
  nx::Actor* actor = scene.createActor(m_actorDesc);
  if (actor == nullptr) return nullptr;
  // The actor and all its shapes end up in the current group of m_shapes, whatever group the
  // descriptors carried.
  const uint16_t group = static_cast<uint16_t>(m_shapes.GetGroup());
  actor->setGroup(group);
  for (uint32_t i = 0; i < actor->getNbShapes(); ++i) actor->getShape(i).setGroup(group);
  return actor;
}

void CPskActorLayoutNX::VisitShapes(CPskShapeVisitor& visitor) {
  for (const nx::ShapeDesc* shape : m_actorDesc.shapes) {
    const CMatTransform pose = PskFromEnginePose(shape->localPose);
    switch (shape->type) {
      case nx::ShapeType::kBox: visitor.VisitBox(shape->materialIndex, pose, PskFromEngine(shape->dimensions)); break;
      case nx::ShapeType::kSphere: visitor.VisitSphere(shape->materialIndex, pose, shape->radius); break;
      case nx::ShapeType::kCapsule:
        visitor.VisitCapsule(shape->materialIndex, pose, shape->radius, shape->height);
        break;
      case nx::ShapeType::kHeightField: {
        // A shape without a height field is skipped, so the visitor hears nothing of it.
        if (shape->heightField == nullptr) break;
        const nx::HeightField& field = *shape->heightField;
        const uint32_t rows = field.getNbRows();
        const uint32_t columns = field.getNbColumns();
        std::vector<float> heights(size_t{rows} * columns);
        for (uint32_t c = 0; c < columns; ++c)
          for (uint32_t r = 0; r < rows; ++r) heights[size_t{c} * rows + r] = field.getHeight(r, c);
        // The extent counts the gaps between samples: 5 rows with a row scale of 2 span 8. The
        // middle component is the height scale itself, not a measured height.
        const CMatVector3 extents(shape->rowScale * static_cast<float>(rows - 1), shape->heightScale,
                                  shape->columnScale * static_cast<float>(columns - 1));
        visitor.VisitHeightField({shape->holeMaterial}, pose, extents, rows, columns, heights);
        break;
      }
      case nx::ShapeType::kMesh: {
        std::vector<uint32_t> indices;
        std::vector<CMatVector3> vertices;
        // A wrapper around the shared engine mesh; it leaves the mesh alive.
        CPskTriangleMesh* wrapper = new CPskTriangleMeshNX(shape->mesh);
        wrapper->GetIndices(indices);
        wrapper->GetVertices(vertices);
        // The wrapper can go before the visit, because indices and vertices are already in local
        // vectors.
        wrapper->Release();
        visitor.VisitTriangleMesh(shape->materialIndex, pose, vertices, indices);
        break;
      }
      // The visitor has no call for planes, so they are passed over.
      case nx::ShapeType::kPlane: break;
    }
  }
}
