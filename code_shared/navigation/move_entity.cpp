/*
 * Holds what move entities share whatever crowd drives them: leaving the manager, telling
 * listeners, and path questions that start at the entity's current position and use the preset of
 * its type.
 */
#include "code_shared/navigation/move_entity.h"

#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/path.h"

// The manager must clear its slot before the delete, or GetEntity would hand out a dangling
// pointer. The entity must come from new and not be used afterwards.
void CNavMoveEntity::Release() {
  if (m_manager != nullptr) {
    m_manager->RemoveEntity(m_index);
  }
  delete this;
}

void CNavMoveEntity::NotifyListenersFirst() {
  for (CNavMoveEntityListener* listener : m_listeners) {
    listener->OnFirst();
  }
}

void CNavMoveEntity::NotifyListenersSecond() {
  for (CNavMoveEntityListener* listener : m_listeners) {
    listener->OnSecond();
  }
}

int32_t CNavMoveEntity::GetPathPreset() const { return NavMoveEntityPreset(m_type, 0); }

bool CNavMoveEntity::FindPath(CNavPath& path) { return m_mesh->FindPath(path, GetPathPreset()); }

bool CNavMoveEntity::SnapPoint(CMatVector3& point, int32_t extentsClass) {
  return m_mesh->SnapPointBySize(point, GetPathPreset(), extentsClass);
}

bool CNavMoveEntity::CanReach(const CMatVector3& point) {
  CMatVector3 position;
  GetPosition(position);
  return m_mesh->IsReachable(position, point, GetPathPreset());
}

float CNavMoveEntity::GetPathLengthTo(const CMatVector3& point) {
  CMatVector3 position;
  GetPosition(position);
  CNavPath path(position, point);
  if (!m_mesh->FindPath(path, GetPathPreset())) {
    // The largest float, so an unreachable point loses any comparison for the shortest path.
    return 3.4028235e38f;
  }
  return path.GetLength();
}
