/*
 * Loads a navigation mesh in two steps, so that a bad stream is noticed before the live mesh is
 * touched. Load parses the stream into a scratch mesh and records the bytes read; CommitLoad
 * replays them into the live mesh. Between the steps the object holds the bytes, their swap
 * setting and a pending flag, which DiscardLoad clears.
 */
#include "engine/logic/detour_nav_mesh.h"

#include <utility>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/mesh.h"
#include "code_shared/navigation/move_entity.h"

namespace Logic {

namespace {

// Passes reads through and keeps every byte delivered, so that the mesh's
// data can be read again from memory without knowing their layout.
class CRecordingStreamIn : public CBaseStreamIn {
 public:
  explicit CRecordingStreamIn(CBaseStreamIn& source) : CBaseStreamIn(source.GetSwap()), m_source(source) {}

  bool Read(void* destination, uint32_t count) override {
    // A failed read records nothing, so the bytes hold only complete reads, in order.
    if (!m_source.Read(destination, count)) return false;
    const auto* bytes = static_cast<const uint8_t*>(destination);
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    return true;
  }
  bool IsEnd() override { return m_source.IsEnd(); }
  uint64_t Remaining() override { return m_source.Remaining(); }

  std::vector<uint8_t>& GetBytes() { return m_bytes; }

 private:
  CBaseStreamIn& m_source;
  std::vector<uint8_t> m_bytes;
};

}  // namespace

CDetourLevelNavMesh::CDetourLevelNavMesh(CNavMesh* mesh, std::string folder)
    : m_mesh(mesh), m_folder(std::move(folder)) {}

CDetourLevelNavMesh::~CDetourLevelNavMesh() { DestroyNavMesh(m_mesh); }

bool CDetourLevelNavMesh::Load(CBaseStreamIn& stream, CBaseProgress* progress) {
  // A new load drops any uncommitted one, even if it then fails itself.
  DiscardLoad();
  CNavMesh* scratch = CreateNavMesh(false, m_folder);
  if (scratch == nullptr) return false;
  CRecordingStreamIn recording(stream);
  const bool loaded = scratch->Load(recording, progress) && !recording.HasFailed();
  DestroyNavMesh(scratch);
  // The mesh saw only the wrapper, so a failure marked there is passed on to the caller's stream.
  if (recording.HasFailed()) stream.SetFailed();
  if (!loaded) return false;
  m_pending = std::move(recording.GetBytes());
  m_pendingSwap = stream.GetSwap();
  m_hasPending = true;
  return true;
}

bool CDetourLevelNavMesh::CommitLoad() {
  if (!m_hasPending) return false;
  CBaseMemoryStreamIn replay(m_pending.data(), static_cast<uint32_t>(m_pending.size()), false, m_pendingSwap);
  const bool taken = m_mesh->Load(replay, nullptr) && !replay.HasFailed();
  // Discarded whether or not the replay succeeded, so a second commit needs a new Load.
  DiscardLoad();
  return taken;
}

void CDetourLevelNavMesh::DiscardLoad() {
  m_pending.clear();
  // Clearing alone would keep the capacity; this asks for the memory back.
  m_pending.shrink_to_fit();
  m_hasPending = false;
}

std::unique_ptr<CLevelMoveEntities> CDetourLevelNavMesh::CreateMoveEntities() {
  return std::make_unique<CDetourLevelMoveEntities>(m_mesh->CreateMoveEntities());
}

CDetourLevelMoveEntities::~CDetourLevelMoveEntities() { delete m_entities; }

std::unique_ptr<CLevelNavMesh> CreateDetourLevelNavMesh(bool noMesh, const std::string& folder) {
  CNavMesh* mesh = CreateNavMesh(noMesh, folder);
  if (mesh == nullptr) return nullptr;
  // The wrapper takes over the mesh and destroys it in its destructor.
  return std::make_unique<CDetourLevelNavMesh>(mesh, folder);
}

}  // namespace Logic
