/*
 * Moves a placed object and runs the template instances it is made of. Update lets the front
 * action of the queue change m_motion, places every instance by m_base and that motion, and then
 * advances the instances. A static entity creates its instances in the constructor, but they get
 * their parts and transform only when TryActivate finds all their templates loaded, so it has to
 * be called again until it returns true. The entity owns its actions and instances; m_resource and
 * the similar members point at objects in the same instance list.
 */
#include "engine/visual/entity.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/scene/node.h"
#include "engine/visual/animation.h"
#include "engine/visual/effect.h"
#include "engine/visual/physic.h"
#include "engine/visual/resource.h"
#include "engine/visual/template.h"
#include "engine/visual/template_set.h"

namespace Visual {

namespace {

constexpr float kFullTurn = 6.2831855f;
constexpr float kZero = 1.1920929e-7f;

// 2 on the target, 0 when below it (turn up), 1 when above it (turn down).
int Side(float current, float target) {
  // Wrapping the difference picks the shorter way round: from 3.0 to -3.0 it is 6.0, which wraps
  // to about -0.28, so the angle turns up across the half turn.
  const float d = WrapAngle(current - target);
  if (d == 0.0f) return 2;
  return d < 0.0f ? 0 : 1;
}

}  // namespace

// Brings an angle into the range from minus half a turn, included, to plus half a turn, excluded,
// by taking off the nearest whole number of turns: 3.5 becomes about -2.78.
float WrapAngle(float angle) {
  const float t = angle / kFullTurn;
  return (t - std::floor(t + 0.5f)) * kFullTurn;
}

// Angles are added axis by axis and wrapped, not composed as rotations; offsets and scalars are
// plain sums.
CRotMove CRotMove::Combine(const CRotMove& a, const CRotMove& b) {
  CRotMove out;
  out.angles = CMatVector3(WrapAngle(a.angles.x + b.angles.x), WrapAngle(a.angles.y + b.angles.y),
                           WrapAngle(a.angles.z + b.angles.z));
  out.offset = a.offset + b.offset;
  out.scalar = a.scalar + b.scalar;
  return out;
}

CRotMove CRotMove::Scaled(float factor) const {
  CRotMove out;
  out.angles = angles * factor;
  out.offset = offset * factor;
  out.scalar = scalar * factor;
  return out;
}

// The duration has to be zero too, so a move by nothing that lasts 2 seconds does not count as
// zero.
bool CRotMove::IsZero(const CRotMove& move, float duration) {
  return std::fabs(move.angles.x) <= kZero && std::fabs(move.angles.y) <= kZero && std::fabs(move.angles.z) <= kZero &&
         move.offset.Length() <= kZero && std::fabs(move.scalar) <= kZero && std::fabs(duration) <= kZero;
}

// A duration of zero or less gets a zero rate instead of a division by zero; Advance then reaches
// the target as soon as the elapsed time exceeds the duration.
CEntityActionRotMove::CEntityActionRotMove(const CRotMove& delta, float duration)
    : m_duration(duration), m_delta(delta), m_rate(duration > 0.0f ? delta.Scaled(1.0f / duration) : CRotMove{}) {}

bool CEntityActionRotMove::Advance(float timeStep, CRotMove& state) {
  if (!m_started) {
    // The target is fixed at the first step, not at construction, because actions queued ahead may
    // still change the state before this one's turn.
    m_target = CRotMove::Combine(state, m_delta);
    m_started = true;
  }
  m_elapsed += timeStep;
  if (m_elapsed > m_duration) {
    // Landing on the stored target removes rounding errors and any overshoot. With duration 1 and
    // steps of 0.4, two calls move by the rate and the third, at 1.2, sets the target and ends the
    // action.
    state = m_target;
    return false;
  }
  state = CRotMove::Combine(state, m_rate.Scaled(timeStep));
  return true;
}

void CAngleApproach::Step(float largestStep) {
  const int side = Side(current, target);
  if (side == 2) return;
  current += side == 0 ? largestStep : -largestStep;
  const int now = Side(current, target);
  // Being on the opposite side means the step went past the target. From 0.2 towards 0.25 with a
  // step of 0.1 the angle reaches 0.3, changes sides and is set to 0.25, so it does not swing
  // around the target.
  if (now == 1 - side) current = target;
}

CEntity::CEntity(bool active, const CMatTransform& base, uint32_t id, uint32_t variant)
    : CBaseReferenceable(1), m_variant(variant), m_base(base), m_id(id), m_flags(active ? kActive : 0) {}

CEntity::~CEntity() {
  for (CEntityAction* action : m_actions) delete action;
  for (CTemplateInstance* instance : m_instances) delete instance;
}

// Null is accepted so that the result of a template set's Create call can be passed on unchecked.
void CEntity::AddInstance(CTemplateInstance* instance) {
  if (instance != nullptr) m_instances.push_back(instance);
}

// The caller has to clear any pointer of its own to the instance, as SetPhysicEnabled does with
// m_physic.
void CEntity::DestroyInstance(CTemplateInstance* instance) {
  m_instances.erase(std::remove(m_instances.begin(), m_instances.end(), instance), m_instances.end());
  delete instance;
}

void CEntity::QueueAction(CEntityAction* action) {
  m_actions.push_back(action);
  m_flags |= kActionsQueued;
}

void CEntity::ShowOnlyPart(const char* name) {
  for (CTemplateInstance* instance : m_instances) instance->ShowOnlyPart(name);
}

bool CEntity::Update(float timeStep) {
  if (!m_actions.empty()) {
    CEntityAction* front = m_actions.front();
    // Only the front action runs, and time left over from its last step is not passed to the next
    // one. Its final state is still applied below, after it has been deleted.
    if (!front->Advance(timeStep, m_motion)) {
      delete front;
      m_actions.pop_front();
    }
    CMatMatrix33 rotation;
    rotation.RotationEuler(m_motion.angles);
    // The placement is worked out from the unchanged m_base each time, so the motion stays
    // relative to it and does not pile up in the base.
    const CMatTransform placed = m_base.Multiply(CMatTransform(rotation, m_motion.offset));
    m_flags |= kMoved;
    for (CTemplateInstance* instance : m_instances) instance->SetTransform(placed);
  } else {
    // This is reached on the first update that finds the queue empty, so the flag outlasts the
    // last action by one update.
    m_flags &= ~kActionsQueued;
  }
  for (CTemplateInstance* instance : m_instances) instance->Update(timeStep);
  return (m_flags & kFinished) == 0;
}

void CEntity::CollectVisible(CScnList& list, bool shadowView, const CDspContext* context) {
  if ((m_flags & kHidden) != 0 || (shadowView && (m_levelFlags & kInShadowView) == 0)) return;
  for (CTemplateInstance* instance : m_instances) instance->CollectVisible(list, shadowView, context);
}

void CEntity::CollectShadowCasters(CScnList& list, bool shadowView) {
  if ((m_flags & kHidden) != 0 || (shadowView && (m_levelFlags & kInShadowView) == 0)) return;
  for (CTemplateInstance* instance : m_instances) instance->CollectShadowCasters(list, shadowView);
}

CStaticEntity::CStaticEntity(const CTemplateSet& set, const CMatTransform& base, uint32_t id, uint32_t variant,
                             bool withoutPhysic)
    : CEntity(false, base, id, variant), m_set(&set),
      m_localBox(base.position - CMatVector3(1.0f, 1.0f, 1.0f), base.position + CMatVector3(1.0f, 1.0f, 1.0f)),
      m_worldBox(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)) {
  m_resource = set.CreateResource(variant);
  AddInstance(m_resource);
  m_animation = set.CreateAnimation();
  AddInstance(m_animation);
  m_effect = set.CreateEffect(variant);
  AddInstance(m_effect);
  m_secondResource = set.CreateSecondResource(variant);
  AddInstance(m_secondResource);
  if (!withoutPhysic) {
    m_physic = set.CreatePhysic();
    if (m_physic != nullptr) m_physic->SetUserValue(static_cast<int32_t>(id));
    AddInstance(m_physic);
  }
  SetFlags(kActive, m_animation != nullptr || m_effect != nullptr);
  // Activate computes the bounds again once the parts have been added.
  ComputeBounds();
}

