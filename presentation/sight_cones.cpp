/*
 * Turns characters' fields of sight into meshes on a worker thread and draws them as tinted
 * volumes that fade in. RequestCones asks once per character in view; Request prepares the cone
 * and locks its buffers on the calling thread, the worker writes the geometry, and Update gathers
 * finished cones into batches for Render. m_lock guards the pending and finished lists;
 * m_computing is held through a cast and is taken before m_lock. Clear lets cones be asked for
 * again, and ReleaseLevel also waits for a cast under way.
 */
#include "presentation/sight_cones.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "code_shared/base/frame_workers.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/sphere.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/tactical_character.h"

namespace Game::KS {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Vertices nearer the eye than this are pushed out to it, so that the
// character's own body lies outside its cone.
constexpr float kBodyClearance = 17.0f;
// Slightly wider than the clearance itself, so a vertex between 17 and 17.5 away is drawn back to
// 17. Squared, it lets farther vertices pass without a square root.
constexpr float kBodyClearanceLimitSquared = 17.5f * 17.5f;
// The whole cone is lowered so that the ground at the end of its rays lies
// inside it.
constexpr float kLowering = 2.0f;
constexpr float kCameraInsideTolerance = 0.1f;
// These are action type codes, not command kinds: 23 as an action keeps the cone, while 23 as a
// queued command hides it.
constexpr int32_t kActionGuard = 23;
constexpr int32_t kActionNone = 30;

// Looked up on each call, so no level pointer outlives its level here. Both pointers are null when
// there is no system or no level instance of the expected type.
SightConeLevel LevelOfSystem(Logic::KS::CSystem* logic) {
  if (logic == nullptr) return {};
  auto* level = dynamic_cast<Logic::KS::CSystemLevelInstance*>(logic->GetLevelInstance());
  if (level == nullptr) return {};
  return {level->GetCombat(), &level->GetControls()};
}

}  // namespace

// The two cross products make an up vector at right angles to the direction, in the plane of the
// hint: forward (0, 0, 1) with hint (0, 1, 0) gives (0, 1, 0). The hint must not be parallel to
// the direction, or the product is zero. The value, parameterB, comes before the mask, parameterA,
// and both have the same type, so a swap would compile unnoticed.
Visual::CSightDescription MakeSightDescription(
    const CMatVector3& origin, const CMatVector3& direction, const CMatVector3& upHint, float halfAngle,
    float verticalRatio, float range, uint32_t mask, uint32_t parameterB, uint32_t parameterA,
    const std::array<float, Visual::CSightDescription::kSurfaceOffsetCount>& offsets) {
  Visual::CSightDescription description;
  description.origin = origin;
  description.forward = direction.GetNormalized();
  description.up = description.forward.CrossProduct3(upHint).CrossProduct3(description.forward).GetNormalized();
  description.halfAngle = halfAngle;
  description.range = range;
  description.rayGroupMask = mask;
  description.filterMask = parameterA;
  description.filterValue = parameterB;
  description.verticalFactor = verticalRatio;
  description.surfaceOffsets = offsets;
  return description;
}

