/*
 * Owns the effect nodes of one placed effect template, grouped by part id, and passes updates,
 * drawing, starts and stops on to them. A node's hidden flag keeps it from being updated,
 * collected or started, while Stop and IsRunning ignore it. Parts have to be added first:
 * SetTransform, Start and the flag setters reach only the nodes that exist at the time of the
 * call.
 */
#include "engine/visual/effect.h"

#include "code_shared/effects/effect.h"
#include "code_shared/effects/effect_node.h"
#include "code_shared/scene/list.h"
#include "engine/visual/template.h"

namespace Visual {

namespace {

bool IsHidden(const CScnEffectNode& node) { return (node.flags & CScnNode::kHidden) != 0; }

// The runtime's running query as the effect's owner asks it.
bool Runs(const CScnEffectNode& node) { return node.GetEffect() != nullptr && node.GetEffect()->IsAlive(); }

SMxEffect* Runtime(const CScnEffectNode& node) {
  return node.GetEffect() != nullptr ? node.GetEffect()->GetRuntime() : nullptr;
}

}  // namespace

CEffect::CEffect(CEffectTemplate* templ, uint32_t variant)
    : CTemplateInstance(templ), m_variant(variant), m_effectTemplate(templ) {}

CEffect::~CEffect() {
  ForEachNode([](CScnEffectNode* node) { delete node; });
  m_parts.clear();
}

template <class Visit>
void CEffect::ForEachNode(const Visit& visit) const {
  for (const auto& [part, nodes] : m_parts) {
    for (CScnEffectNode* node : nodes) visit(node);
  }
}

void CEffect::AddPart(const char* name) { InstantiatePart(name); }

void CEffect::InstantiatePart(const char* name) {
  const uint16_t part = m_template->FindPartId(name);
  // A part that already has nodes is left alone, so adding it twice does not double its effects. A
  // part that yielded no elements gets no map entry, so a later call tries it again.
  if (part == kNoPart || m_parts.count(part) != 0) return;
  std::vector<CEftEffectTemplate*> elements;
  m_effectTemplate->CollectPart(part, elements, m_variant);
  for (CEftEffectTemplate* element : elements) {
    if (element == nullptr) continue;
    // New nodes sit at the identity transform until the next SetTransform places them.
    m_parts[part].push_back(new CScnEffectNode(*element, kMatIdentityTransform));
  }
}

void CEffect::EnablePart(const char* name, bool on) {
  const auto found = m_parts.find(m_template->FindPartId(name));
  if (found == m_parts.end()) return;
  // Only the flag changes: a hidden effect is not stopped, it just no longer advances, and it
  // still counts as running.
  for (CScnEffectNode* node : found->second) SetNodeHidden(*node, !on);
}

void CEffect::ShowOnlyPart(const char* name) {
  // An unknown name gives kNoPart, which InstantiatePart never stores as a key, so every node ends
  // up hidden.
  const uint16_t shown = m_template->FindPartId(name);
  for (const auto& [part, nodes] : m_parts) {
    for (CScnEffectNode* node : nodes) SetNodeHidden(*node, part != shown);
  }
}

uint32_t CEffect::GetPartNodeCount(const char* name) const {
  const auto found = m_parts.find(m_template->FindPartId(name));
  return found != m_parts.end() ? static_cast<uint32_t>(found->second.size()) : 0u;
}

void CEffect::Update(float timeStep) {
  ForEachNode([timeStep](CScnEffectNode* node) {
    if (!IsHidden(*node) && Runs(*node)) node->Update(timeStep, 0.5f);
  });
}

void CEffect::SetTransform(const CMatTransform& transform) {
  ForEachNode([&transform](CScnEffectNode* node) { node->SetTransform(transform, true); });
}

void CEffect::Collect(CScnList& list, const CDspContext* context) {
  ForEachNode([&](CScnEffectNode* node) {
    if (!IsHidden(*node)) list.AddNode(*node, context);
  });
}

void CEffect::CollectVisible(CScnList& list, bool shadowView, const CDspContext* context) {
  if (!shadowView) Collect(list, context);
}

void CEffect::CollectShadowCasters(CScnList& list, bool shadowView) {
  if (!shadowView) Collect(list, nullptr);
}

void CEffect::Start(int32_t argument) {
  ForEachNode([argument](CScnEffectNode* node) {
    if (IsHidden(*node)) return;
    if (SMxEffect* runtime = Runtime(*node)) runtime->Start(argument, 0.0f);
  });
}

void CEffect::Stop() {
  ForEachNode([](CScnEffectNode* node) {
    if (SMxEffect* runtime = Runtime(*node)) runtime->Stop(0.0f);
  });
}

bool CEffect::IsRunning() const {
  bool running = false;
  // One living effect is enough; once it is found, the remaining nodes are visited but no longer
  // asked.
  ForEachNode([&running](CScnEffectNode* node) { running = running || Runs(*node); });
  return running;
}

void CEffect::SetNodeFlags(uint32_t bits, bool on) {
  ForEachNode([bits, on](CScnEffectNode* node) { node->SetElementFlags(bits, on); });
}

CMatBoundingBox CEffect::GetBoundingBox() const {
  bool first = true;
  CMatBoundingBox box(CMatVector3(-1.0f, -1.0f, -1.0f), CMatVector3(1.0f, 1.0f, 1.0f));
  ForEachNode([&](CScnEffectNode* node) {
    // The first node's box replaces the default instead of widening it, so an effect reaching from
    // 0 to 0.5 is not blown up to -1 to 1.
    box = first ? node->localBox : WidenedBox(box, node->localBox);
    first = false;
  });
  return box;
}

}  // namespace Visual
