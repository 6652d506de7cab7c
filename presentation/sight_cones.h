#pragma once

// The sight cones of plan mode: for every character worth watching, the
// volume its eyes cover, cut where rays from the eye meet the world, tints
// every visible surface inside it by the character's relation to the player.
// A cone costs thousands of rays, so one worker thread ("SightCones
// Worker") computes them; the cones of one wave of requests form a batch
// that fades in over a second and then joins the first batch.
//
// Threads: the main thread requests, collects, renders and clears; the
// worker only computes. The worker's lock guards its pending and finished
// lists; the cone buffers are locked on the main thread before a request is
// queued, written by the worker alone and unlocked on the main thread when
// the result is collected, so no display call happens on the worker.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "code_shared/base/critical_section.h"
#include "code_shared/base/event.h"
#include "code_shared/base/thread.h"
#include "code_shared/math/color.h"
#include "code_shared/math/vector3.h"
#include "code_shared/scene/shadow_volume_renderer.h"
#include "engine/game/world_view.h"
#include "engine/visual/sight_cone.h"

class CDspContext;
class CDspSimpleVertices;
class CDspStaticMesh;
class CDspStdIndices;
class CDspView;
struct CMatFrustum;

namespace Logic::KS {
class CCombat;
class CPlayer;
struct CPlayerSightCone;
class CPlayerControlManager;
class CSystem;
}  // namespace Logic::KS

namespace Game::KS {

// The rays of a sight: groups 0, 4, 5, 6, 8 and 9; see-through materials
// (flag 2) let them pass.
inline constexpr uint32_t kSightRayMask = 881;
inline constexpr uint32_t kSightRayParameter = 2;

// A sight description looking along `direction`, its up the hint made
// orthogonal to it. Parameter A is the material flag mask the rays test,
// parameter B the value that lets them pass.
Visual::CSightDescription MakeSightDescription(
    const CMatVector3& origin, const CMatVector3& direction, const CMatVector3& upHint, float halfAngle,
    float verticalRatio, float range, uint32_t mask, uint32_t parameterB, uint32_t parameterA,
    const std::array<float, Visual::CSightDescription::kSurfaceOffsetCount>& offsets);

// A cone object shared by a request, its record and the worker; the last
// holder on either thread frees it.
using SightConeObject = std::shared_ptr<Visual::CSightCone>;

// One job of the worker, copied by value.
struct SightConeRequest {
  const Logic::KS::CPlayer* character = nullptr;
  int32_t id = -1;
  CMatVector3 eye;
  float range = 0.0f;
  CMatVector3 direction;
  float halfAngle = 0.0f;  // radians
  float verticalRatio = 0.75f;
  int32_t relation = 0;
  // The order of the requests, the first 0.
  uint32_t sequence = 0;
  // Owned by the request until collected; locked all that time.
  CDspSimpleVertices* vertices = nullptr;
  CMatVector3* vertexMemory = nullptr;
  CDspStdIndices* indices = nullptr;
  uint16_t* indexMemory = nullptr;
  SightConeObject cone;
};

// One finished cone.
struct SightConeRecord {
  int32_t lightIndex = 0;
  // Shared by the copies of the record; Clear deletes it.
  CDspStaticMesh* volume = nullptr;
  uint8_t cameraInside = 0;
  uint8_t second = 0;
  CMatVector3 eye;
  float range = 0.0f;
  SightConeObject cone;
  const Logic::KS::CPlayer* character = nullptr;
  int32_t relation = 0;
  int32_t id = -1;
};

struct SightConeBatch {
  std::vector<SightConeRecord> records;
  // 1.0 when made, less the time step of every frame (it goes on below 0).
  float fade = 1.0f;
};

class CSightConesWorker : public CBaseThread {
 public:
  static constexpr uint8_t kSegments = 140;
  static constexpr uint8_t kRings = 120;
  static constexpr uint32_t kPollMilliseconds = 50;
  static constexpr int32_t kPriorityBelowNormal = 3;

  // Starts the thread.
  CSightConesWorker();
  // Stops and joins the thread, then drops what it still holds.
  ~CSightConesWorker() override;