// True for the kinds 7 to 20, 22 to 24, 26, 27 and 29. A kind not listed leaves the cone visible,
// so a new command that moves or turns the character has to be added here.
bool IsConeHidingCommand(int32_t kind) {
  switch (kind) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 29: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------

CSightConesWorker::CSightConesWorker() : CBaseThread(false) { Start(kPriorityBelowNormal, -1, "SightCones Worker"); }

// The thread has to end before the lists are cleared, because a cast under way still adds its
// result.
CSightConesWorker::~CSightConesWorker() {
  SignalStop();
  Join();
  ClearRequests();
}

// Expects each buffer that is not null to be locked. The pointers are reset, so a second call does
// nothing; the cone is left to its own deleter.
void CSightConesWorker::DropBuffers(SightConeRequest& request) {
  if (request.vertices != nullptr) {
    request.vertices->Unlock();
    delete request.vertices;
  }
  if (request.indices != nullptr) {
    request.indices->Unlock();
    delete request.indices;
  }
  request.vertices = nullptr;
  request.indices = nullptr;
  request.vertexMemory = nullptr;
  request.indexMemory = nullptr;
}

// Reads the character and creates the buffers on the calling thread, so the worker needs only the
// copied values, the cone and the locked memory. The cone shows the sight as it was at this moment
// and does not follow the character afterwards.
void CSightConesWorker::Request(const Logic::KS::CPlayer& character, const Logic::KS::CPlayerSightCone& sight) {
  SightConeRequest request;
  request.character = &character;
  request.id = character.GetWorldCharacter().GetId();
  request.eye = sight.eye;
  request.range = sight.range;
  request.direction = sight.direction;
  // The angle is in degrees and measured from the axis: 45 becomes about 0.785 radians to each
  // side.
  request.halfAngle = sight.angle * kDegreesToRadians;
  request.verticalRatio = sight.factor;
  request.relation = Logic::KS::GetSideRelation(character.GetWorldCharacter().GetSide(), 0);
  std::array<float, Visual::CSightDescription::kSurfaceOffsetCount> offsets{};
  offsets[0] = -0.75f;
  offsets[9] = -1.5f;
  const Visual::CSightDescription description = MakeSightDescription(
      request.eye, request.direction, CMatVector3(0.0f, 1.0f, 0.0f), request.halfAngle, request.verticalRatio,
      request.range, kSightRayMask, kSightRayParameter, kSightRayParameter, offsets);
  // The cone is reference counted, so the deleter gives back the reference instead of deleting the
  // object.
  request.cone = SightConeObject(new Visual::CSightCone(description, kSegments, kRings),
                                 [](Visual::CSightCone* cone) { cone->ReleaseReference(); });
  request.vertices = new CDspSimpleVertices(request.cone->GetVertexCount(), 0);
  // The indices are written as 16-bit values, so kSegments and kRings must keep the cone within
  // 65536 vertices.
  request.indices = new CDspStdIndices(request.cone->GetIndexCount(), 0);
  void* vertexMemory = nullptr;
  void* indexMemory = nullptr;
  const bool verticesLocked = request.vertices->LockAll(vertexMemory);
  const bool indicesLocked = request.indices->LockAll(indexMemory);
  if (!verticesLocked || !indicesLocked) {
    // Nothing to write into: the character gets no cone until the next Clear.
    if (!verticesLocked) {
      delete request.vertices;
      request.vertices = nullptr;
    }
    if (!indicesLocked) {
      delete request.indices;
      request.indices = nullptr;
    }
    DropBuffers(request);
    return;
  }
  request.vertexMemory = static_cast<CMatVector3*>(vertexMemory);
  request.indexMemory = static_cast<uint16_t*>(indexMemory);
  // Taken only now, so that creating and locking the buffers does not hold up the worker. The
  // sequence number is given under the same lock and therefore follows the order of the list.
  CBaseCriticalSectionLock lock(m_lock);
  request.sequence = m_nextSequence++;
  m_pending.push_back(std::move(request));
}

// Counts only requests not yet begun. At zero the last cone may still be in the cast, or its
// result may wait to be collected.
uint32_t CSightConesWorker::GetPendingCount() {
  CBaseCriticalSectionLock lock(m_lock);
  return static_cast<uint32_t>(m_pending.size());
}

// Casts the newest pending cone on the calling thread, which may be the worker or the one that
// runs Update. Since m_computing is taken first, a false result also means that no earlier cast is
// still running.
bool CSightConesWorker::ComputeNext() {
  CBaseCriticalSectionLock computing(m_computing);
  SightConeRequest request;
  {
    // Held only while the request is taken out, so that new requests can be added during the long
    // cast.
    CBaseCriticalSectionLock lock(m_lock);
    if (m_pending.empty()) return false;
    request = std::move(m_pending.back());
    m_pending.pop_back();
  }
  ComputeCone(request);
  return true;
}

// Casts at most one cone per polling interval; the wait ends the loop as soon as the stop is
// signalled.
void CSightConesWorker::Run() {
  while (!m_stop.Wait(kPollMilliseconds)) ComputeNext();
}

// Works on the request's own memory without m_lock and takes the lock only to hand over the
// result. Unlocking the buffers is left to whoever collects or drops it.
void CSightConesWorker::ComputeCone(SightConeRequest& request) {
  if (request.cone->WriteGeometry(request.vertexMemory, request.indexMemory)) {
    const uint32_t count = request.cone->GetVertexCount();
    for (uint32_t i = 0; i < count; ++i) {
      CMatVector3& p = request.vertexMemory[i];
      CMatVector3 d = p - request.eye;
      float s = d.LengthSquared();
      // A vertex on the eye has no direction of its own and would lead to a division by zero
      // below.
      if (s < 1e-8f) {
        d = request.direction;
        s = 1.0f;
      }
      if (s < kBodyClearanceLimitSquared) {
        const float l = std::sqrt(s);
        // Moves the vertex along its line from the eye: at distance 10 the factor is 0.7, which
        // adds 7 and gives 17.
        p = p + d * ((kBodyClearance - l) / l);
      }
      // Lowered after the clearance step, because that distance is measured from the eye's true
      // height.
      p.y -= kLowering;
    }
  }
  CBaseCriticalSectionLock lock(m_lock);
  m_results.push_back(std::move(request));
}

// Takes all results in one swap, so the worker is not held up while meshes are built. The buffers
// must be unlocked before the mesh is made from them; afterwards the record reaches them only
// through the mesh.
void CSightConesWorker::CollectResults(SightConeBatch& batch) {
  std::vector<SightConeRequest> taken;
  {
    CBaseCriticalSectionLock lock(m_lock);
    taken.swap(m_results);
  }
  // A frame that awaits its work takes the cones newest first, as the thread
  // serves them, whichever thread cast each and whenever the thread woke.
  if (FrameAwaitsWorkers()) {
    std::stable_sort(taken.begin(), taken.end(),
                     [](const SightConeRequest& a, const SightConeRequest& b) { return a.sequence > b.sequence; });
  }
  batch.records.clear();
  batch.records.reserve(taken.size());
  // This box is not the extent of the cone. Render does its own culling with a sphere around the
  // eye, as wide as the range.
  static const float kUnitBox[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  for (SightConeRequest& request : taken) {
    request.indices->Unlock();
    request.vertices->Unlock();
    SightConeRecord record;
    record.volume =
        new CDspStaticMesh(kUnitBox, request.indices, request.vertices, nullptr, -1, -1, true, DspTriangleList);
    record.eye = request.eye;
    record.range = request.range;
    record.cone = std::move(request.cone);
    record.character = request.character;
    record.relation = request.relation;
    record.id = request.id;
    batch.records.push_back(std::move(record));
  }
}

// Does not touch a cone that is being cast; its result still arrives in m_results later.
// DropEverything covers that case.
void CSightConesWorker::ClearRequests() {
  CBaseCriticalSectionLock lock(m_lock);
  for (SightConeRequest& request : m_pending) DropBuffers(request);
  for (SightConeRequest& request : m_results) DropBuffers(request);
  m_pending.clear();
  m_results.clear();
}

// The first clearing leaves the thread nothing new to begin, which keeps the wait to one cast. The
// second removes the result that cast has just added.
void CSightConesWorker::DropEverything() {
  ClearRequests();
  // The thread holds m_computing for the whole of a computation.
  CBaseCriticalSectionLock computing(m_computing);
  ClearRequests();
}

// ---------------------------------------------------------------------------

CSightCones::CSightCones(Logic::KS::CSystem* logic)
    : CSightCones(SightConeLevelSource([logic] { return LevelOfSystem(logic); })) {}

CSightCones::CSightCones(SightConeLevelSource level)
    : m_level(std::move(level)), m_worker(std::make_unique<CSightConesWorker>()) {}

// The stop is signalled first, so that the thread ends as early as possible. A cone still in the
// cast during Clear is dropped by the worker's destructor, which waits for the thread.
CSightCones::~CSightCones() {
  m_worker->SignalStop();
  Clear();
  m_worker.reset();
}

// Doubles the three lower channels up to 255 and keeps the top byte: 0xFF408090 becomes
// 0xFF80FFFF. Slots outside 0 to 3 are ignored, and Render takes its tints from slots 0 and 2.
void CSightCones::SetColor(int32_t slot, uint32_t packed) {
  if (slot < 0 || slot > 3) return;
  uint32_t doubled = packed & 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const uint32_t channel = std::min<uint32_t>(((packed >> shift) & 0xFFu) * 2u, 255u);
    doubled |= channel << shift;
  }
  m_colors[static_cast<size_t>(slot)].FromPacked(doubled);
}

// Each character is asked for once until Clear, even if its buffers could not be locked. It is
// remembered by address, so the set has to be cleared before other characters can take over those
// addresses.
void CSightCones::RequestCones(const std::vector<Logic::KS::CPlayer*>& characters, const CMatFrustum& camera) {
  for (Logic::KS::CPlayer* character : characters) {
    Logic::KS::CPlayerSightCone sight;
    if (character == nullptr || m_requested.count(character) != 0 || !GetSight(*character, sight)) continue;
    // Outside the view it is not marked, so that it is tried again when it
    // comes into view.
    if (camera.ClassifySphereInFrustum(CMatSphere(sight.eye, sight.range)) == 2) continue;
    m_requested.insert(character);
    // One worker: the pool is clamped to exactly one.
    m_worker->Request(*character, sight);
  }
}

// Only tactical characters have a sight cone; for others the result is false and the sight is left
// as it was.
bool CSightCones::GetSight(const Logic::KS::CPlayer& character, Logic::KS::CPlayerSightCone& sight) const {
  const auto* tactical = dynamic_cast<const Logic::KS::CTacticalCharacter*>(&character);
  if (tactical == nullptr) return false;
  sight = tactical->GetSightCone(true);
  return true;
}

// Judges the character's present state, so a finished cone can vanish and return without a new
// cast. Render asks only for cones whose relation was friendly when requested; the others are
// drawn without this test.
bool CSightCones::IsConeShown(int32_t id) const {
  const SightConeLevel level = m_level ? m_level() : SightConeLevel{};
  if (level.combat == nullptr) return false;
  Logic::KS::CPlayer* character = level.combat->GetPlayerById(id);
  if (character == nullptr) return false;
  const Logic::KS::CWorldCharacter& world = character->GetWorldCharacter();
  if ((world.GetFlags() & (Logic::KS::CWorldCharacter::kFlagDowned | Logic::KS::CWorldCharacter::kFlagDead)) != 0)
    return false;
  const int32_t side = world.GetSide();
  const int32_t relation = Logic::KS::GetSideRelation(side, 0);
  if (relation == Logic::KS::kRelationNeutral) return false;
  // Side 1 is treated like a hostile side even when its relation to the player is friendly.
  if (relation == Logic::KS::kRelationHostile || side == 1) return character->GetAlertState() == 1;
  if (side != 0) return true;
  // The player's own characters show their cone only while they guard and
  // nothing queued would move or turn them.
  const auto* tactical = dynamic_cast<const Logic::KS::CTacticalPlayer*>(character);
  if (tactical == nullptr || !tactical->IsScopeOn()) return false;
  const int32_t action = tactical->GetActionTypeCode();
  if (action != kActionNone && action != kActionGuard) return false;
  const Logic::KS::CPlayerControlQueue* control = level.controls != nullptr ? level.controls->GetControl(id) : nullptr;
  if (control == nullptr) return false;
  // A single hiding command anywhere in the queue is enough, not just the next one.
  for (const Logic::KS::CPlayerCommand& command : control->GetQueue()) {
    if (IsConeHidingCommand(command.GetKind())) return false;
  }
  return true;
}

// Finished cones are collected only once none is waiting, so that a wave appears together. A cone
// still in the cast at that moment comes later, in a batch with its own fade.
void CSightCones::Update(float timeStep) {
  // Every cone asked for before is collected now (FrameAwaitsWorkers): those
  // the worker has not begun are cast here, and ComputeNext waits for the
  // one it is casting, so the wave becomes one batch in this frame.
  if (FrameAwaitsWorkers()) {
    while (m_worker->ComputeNext()) {}
  }
  for (uint32_t w = 0; w < m_workerCount; ++w) {
    if (m_worker->GetPendingCount() != 0) continue;
    SightConeBatch batch;
    m_worker->CollectResults(batch);
    if (!batch.records.empty()) m_batches.push_back(std::move(batch));
  }
  // The fade counts down and goes on below zero; zero or less means fully shown.
  for (SightConeBatch& batch : m_batches) batch.fade -= timeStep;
  // Merging needs a fully shown first batch, or the cones added to it would drop back to its
  // weaker alpha.
  if (m_batches.empty() || m_batches.front().fade > 0.0f) return;
  // Faded-in batches join the first one, which stays fully shown.
  size_t i = 1;
  while (i < m_batches.size()) {
    if (m_batches[i].fade <= 0.0f) {
      std::vector<SightConeRecord>& first = m_batches.front().records;
      for (SightConeRecord& record : m_batches[i].records) first.push_back(std::move(record));
      // The next batch moves into this place, so the index advances only when nothing is erased.
      m_batches.erase(m_batches.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// The fade runs against the alpha: 1 gives 0, 0.25 gives three quarters of kAlpha, and zero or
// less gives all of it. The test for NaN is needed because std::min would pass it on.
float CSightCones::AlphaOfFade(float fade) {
  if (std::isnan(fade)) return kAlpha;
  return std::min(1.0f - fade, 1.0f) * kAlpha;
}

void CSightCones::Render(CDspView& view, CDspContext& context) {
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  if (view.GetPassKind() != kOverlayPass || states == nullptr) return;
  // A point just beyond the near plane, in world space. Each cone is tested against it to tell the
  // renderer whether the camera is inside.
  const CMatVector3 nearPoint =
      view.GetMatrices().Camera.TransformPoint(CMatVector3(0.0f, 0.0f, view.GetNear() + 0.1f));
  for (const SightConeBatch& batch : m_batches) {
    // Built per batch because each batch has its own alpha. Only the even places are used: 0
    // friendly, 2 neutral and 4 hostile, matching the order of the tints below.
    std::vector<CScnShadowVolumeItem> lists[6];
    for (const SightConeRecord& record : batch.records) {
      if (record.volume == nullptr) continue;
      if (view.GetFrustum().ClassifySphereInFrustum(CMatSphere(record.eye, record.range)) == 2) continue;
      CScnShadowVolumeItem item;
      item.lightIndex = record.lightIndex;
      item.volume = record.volume;
      item.nearClip = record.cone != nullptr && record.cone->Contains(nearPoint, kCameraInsideTolerance) ? 1 : 0;
      item.shadow = 0;
      if (record.relation == 1 || record.relation == 2) {
        lists[2 * record.relation].push_back(item);
      } else if (record.relation == 0 && IsConeShown(record.id)) {
        lists[0].push_back(item);
      }
    }
    states->SetDepthBias(0.00001f, 0.2f);
    const float alpha = AlphaOfFade(batch.fade) * 0.25f;
    const CMatColor grey(0.5f, 0.5f, 0.5f);
    const CMatColor* tints[3] = {&m_colors[0], &grey, &m_colors[2]};
    for (int k = 0; k < 3; ++k) {
      m_renderer.SetShadowColor(tints[k]->r, tints[k]->g, tints[k]->b, alpha);
      m_renderer.Render(view, &context, lists[2 * k]);
    }
    // The bias is shared render state, so it is set back to zero for whatever is drawn next.
    states->SetDepthBias(0.0f, 0.0f);
  }
}

// The worker is emptied first, including the cast under way, so that no cone of the old level can
// turn up in a later Update.
void CSightCones::ReleaseLevel() {
  m_worker->DropEverything();
  Clear();
}

// Deletes the meshes and forgets who was asked for, so that RequestCones casts every character's
// present sight anew. It does not wait for the worker, so a cone in the cast may still arrive
// afterwards.
void CSightCones::Clear() {
  m_worker->ClearRequests();
  for (SightConeBatch& batch : m_batches) {
    for (SightConeRecord& record : batch.records) {
      delete record.volume;
      record.volume = nullptr;
    }
  }
  m_batches.clear();
  m_requested.clear();
}

}  // namespace Game::KS
