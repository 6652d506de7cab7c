#pragma once
// A light navigation mesh for tests of the level loader: it consumes the
// mesh data of a level stream (an unused 32-bit value, a 32-bit size, that
// many bytes), checking the size against the stream, and keeps the bytes.

#include <memory>
#include <string>
#include <utility>

#include "code_shared/base/progress.h"
#include "code_shared/base/stream_in.h"
#include "engine/logic/level_nav_mesh.h"

namespace logic_test {

class CBlobNavMesh : public Logic::CLevelNavMesh {
 public:
  explicit CBlobNavMesh(std::string folder) : m_folder(std::move(folder)) {}

  bool Load(CBaseStreamIn& stream, CBaseProgress* progress) override {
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
  bool CommitLoad() override {
    if (!m_hasPending) return false;
    m_data = std::move(m_pending);
    DiscardLoad();
    return true;
  }
  void DiscardLoad() override {
    m_pending.clear();
    m_hasPending = false;
  }
  std::unique_ptr<Logic::CLevelMoveEntities> CreateMoveEntities() override {
    return std::make_unique<Logic::CLevelMoveEntities>();
  }

  const std::string& GetFolder() const { return m_folder; }
  const std::string& GetData() const { return m_data; }

 private:
  std::string m_folder;
  std::string m_data;
  std::string m_pending;
  bool m_hasPending = false;
};

// A NavMeshFactory: null when the flag is set.
inline std::unique_ptr<Logic::CLevelNavMesh> CreateBlobNavMesh(bool noMesh, const std::string& folder) {
  if (noMesh) return nullptr;
  return std::make_unique<CBlobNavMesh>(folder);
}

}  // namespace logic_test
