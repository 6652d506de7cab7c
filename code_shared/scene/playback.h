#pragma once
// Plays one skeletal animation on a skinned model and cross-fades from the
// previous one when a new one starts. Phases are normalised (0 to just below
// 1); what to evaluate is a blend tree of three nodes whose root the skeleton
// pose binds and evaluates: the current animation's leaf alone, or a blend
// of it (first child) with the previous animation's leaf (second child).

#include "code_shared/display/blend_node.h"

class CAniAnimation;

class CAniPlayback {
 public:
  CAniPlayback();
  virtual ~CAniPlayback() = default;
  CAniPlayback(const CAniPlayback&) = delete;
  CAniPlayback& operator=(const CAniPlayback&) = delete;

  void SetSpeed(float factor) { m_speed = factor; }
  float GetSpeed() const { return m_speed; }
  void SetLooping(bool looping) { m_looping = looping; }
  // A null animation is ignored. Cross-fading over a blend time that is not
  // above zero starts the animation without a fade.
  void Play(const CAniAnimation* animation, bool crossFade, float blendTime);
  void Stop();
  void Update(float step);

  CAniBlendNode* GetRoot() const { return m_root; }
  float GetPhase() const { return m_phase; }
  float GetPreviousPhase() const { return m_previousPhase; }
  bool IsPlaying() const { return m_playing; }
  bool IsBlending() const { return m_blending; }
  float GetBlendWeight() const { return m_nodeC.value; }
  const CAniAnimation* GetAnimation() const { return m_current; }

 private:
  static void SetLeaf(CAniBlendNode& node, const CAniAnimation* animation);

  float m_speed = 1.0f;
  float m_phase = 0.0f;
  float m_previousPhase = 0.0f;
  float m_duration = 0.0f;
  float m_previousDuration = 0.0f;
  bool m_playing = false;
  bool m_looping = false;
  CAniBlendNode m_nodeA;
  CAniBlendNode m_nodeB;
  CAniBlendNode m_nodeC;
  CAniBlendNode* m_root = nullptr;
  const CAniAnimation* m_current = nullptr;
  const CAniAnimation* m_previous = nullptr;
  float m_blendTime = 0.0f;
  float m_remainingBlend = 0.0f;
  bool m_blending = false;
};
