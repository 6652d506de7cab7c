#pragma once
// The scene node of a running effect. It lives in the effects library,
// above the scene, because it owns a CEftEffect whose element nodes are
// scene nodes themselves. The visual world makes one per effect element of
// its effect templates and drives it like any node:
//
//   CScnEffectNode node(effectTemplate, transform);   // the effect starts
//   node.GetEffect()->Finished.Connect(owner, handler); // with flag 0x1 set
//   node.GetEffect()->SetFlag(CEftEffect::kSignalFinished, true);
//   node.Update(seconds, 0);       // advances the effect
//   list.AddNode(node, nullptr);   // offers the effect's active elements
//   node.SetTransform(t, true);    // moves the effect
//   node.SetElementFlags(CScnNode::kHidden, true);  // hides its elements
//   node.GetEffect()->GetRuntime()->Start(1, 0.0f);  // runs it again
//   node.GetEffect()->GetRuntime()->Stop(0.0f);      // ends it
//   node.GetEffect()->IsAlive();                     // the running query
//
// GetRuntime is null when the runtime did not start; the effect then ends
// at its first update.
//
// The template must outlive the node. Main thread only.

#include <cstdint>

#include "code_shared/scene/node.h"

class CEftEffect;
class CEftEffectTemplate;

class CScnEffectNode final : public CScnNode {
 public:
  // Creates the effect from the template at the transform.
  CScnEffectNode(CEftEffectTemplate& effectTemplate, const CMatTransform& transform);
  ~CScnEffectNode() override;

  void Update(float elapsed, float unused) override;
  void UpdateLocalBounds() override;
  // Gives a lit effect the pass's directional light, then offers the
  // effect's active element nodes to the list.
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;
  void OnTransformChanged() override;
  // A new node with a new effect of the same template at this transform.
  CScnNode* Clone() const override;

  // Sets (on) or clears the mask bits on every element node of the effect,
  // not on this node.
  void SetElementFlags(uint32_t mask, bool on);

  CEftEffectTemplate& GetTemplate() const { return m_template; }
  // Null when the effect could not be made.
  CEftEffect* GetEffect() const { return m_effect; }

 private:
  CEftEffectTemplate& m_template;
  CEftEffect* m_effect = nullptr;
};
