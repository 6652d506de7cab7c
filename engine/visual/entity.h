#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "code_shared/base/referenceable.h"
#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"

class CBaseStreamIn;
class CDspPointLight;
class CDspContext;
class CScnList;

namespace Visual {

class CAnimation;
class CEffect;
class CPhysic;
class CResource;
class CTemplateInstance;
class CTemplateSet;

// A turn about the three axes (radians), a shift and a free scalar: the
// motion state of an entity, and the size of a requested movement.
struct CRotMove {
  CMatVector3 angles;
  CMatVector3 offset;
  float scalar = 0.0f;

  // Angles wrapped into [-pi, pi); offsets and scalars add.
  static CRotMove Combine(const CRotMove& a, const CRotMove& b);
  CRotMove Scaled(float factor) const;
  // True when the movement and its duration are all within float rounding of 0.
  static bool IsZero(const CRotMove& move, float duration);
};

// `angle` wrapped into [-pi, pi) the way the motion state wraps it.
float WrapAngle(float angle);

// A timed change of an entity's motion state; true while it runs.
class CEntityAction : public CBaseSmallObject<> {
 public:
  ~CEntityAction() override = default;
  virtual bool Advance(float timeStep, CRotMove& state) = 0;
};

// Turns and shifts by `delta` over `duration` seconds, ending exactly at the
// target fixed on its first step.
class CEntityActionRotMove : public CEntityAction {
 public:
  CEntityActionRotMove(const CRotMove& delta, float duration);
  bool Advance(float timeStep, CRotMove& state) override;

 private:
  bool m_started = false;
  float m_duration;
  float m_elapsed = 0.0f;
  CRotMove m_delta;
  CRotMove m_rate;
  CRotMove m_target;
};

// A heading that turns towards its target the short way round.
struct CAngleApproach {
  float current = 0.0f;
  float target = 0.0f;

  void Set(float angle) { current = target = angle; }
  void Step(float largestStep);
};

// One placed object as the renderer sees it: its template instances, the
// actions that move it and the flags the scene and the game layer steer it by.
class CEntity : public CBaseSmallObject<>, public CBaseReferenceable {
 public:
  static constexpr uint16_t kActivated = 0x0001;
  static constexpr uint16_t kHidden = 0x0002;
  static constexpr uint16_t kActive = 0x0004;
  static constexpr uint16_t kFinished = 0x0008;
  static constexpr uint16_t kStatic = 0x0010;
  static constexpr uint16_t kVisible = 0x0020;
  static constexpr uint16_t kActionsQueued = 0x0040;
  static constexpr uint16_t kMoved = 0x0080;
  static constexpr uint16_t kTrieBoxesStale = 0x0100;

  // Level flags, from the level file.
  static constexpr uint8_t kInShadowView = 0x01;
  static constexpr uint8_t kOfferWithContext = 0x04;
  static constexpr uint8_t kHideSecondResource = 0x08;
  static constexpr uint8_t kNodeBit100 = 0x10;
  static constexpr uint8_t kNoNodeBit200 = 0x20;

  CEntity(bool active, const CMatTransform& base, uint32_t id, uint32_t variant);
  ~CEntity() override;
  CEntity(const CEntity&) = delete;
  CEntity& operator=(const CEntity&) = delete;

  // Runs the front action and the instances; false once the entity is finished.
  virtual bool Update(float timeStep);
  virtual void CollectVisible(CScnList& list, bool shadowView, const CDspContext* context);
  virtual void CollectShadowCasters(CScnList& list, bool shadowView);
  virtual void Activate() = 0;
  virtual void UpdateBounds() {}

  void QueueAction(CEntityAction* action);
  void ShowOnlyPart(const char* name);

  uint32_t GetId() const { return m_id; }
  uint32_t GetVariant() const { return m_variant; }
  uint16_t GetFlags() const { return m_flags; }
  bool HasFlags(uint16_t bits) const { return (m_flags & bits) != 0; }
  void SetFlags(uint16_t bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  uint8_t GetLevelFlags() const { return m_levelFlags; }
  void SetLevelFlags(uint8_t flags) { m_levelFlags = flags; }
  const CMatTransform& GetBaseTransform() const { return m_base; }
  const CRotMove& GetMotion() const { return m_motion; }
  const std::vector<CTemplateInstance*>& GetInstances() const { return m_instances; }
  size_t GetActionCount() const { return m_actions.size(); }

 protected:
  void AddInstance(CTemplateInstance* instance);
  void DestroyInstance(CTemplateInstance* instance);

  std::vector<CTemplateInstance*> m_instances;
  std::deque<CEntityAction*> m_actions;
  uint32_t m_variant;
  CMatTransform m_base;
  uint32_t m_id;
  uint16_t m_flags;
  uint8_t m_levelFlags = 0;
  CRotMove m_motion;
};

// The kind of entity a level places, made from the templates of its set.
class CStaticEntity : public CEntity {
 public:
  CStaticEntity(const CTemplateSet& set, const CMatTransform& base, uint32_t id, uint32_t variant, bool withoutPhysic);

  bool Update(float timeStep) override;
  void Activate() override;
  void UpdateBounds() override;

  // True once every instance's template has its assets and the entity has
  // been placed and activated.
  bool TryActivate();
  void ComputeBounds();
  void SetPhysicEnabled(bool on);
  // One byte, then (when non-zero) the resource's saved state. Entities
  // without a resource read nothing. False when the stream is cut short.
  bool ReadState(CBaseStreamIn& stream);
  // The second resource's shadow volumes, when there is one.
  void BuildShadowVolumes(bool build, uint8_t tag, const CDspPointLight& light, float extrusion, float bias);

  const CMatBoundingBox& GetLocalBox() const { return m_localBox; }
  const CMatBoundingBox& GetWorldBoundingBox() const { return m_worldBox; }
  CResource* GetResource() const { return m_resource; }
  CResource* GetSecondResource() const { return m_secondResource; }
  CAnimation* GetAnimation() const { return m_animation; }
  CEffect* GetEffect() const { return m_effect; }
  CPhysic* GetPhysic() const { return m_physic; }

 private:
  const CTemplateSet* m_set;
  CMatBoundingBox m_localBox;
  CMatBoundingBox m_worldBox;
  CResource* m_resource = nullptr;
  CResource* m_secondResource = nullptr;
  CAnimation* m_animation = nullptr;
  CEffect* m_effect = nullptr;
  CPhysic* m_physic = nullptr;
};

}  // namespace Visual
