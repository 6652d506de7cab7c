/*
 * Chooses a clip for a named part by a random draw and hands it to the playback, which the class's
 * Update then advances.
 */
#include "engine/visual/animation.h"

#include <vector>

#include "code_shared/base/random_source.h"
#include "code_shared/display/animation.h"
#include "engine/visual/template.h"

namespace Visual {

CAnimation::CAnimation(CAnimationTemplate* templ) : CTemplateInstance(templ), m_animationTemplate(templ) {}

const CAniAnimation* CAnimation::PickClip(const std::string& name) {
  const uint16_t part = m_animationTemplate->FindPartId(name);
  if (part == kNoPart) return nullptr;
  std::vector<CAniAnimation*> picked;
  if (!m_animationTemplate->PickAnimation(part, picked, static_cast<uint32_t>(BaseRand())) || picked.empty()) {
    return nullptr;
  }
  return picked.back();
}

bool CAnimation::Play(const std::string& name, bool crossFade, float blendTime, bool randomPhase) {
  const CAniAnimation* clip = PickClip(name);
  if (clip == nullptr) return false;
  m_playback.Play(clip, crossFade, blendTime);
  // The remainder is 0 to 99, so a draw of 150 leaves 50 and starts the clip about half way; even
  // 99 stays short of its end.
  if (randomPhase) m_playback.Update(clip->GetLength() * static_cast<float>(BaseRand() % 100) * 0.0099999998f);
  return true;
}

}  // namespace Visual
