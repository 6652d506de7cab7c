#include "engine/logic/level_nav_mesh.h"

#include "code_shared/base/progress.h"
#include "code_shared/base/stream_in.h"

namespace Logic {

bool CBlobNavMesh::Load(CBaseStreamIn& stream, CBaseProgress* progress) {
  uint32_t unused = 0;
  StreamReadU32(stream, unused);
  std::string data;
  // The stored size is a string length in all but name: a 32-bit count of
  // bytes, checked against what the stream holds before anything is kept.
  StreamReadString(stream, data);
  if (stream.HasFailed()) return false;
  if (progress) progress->BeginStep(0.1f, "NavMesh: init");
  m_pending = std::move(data);
  m_hasPending = true;
  if (progress) progress->EndStep();
  return true;
}

bool CBlobNavMesh::CommitLoad() {
  if (!m_hasPending) return false;
  m_data = std::move(m_pending);
  DiscardLoad();
  return true;
}

void CBlobNavMesh::DiscardLoad() {
  m_pending.clear();
  m_hasPending = false;
}

std::unique_ptr<CLevelMoveEntities> CBlobNavMesh::CreateMoveEntities() { return std::make_unique<CLevelMoveEntities>(); }

std::unique_ptr<CLevelNavMesh> CreateBlobNavMesh(bool noMesh, const std::string& folder) {
  if (noMesh) return nullptr;
  return std::make_unique<CBlobNavMesh>(folder);
}

}  // namespace Logic
