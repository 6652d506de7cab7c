/*
 * Runs one effect by pairing the runtime's simulation with scene nodes for its elements. The
 * runtime calls the Add methods while the constructor creates the effect, and each call adds a
 * node to m_nodes. A frame then goes through Update, which advances the runtime and the active
 * nodes, and Render, which offers those nodes to a list. The kNotRunning flag carries state
 * between updates: it makes the next step zero and is set again when the effect is found to have
 * ended.
 */
#include "code_shared/effects/effect.h"

#include <algorithm>

#include "code_shared/display/render_context.h"
#include "code_shared/effects/effect_template.h"
#include "code_shared/effects/element_nodes.h"
#include "code_shared/scene/list.h"

// Removes every connection of this receiver, however many times it connected.
void CEftFinishedSignal::Disconnect(const void* receiver) {
  std::erase_if(m_handlers, [receiver](const Entry& entry) { return entry.receiver == receiver; });
}

void CEftFinishedSignal::Emit(CEftEffect* effect, uint32_t argument) const {
  // A copy, so that a handler may connect or disconnect.
  const std::vector<Entry> handlers = m_handlers;
  for (const Entry& entry : handlers) {
    // An empty handler is skipped, since calling an empty std::function throws.
    if (entry.handler) entry.handler(effect, argument);
  }
}

void EftTransformToFloats(const CMatTransform& t, float out[12]) {
  const float values[12] = {t.axisX.x, t.axisX.y, t.axisX.z, t.axisY.x,    t.axisY.y,    t.axisY.z,
                            t.axisZ.x, t.axisZ.y, t.axisZ.z, t.position.x, t.position.y, t.position.z};
  std::copy(values, values + 12, out);
}

CMatTransform EftTransformFromFloats(const float o[9], const float p[3]) {
  return CMatTransform({o[0], o[1], o[2]}, {o[3], o[4], o[5]}, {o[6], o[7], o[8]}, {p[0], p[1], p[2]});
}

// The template reference must be set before CreateEffect runs, because the callbacks look up their
// materials through it.
CEftEffect::CEftEffect(CEftEffectTemplate& effectTemplate, const CMatTransform& transform)
    : m_template(effectTemplate), m_transform(transform) {
  SMxEffectTemplate* runtime = effectTemplate.GetRuntime();
  if (runtime == nullptr) return;
  // The runtime makes the element nodes through this responder.
  m_runtime = runtime->CreateEffect(this);
  if (m_runtime == nullptr) return;
  float values[12];
  EftTransformToFloats(m_transform, values);
  // The position starts at the tenth float; the first nine are the orientation.
  m_runtime->SetPosition(values + 9);
  m_runtime->SetOrientation(values);
}

CEftEffect::~CEftEffect() {
  // The nodes go before the runtime effect, because they refer to its elements and a sound node
  // still calls its element while being destroyed.
  for (CEftEffectElementNode* node : m_nodes) delete node;
  m_nodes.clear();
  if (m_runtime != nullptr) m_runtime->Destroy();
}

void CEftEffect::AddPointLightElement(SMxPointLightElement* element) {
  if (element != nullptr) m_nodes.push_back(new CEftEffectElementPointLightNode(*element));
}

void CEftEffect::AddSoundElement(SMxSoundElement* element) {
  if (element != nullptr) m_nodes.push_back(new CEftEffectElementSoundNode(*element));
}

void CEftEffect::AddRenderElement(SMxRenderElement* element, int32_t renderTemplate) {
  CEftEffectElementRenderTemplate* material = m_template.GetRenderTemplate(renderTemplate);
  // An index the template never handed out makes no node.
  if (element != nullptr && material != nullptr)
    m_nodes.push_back(new CEftEffectElementRenderNode(*material, *element));
}

void CEftEffect::AddBillboardElement(SMxRenderElement* element, int32_t renderTemplate) {
  AddRenderElement(element, renderTemplate);
}
void CEftEffect::AddFlatElement(SMxRenderElement* element, int32_t renderTemplate) {
  AddRenderElement(element, renderTemplate);
}
void CEftEffect::AddStretchedElement(SMxRenderElement* element, int32_t renderTemplate) {
  AddRenderElement(element, renderTemplate);
}
void CEftEffect::AddRingElement(SMxRenderElement* element, int32_t renderTemplate) {
  AddRenderElement(element, renderTemplate);
}
void CEftEffect::AddSparkElement(SMxRenderElement* element, int32_t renderTemplate) {
  AddRenderElement(element, renderTemplate);
}

