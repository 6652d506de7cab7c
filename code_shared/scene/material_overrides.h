#pragma once
// A per-instance material table over a mesh file's parts: one slot per part,
// starting as the part's current material.

#include <cstdint>
#include <vector>

#include "code_shared/scene/mesh_file.h"

class CScnMaterialOverrides {
 public:
  explicit CScnMaterialOverrides(std::vector<CDspMeshFilePart>& parts);

  void SetAll(CDspMaterial* material);
  // The part index is taken as an 8-bit value; a part the mesh file does not
  // have is ignored.
  void SetMaterial(uint32_t part, CDspMaterial* material);
  CDspMaterial* GetMaterial(uint32_t part) const { return part < m_materials.size() ? m_materials[part] : nullptr; }
  uint8_t GetPartCount() const { return m_partCount; }
  std::vector<CDspMeshFilePart>& GetParts() const { return *m_parts; }

 private:
  std::vector<CDspMeshFilePart>* m_parts;
  uint8_t m_partCount = 0;
  std::vector<CDspMaterial*> m_materials;
};