bool CStaticEntity::Update(float timeStep) {
  const bool keep = CEntity::Update(timeStep);
  // The pose is applied after the base update, so it shows this step's time. The playback also
  // advances while the entity is not visible; only the work on the meshes is saved.
  if (m_animation != nullptr && m_resource != nullptr && HasFlags(kVisible)) {
    m_resource->ApplyAnimation(m_animation->GetPlayback().GetRoot());
  }
  return keep;
}

bool CStaticEntity::TryActivate() {
  if (HasFlags(kActivated)) return true;
  // All templates are checked before any instance is touched, so a failed attempt leaves no entity
  // with only some of its parts.
  for (CTemplateInstance* instance : m_instances) {
    if (!instance->GetTemplate()->IsLoaded()) return false;
  }
  for (CTemplateInstance* instance : m_instances) {
    instance->AddPart("default");
    instance->SetTransform(m_base);
  }
  m_flags |= kActivated;
  Activate();
  return true;
}

void CStaticEntity::Activate() {
  if (m_secondResource != nullptr) {
    m_secondResource->SetNodeFlags(CScnNode::kDrawn, false);
    m_secondResource->SetNodeFlags(CScnNode::kFirstShadowGroup, true);
    m_secondResource->SetNodeFlags(CScnNode::kHidden, (m_levelFlags & kHideSecondResource) != 0);
  }
  if (m_resource != nullptr) {
    m_resource->SetNodeFlags(0x0100, (m_levelFlags & kNodeBit100) != 0);
    // This level flag works the other way round from the one above: bit 0x0200 is on unless the
    // flag is set.
    m_resource->SetNodeFlags(0x0200, (m_levelFlags & kNoNodeBit200) == 0);
  }
  if (m_effect != nullptr) {
    m_effect->SetNodeFlags(0x0100, (m_levelFlags & kNodeBit100) != 0);
    m_effect->SetNodeFlags(0x0200, (m_levelFlags & kNoNodeBit200) == 0);
  }
  if (m_animation != nullptr) {
    // If the chosen name has no clip to pick, Play fails and looping stays as it was. The random
    // phase keeps copies of one template from moving in step.
    const char* name = m_animation->GetTemplate()->FindPartId("idle") != kNoPart ? "idle" : "default";
    if (m_animation->Play(name, false, 0.0f, true)) m_animation->GetPlayback().SetLooping(true);
  }
  if (m_effect != nullptr) m_effect->Start(1);
  ComputeBounds();
}

