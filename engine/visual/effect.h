#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "engine/visual/template_instance.h"

class CScnEffectNode;

namespace Visual {

class CEffectTemplate;

// The running effects of one placed copy of an effect template, by part.
// Unlike mesh nodes, effect nodes start shown: a part runs as soon as it is
// added.
class CEffect : public CTemplateInstance {
 public:
  CEffect(CEffectTemplate* templ, uint32_t variant);
  ~CEffect() override;

  void EnablePart(const char* name, bool on) override;
  void ShowOnlyPart(const char* name) override;
  // Advances the shown nodes whose effect still runs.
  void Update(float timeStep) override;
  // Makes the part's nodes once; a name the template lacks makes nothing.
  void AddPart(const char* name) override;
  void InstantiatePart(const char* name);
  void SetTransform(const CMatTransform& transform) override;
  // Effects never take part in the shadow view.
  void CollectVisible(CScnList& list, bool shadowView, const CDspContext* context) override;
  void CollectShadowCasters(CScnList& list, bool shadowView) override;

  // Restarts the shown nodes' effects.
  void Start(int32_t argument);
  // Stops every node's effect, hidden ones too.
  void Stop();
  // Whether any node's effect runs, hidden ones included.
  bool IsRunning() const;
  // On the element nodes each effect node holds, not on the effect nodes.
  void SetNodeFlags(uint32_t bits, bool on);
  // (-1, -1, -1) to (1, 1, 1) without nodes.
  CMatBoundingBox GetBoundingBox() const;

  uint32_t GetPartNodeCount(const char* name) const;
  const std::map<uint16_t, std::vector<CScnEffectNode*>>& GetParts() const { return m_parts; }

 private:
  template <class Visit>
  void ForEachNode(const Visit& visit) const;
  void Collect(CScnList& list, const CDspContext* context);

  uint32_t m_variant;
  CEffectTemplate* m_effectTemplate;
  std::map<uint16_t, std::vector<CScnEffectNode*>> m_parts;
};

}  // namespace Visual
