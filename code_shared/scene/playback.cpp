/*
 * Advances the phases of the current and the previous animation and writes them into a small blend
 * tree. Play chooses the tree's shape, Update moves phases and blend weight, and whoever evaluates
 * GetRoot sees the result. The root points into this object and moves between nodes, so it should
 * be fetched again after Play, Update or Stop.
 */
#include "code_shared/scene/playback.h"

#include <cmath>

#include "code_shared/display/animation.h"

CAniPlayback::CAniPlayback() : m_root(&m_nodeA) {}

void CAniPlayback::SetLeaf(CAniBlendNode& node, const CAniAnimation* animation) {
  node = CAniBlendNode{};
  if (animation == nullptr) return;
  node.kind = CAniBlendNode::kAnimation;
  node.animation = animation;
}

void CAniPlayback::Play(const CAniAnimation* animation, bool crossFade, float blendTime) {
  if (animation == nullptr) return;
  // A fade of no length would divide by zero in Update; it is a cut.
  if (!(blendTime > 0.0f)) crossFade = false;
  m_blending = crossFade;
  if (crossFade) {
    // Phase and animation must be saved before they are overwritten. There are only two leaves, so
    // a Play during a fade drops the older animation.
    m_previousPhase = m_phase;
    m_previous = m_current;
    m_current = animation;
    m_phase = 0.0f;
    SetLeaf(m_nodeA, m_current);
    SetLeaf(m_nodeB, m_previous);
    m_nodeC = CAniBlendNode{};
    m_nodeC.kind = CAniBlendNode::kBlend;
    m_nodeC.first = &m_nodeA;
    m_nodeC.second = &m_nodeB;
    m_nodeC.value = 0.0f;
    m_root = &m_nodeC;
  } else {
    m_phase = 0.0f;
    m_previousPhase = 0.0f;
    m_current = animation;
    m_previous = nullptr;
    SetLeaf(m_nodeA, animation);
    m_root = &m_nodeA;
    blendTime = 0.0f;
  }
  // Takes the outgoing length before m_duration is replaced below.
  m_previousDuration = m_duration;
  m_blendTime = m_remainingBlend = blendTime;
  m_playing = true;
  m_duration = animation->GetLength();
}

void CAniPlayback::Stop() {
  m_playing = false;
  m_nodeA = m_nodeB = m_nodeC = CAniBlendNode{};
  m_root = &m_nodeA;
  m_current = m_previous = nullptr;
}

namespace {
// Phase advance for a step; an animation without length stands at its end.
float Advance(float d, float duration) { return duration > 0.0f ? d / duration : (d != 0.0f ? 1.0f : 0.0f); }
}  // namespace

void CAniPlayback::Update(float step) {
  if (!m_playing) return;
  const float d = m_speed * step;
  if (m_blending) {
    // The fade uses the scaled step, so speed 2 halves its time. With a blend time of 0.5, a step
    // of 0.1 leaves 0.4 and a value of 0.8.
    m_remainingBlend -= d;
    if (m_remainingBlend < 0.0f) {
      m_remainingBlend = 0.0f;
      m_blending = false;
      m_root = &m_nodeA;
    } else {
      m_nodeC.value = m_remainingBlend / m_blendTime;
      m_previousPhase += Advance(d, m_previousDuration);
      if (m_previousPhase < 0.0f) m_previousPhase = 0.0f;
      if (m_previousPhase > 0.99999f) m_previousPhase = 0.99999f;
    }
  }
  m_phase += Advance(d, m_duration);
  if (m_looping) {
    m_phase = std::fmod(m_phase, 1.0f);
  } else if (m_phase >= 1.0f) {
    m_phase = 0.999999f;
    m_playing = false;
  }
  m_nodeA.value = m_phase;
  if (m_blending) m_nodeB.value = m_previousPhase;
}
