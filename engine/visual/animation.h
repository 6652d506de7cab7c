#pragma once

#include <string>

#include "code_shared/scene/playback.h"
#include "engine/visual/template_instance.h"

class CAniAnimation;

namespace Visual {

class CAnimationTemplate;

// The playback of one placed copy of an animation template: a clip chosen by
// part name, whose blend tree the entity applies to its animated meshes.
class CAnimation : public CTemplateInstance {
 public:
  explicit CAnimation(CAnimationTemplate* templ);

  void EnablePart(const char* name, bool on) override { (void)name, (void)on; }
  void ShowOnlyPart(const char* name) override { (void)name; }
  void Update(float timeStep) override { m_playback.Update(timeStep); }

  // One of the clips listed under the name, by a draw of the random source;
  // null when the template lacks the name or lists nothing under it.
  const CAniAnimation* PickClip(const std::string& name);
  // Starts a picked clip; with a random phase it starts somewhere in its
  // first 99 hundredths, by a second draw. False when nothing was picked.
  bool Play(const std::string& name, bool crossFade, float blendTime, bool randomPhase);

  CAniPlayback& GetPlayback() { return m_playback; }

 private:
  CAnimationTemplate* m_animationTemplate;
  CAniPlayback m_playback;
};

}  // namespace Visual
