#pragma once
// One running effect: the program's half of a runtime effect. It owns the
// scene nodes of the effect's elements, advances the runtime every frame,
// hands it the lights of the pass, offers its active element nodes to the
// render list and tells its listeners once when it has finished. Main
// thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"
#include "platform/smx/smx.h"

class CDspContext;
class CEftEffect;
class CEftEffectElementNode;
class CEftEffectTemplate;
class CScnList;

// Handlers called in connection order with (effect, argument).
class CEftFinishedSignal {
 public:
  using Handler = std::function<void(CEftEffect*, uint32_t)>;
  void Connect(const void* receiver, Handler handler) { m_handlers.push_back({receiver, std::move(handler)}); }
  void Disconnect(const void* receiver);
  void Emit(CEftEffect* effect, uint32_t argument) const;
  size_t GetCount() const { return m_handlers.size(); }

 private:
  struct Entry {
    const void* receiver;
    Handler handler;
  };
  std::vector<Entry> m_handlers;
};

class CEftEffect final : public SMxEffectResponder {
 public:
  static constexpr uint32_t kSignalFinished = 0x1;
  static constexpr uint32_t kNotRunning = 0x4;

  CEftEffect(CEftEffectTemplate& effectTemplate, const CMatTransform& transform);
  ~CEftEffect() override;
  CEftEffect(const CEftEffect&) = delete;
  CEftEffect& operator=(const CEftEffect&) = delete;

  void AddPointLightElement(SMxPointLightElement* element) override;
  void AddSoundElement(SMxSoundElement* element) override;
  void AddBillboardElement(SMxRenderElement* element, int32_t renderTemplate) override;
  void AddFlatElement(SMxRenderElement* element, int32_t renderTemplate) override;
  void AddStretchedElement(SMxRenderElement* element, int32_t renderTemplate) override;
  void AddRingElement(SMxRenderElement* element, int32_t renderTemplate) override;
  void AddSparkElement(SMxRenderElement* element, int32_t renderTemplate) override;

  void Update(float seconds);
  void SetTransform(const CMatTransform& transform);
  void ApplyLights(const CDspContext& context);
  void Render(CScnList& list);

  // Whether the runtime still runs the effect (false without one).
  bool IsAlive() const { return m_runtime != nullptr && m_runtime->IsAlive(1); }
  bool IsLit() const { return m_runtime != nullptr && m_runtime->IsLit(); }
  // The runtime's bounds; a point at the position without a runtime.
  CMatBoundingBox GetBounds() const;
  void SetFlag(uint32_t bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  uint32_t GetFlags() const { return m_flags; }
  // The node flags of every element node.
  void SetElementFlags(uint32_t mask, bool on);

  CEftFinishedSignal Finished;

  CEftEffectTemplate& GetTemplate() const { return m_template; }
  SMxEffect* GetRuntime() const { return m_runtime; }
  const std::vector<CEftEffectElementNode*>& GetElementNodes() const { return m_nodes; }
  const CMatTransform& GetTransform() const { return m_transform; }

 private:
  void AddRenderElement(SMxRenderElement* element, int32_t renderTemplate);

  CEftEffectTemplate& m_template;
  SMxEffect* m_runtime = nullptr;
  std::vector<CEftEffectElementNode*> m_nodes;
  CMatTransform m_transform;
  uint32_t m_flags = kNotRunning;
  // An effect without a runtime reports its end once, at its first update.
  bool m_emptyReported = false;
};

// The twelve floats the runtime takes: the orientation (rows: the axes),
// then the position.
void EftTransformToFloats(const CMatTransform& transform, float out[12]);
CMatTransform EftTransformFromFloats(const float orientation[9], const float position[3]);
