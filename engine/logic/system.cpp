#include "engine/logic/system.h"

#include "engine/logic/level.h"

namespace Logic {

CSystem::CSystem(const std::string& dataRoot, NavMeshFactory createNavMesh) : m_dataRoot(dataRoot) {
  if (createNavMesh != nullptr) m_navigationMesh = createNavMesh(false, m_dataRoot);
}

CSystem::~CSystem() {
  // The level refers to the mesh and the move entities to both: level first,
  // mesh last.
  m_level.reset();
  m_moveEntities.reset();
  m_navigationMesh.reset();
}

void CSystem::Update(float, uint8_t, int32_t) {}

std::unique_ptr<CLevel> CSystem::CreateLevel(CBaseProgress*) {
  return std::make_unique<CLevel>(m_navigationMesh.get(), 0);
}

void CSystem::ReleaseLevel() {}

void CSystem::LoadLevel(CBaseProgress* progress) {
  if (m_level) UnloadLevel();
  m_level = CreateLevel(progress);
  if (m_navigationMesh) m_moveEntities = m_navigationMesh->CreateMoveEntities();
}

void CSystem::UnloadLevel() {
  if (m_level) {
    ReleaseLevel();
    m_level.reset();
  }
  m_moveEntities.reset();
}

}  // namespace Logic