void CEftEffect::Update(float seconds) {
  float step = seconds;
  // The first update, and the first one after an end, advances by zero whatever time has passed,
  // so a restarted effect begins at its start and not one frame in.
  if ((m_flags & kNotRunning) != 0) {
    step = 0.0f;
    m_flags &= ~kNotRunning;
  }
  if (m_runtime == nullptr) {
    // Nothing runs this effect: it ends at once, and says so once.
    m_flags |= kNotRunning;
    if (!m_emptyReported && (m_flags & kSignalFinished) != 0) {
      m_emptyReported = true;
      Finished.Emit(this, 0);
    }
    return;
  }
  // Taken before the advance so that the end is reported only by the update in which the effect
  // goes from alive to finished, not by later updates of a dead effect.
  const bool aliveBefore = m_runtime->IsAlive(1);
  m_runtime->Advance(step);
  float orientation[9];
  float position[3];
  m_runtime->GetPosition(position);
  m_runtime->GetOrientation(orientation);
  // The runtime may have moved the effect, so its placement is read back after each advance.
  m_transform = EftTransformFromFloats(orientation, position);
  if (!m_runtime->IsAlive(1)) {
    m_flags |= kNotRunning;
    // The signal comes last: after the handlers return, Update touches no member.
    if (aliveBefore && (m_flags & kSignalFinished) != 0) Finished.Emit(this, 0);
    return;
  }
  for (CEftEffectElementNode* node : m_nodes) {
    if (node->GetElement().IsActive()) node->Update(step, 0.0f);
  }
}

void CEftEffect::SetTransform(const CMatTransform& transform) {
  if (m_runtime != nullptr) {
    float values[12];
    EftTransformToFloats(transform, values);
    m_runtime->SetTransform(values + 9, values);
  }
  m_transform = transform;
}

void CEftEffect::ApplyLights(const CDspContext& context) {
  if (m_runtime == nullptr) return;
  m_runtime->SetAmbientColor(context.AmbientColors[0]);
  m_runtime->SetDirectionalLight(context.DirectionalColor, context.DirectionalDirection);
  const uint8_t accepted = m_runtime->GetLightCount();
  // The smaller of three limits wins. If the runtime accepts 4 lights and the context has 2, slots
  // 0 and 1 get real lights and slots 2 and 3 get black ones below.
  const uint8_t local = std::min<uint8_t>(context.LocalLightCount, CDspContext::kMaxLocalLights);
  const uint8_t n = std::min(accepted, local);
  for (uint8_t i = 0; i < n; ++i) {
    // The record holds (position, 1 / range²), (colour, second value).
    const float* record = context.LightRecords[i];
    m_runtime->SetLight(i, record + 4, record, context.LightRanges[i]);
  }
  const float black[3] = {0.0f, 0.0f, 0.0f};
  // The spare slots are overwritten so that they add no light to this pass.
  for (uint8_t i = n; i < accepted; ++i) m_runtime->SetLight(i, black, black, 0.01f);
}

void CEftEffect::Render(CScnList& list) {
  if (!IsAlive()) return;
  for (CEftEffectElementNode* node : m_nodes) {
    // Geometry is prepared only for nodes the list accepted, so rejected ones take no space on the
    // shared vertex stack.
    if (node->GetElement().IsActive() && list.AddNode(*node, nullptr)) node->PrepareGeometry();
  }
}

CMatBoundingBox CEftEffect::GetBounds() const {
  if (m_runtime == nullptr) return CMatBoundingBox(m_transform.position, m_transform.position);
  float minimum[3];
  float maximum[3];
  m_runtime->GetBounds(minimum, maximum);
  return CMatBoundingBox(CMatVector3(minimum[0], minimum[1], minimum[2]),
                         CMatVector3(maximum[0], maximum[1], maximum[2]));
}

void CEftEffect::SetElementFlags(uint32_t mask, bool on) {
  // For a mask of 0x6 and flags 0x3, on gives 0x7 and off gives 0x1; bits outside the mask keep
  // their value.
  for (CEftEffectElementNode* node : m_nodes) node->flags = on ? (node->flags | mask) : (node->flags & ~mask);
}