  // Main thread: builds the cone of the character's sight and its locked
  // buffers and queues them. A character whose buffers cannot be locked
  // gets no cone.
  void Request(const Logic::KS::CPlayer& character, const Logic::KS::CPlayerSightCone& sight);
  uint32_t GetPendingCount();
  // Main thread: the finished cones as records of the batch (emptied first).
  void CollectResults(SightConeBatch& batch);
  // Drops every pending and finished request with its buffers.
  void ClearRequests();
  // As ClearRequests, and also waits for the request being computed and
  // drops its result: afterwards the thread touches nothing of the level.
  void DropEverything();
  void SignalStop() { m_stop.Set(); }

  // The worker's own step, for tests: the newest pending request, if any,
  // computed at once on the calling thread. False when none was pending.
  bool ComputeNext();

 protected:
  void Run() override;

 private:
  void ComputeCone(SightConeRequest& request);
  static void DropBuffers(SightConeRequest& request);

  std::vector<SightConeRequest> m_pending;
  std::vector<SightConeRequest> m_results;
  uint32_t m_nextSequence = 0;
  CBaseCriticalSection m_lock;
  // Held by the thread while it computes a cone (taken before m_lock).
  CBaseCriticalSection m_computing;
  CBaseEvent m_stop{false, false};
};

// The running level as the cones see it; either part may be null.
struct SightConeLevel {
  Logic::KS::CCombat* combat = nullptr;
  Logic::KS::CPlayerControlManager* controls = nullptr;
};
using SightConeLevelSource = std::function<SightConeLevel()>;

// Commands that hide the cone of a guarding character of the player.
bool IsConeHidingCommand(int32_t kind);

class CSightCones : public CWorldViewItem {
 public:
  static constexpr int32_t kOverlayPass = 8;
  static constexpr float kAlpha = 0.65f;

  // The level is found through the logic system's running level.
  explicit CSightCones(Logic::KS::CSystem* logic);
  // The level comes from the source (tests, tools).
  explicit CSightCones(SightConeLevelSource level);
  ~CSightCones() override;
  CSightCones(const CSightCones&) = delete;
  CSightCones& operator=(const CSightCones&) = delete;

  // Each frame of plan mode with the characters whose cones may show; those
  // already requested or outside the camera's frustum are skipped.
  void RequestCones(const std::vector<Logic::KS::CPlayer*>& characters, const CMatFrustum& camera);
  bool IsConeShown(int32_t id) const;
  // Every frame with the real step: collects finished waves and fades.
  void Update(float timeStep);
  using CWorldViewItem::Render;
  void Render(CDspView& view, CDspContext& context) override;
  void Clear();
  // When the level goes: as Clear, but a cone being computed is waited for
  // and thrown away rather than collected later, so that nothing of the
  // level's characters or physics is used once it returns.
  void ReleaseLevel();
  // Slot 0 tints friendly cones, slot 2 hostile ones; the colour's bytes
  // are doubled (held to 255).
  void SetColor(int32_t slot, uint32_t packed);

  const std::vector<SightConeBatch>& GetBatches() const { return m_batches; }
  bool IsRequested(const Logic::KS::CPlayer* character) const { return m_requested.count(character) != 0; }
  const CMatColor& GetColor(int32_t slot) const { return m_colors[static_cast<size_t>(slot & 3)]; }
  CSightConesWorker& GetWorker() const { return *m_worker; }
  // The tint's alpha for a batch fade.
  static float AlphaOfFade(float fade);

 protected:
  // The character's sight as the cones take it (scoped); false for a
  // character without one.
  virtual bool GetSight(const Logic::KS::CPlayer& character, Logic::KS::CPlayerSightCone& sight) const;

 private:
  SightConeLevelSource m_level;
  std::vector<SightConeBatch> m_batches;
  std::set<const Logic::KS::CPlayer*> m_requested;
  std::unique_ptr<CSightConesWorker> m_worker;
  uint32_t m_workerCount = 1;
  CScnShadowVolumeRenderer m_renderer;
  std::array<CMatColor, 4> m_colors;
};

}  // namespace Game::KS
