/*
 * Keeps the listener list and offers size-class forms of the nearest-point search, which rest on
 * the concrete mesh's FindNearestPoint. Listeners are raw pointers that are not deleted here, so
 * one must be removed before it dies.
 */
#include "code_shared/navigation/mesh.h"

#include <algorithm>

#include "code_shared/navigation/filter_preset.h"

void CNavMesh::AddListener(CNavMeshListener* listener) { m_listeners.push_back(listener); }

void CNavMesh::RemoveListener(CNavMeshListener* listener) {
  auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
  if (it != m_listeners.end()) {
    m_listeners.erase(it);
  }
}

void CNavMesh::NotifyListeners(Logic::CObject* object, int32_t flags) {
  // The list itself is walked, so a callback must not add or remove listeners.
  for (CNavMeshListener* listener : m_listeners) {
    listener->OnNavMeshEvent(object, flags);
  }
}

bool CNavMesh::FindNearestPolyBySize(CMatVector3& point, NavPolyRef& ref, int32_t preset, int32_t extentsClass) {
  return FindNearestPoint(point, ref, preset, NavExtentsOfClass(extentsClass));
}

bool CNavMesh::SnapPointBySize(CMatVector3& point, int32_t preset, int32_t extentsClass) {
  NavPolyRef ref = 0;
  return FindNearestPoint(point, ref, preset, NavExtentsOfClass(extentsClass));
}

uint8_t CNavMesh::GetAreaAt(const CMatVector3& point, int32_t extentsClass) {
  CMatVector3 copy = point;
  NavPolyRef ref = 0;
  if (!FindNearestPoint(copy, ref, 0, NavExtentsOfClass(extentsClass))) {
    // 7 lies past areas 0 to 6, which the presets price, and so marks "no polygon".
    return 7;
  }
  return GetPolyArea(ref);
}
