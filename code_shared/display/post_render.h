#pragma once
// Objects drawn over a finished back-buffer view: first the post effects they
// collect, then their own Render with the depth buffer unbound.

#include <vector>

class CDspPostEffect;

class CDspPostRender {
 public:
  virtual ~CDspPostRender() = default;
  // Appends the post effects to run over the view (none here).
  virtual void CollectPostEffects(std::vector<CDspPostEffect*>& /*effects*/) {}
  virtual void Render(float /*width*/, float /*height*/) {}
};
