#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CPskMaterial;
class CPskTriangleMesh;

// Told about each shape of a layout; poses are in the kit's convention.
class CPskShapeVisitor {
 public:
  virtual void VisitBox(uint16_t material, const CMatTransform& pose, const CMatVector3& halfExtents) = 0;
  virtual void VisitSphere(uint16_t material, const CMatTransform& pose, float radius) = 0;
  virtual void VisitCapsule(uint16_t material, const CMatTransform& pose, float radius, float height) = 0;
  // heights: rows x columns values, column-major (index c x rows + r).
  virtual void VisitHeightField(const std::vector<uint16_t>& materials, const CMatTransform& pose,
                                const CMatVector3& extents, uint32_t rows, uint32_t columns,
                                const std::vector<float>& heights) = 0;
  virtual void VisitTriangleMesh(uint16_t material, const CMatTransform& pose, const std::vector<CMatVector3>& vertices,
                                 const std::vector<uint32_t>& indices) = 0;

 protected:
  ~CPskShapeVisitor() = default;
};

// The reusable description of an actor: shapes with materials and local
// poses, kind, mass properties, damping and collision group.
class CPskActorLayout {
 public:
  virtual void AddBox(CPskMaterial* material, const CMatVector3& halfExtents, const CMatTransform& localPose) = 0;
  virtual void AddSphere(CPskMaterial* material, float radius, const CMatTransform& localPose) = 0;
  virtual void AddCapsule(CPskMaterial* material, float radius, float height, const CMatTransform& localPose) = 0;
  virtual void AddTriangleMesh(CPskTriangleMesh* mesh) = 0;
  virtual void RemoveTriangleMesh(CPskTriangleMesh* mesh) = 0;
  // samples: count1 lines of count2 records of 6 bytes (i16 height, u8
  // material slot into `materials`, 3 unread bytes); scales: row, height,
  // column.
  virtual void AddHeightField(const std::vector<CPskMaterial*>& materials, uint32_t count1, uint32_t count2,
                              const uint8_t* samples, const float scales[3], float thickness) = 0;
  virtual void SetMass(float mass) = 0;
  virtual void SetMassPosition(const CMatVector3& position) = 0;
  virtual void SetDensity(float density) = 0;
  virtual void SetAngularDamping(float value) = 0;
  virtual void SetLinearDamping(float value) = 0;
  // Axis 0, 1 or 2.
  virtual void FreezeRotation(int32_t axis) = 0;
  virtual void SetKinematic(bool kinematic) = 0;
  virtual void VisitShapes(CPskShapeVisitor& visitor) = 0;
  virtual void Release() = 0;
  virtual bool IsValid() = 0;

  // Applies a physics description script; lengths are multiplied by scale.
  void LoadFromScript(const std::string& text, float scale);

  bool IsStatic() const { return m_isStatic; }
  const std::string& GetName() const { return m_name; }

  int32_t m_userValue = 0;

 protected:
  CPskActorLayout(bool isStatic, std::string name) : m_isStatic(isStatic), m_name(std::move(name)) {}
  virtual ~CPskActorLayout() = default;

  bool m_isStatic;
  std::string m_name;
};
