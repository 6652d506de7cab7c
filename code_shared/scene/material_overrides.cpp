/*
 * Holds an instance's own choice of material for each mesh part, so a change here leaves the
 * shared parts as they are; the materials are only pointed to, never deleted.
 */
#include "code_shared/scene/material_overrides.h"

CScnMaterialOverrides::CScnMaterialOverrides(std::vector<CDspMeshFilePart>& parts)
    : m_parts(&parts), m_partCount(static_cast<uint8_t>(parts.size())) {
  m_materials.resize(m_partCount);
  for (uint8_t i = 0; i < m_partCount; ++i) m_materials[i] = parts[i].currentMaterial;
}

void CScnMaterialOverrides::SetAll(CDspMaterial* material) {
  for (CDspMaterial*& slot : m_materials) slot = material;
}

void CScnMaterialOverrides::SetMaterial(uint32_t part, CDspMaterial* material) {
  const uint8_t index = static_cast<uint8_t>(part);
  if (index < m_materials.size()) m_materials[index] = material;
}