void CStaticEntity::ComputeBounds() {
  // Resource first, then the second resource, then the effect: the first
  // present one gives the box, the others widen it.
  bool found = false;
  const auto widen = [&](const CMatBoundingBox& box) {
    // Replacing the box first drops the result of an earlier call, so repeated calls do not keep
    // growing it. With none of the three instances the old box stays.
    m_localBox = found ? WidenedBox(m_localBox, box) : box;
    found = true;
  };
  if (m_resource != nullptr) widen(m_resource->GetBoundingBox());
  if (m_secondResource != nullptr) widen(m_secondResource->GetBoundingBox());
  if (m_effect != nullptr) widen(m_effect->GetBoundingBox());
  UpdateBounds();
}

void CStaticEntity::UpdateBounds() { m_worldBox = m_localBox.Transformed(m_base); }

void CStaticEntity::SetPhysicEnabled(bool on) {
  // An instance is made or destroyed only when the wanted state differs from the present one. If
  // the set yields none, m_physic stays null and the next call with true tries again.
  if (on != (m_physic != nullptr)) {
    if (m_physic != nullptr) {
      DestroyInstance(m_physic);
      m_physic = nullptr;
    }
    if (on) {
      // The set is kept by pointer and used here long after construction, so it must outlive the
      // entity.
      m_physic = m_set->CreatePhysic();
      if (m_physic != nullptr) {
        m_physic->SetUserValue(static_cast<int32_t>(m_id));
        AddInstance(m_physic);
      }
    }
  }
  if (m_physic != nullptr) m_physic->SetTransform(m_base);
}

void CStaticEntity::BuildShadowVolumes(bool build, uint8_t tag, const CDspPointLight& light, float extrusion,
                                       float bias) {
  if (m_secondResource != nullptr) m_secondResource->BuildShadowVolumes(build, tag, light, extrusion, bias);
}

bool CStaticEntity::ReadState(CBaseStreamIn& stream) {
  // Without a resource not even the presence byte is read, so the stream must hold nothing for
  // such an entity. A byte of 0 means that no state follows, which counts as success.
  if (m_resource == nullptr) return true;
  uint8_t present = 0;
  StreamReadU8(stream, present);
  if (stream.HasFailed()) return false;
  return present == 0 || m_resource->ReadState(stream);
}

}  // namespace Visual
