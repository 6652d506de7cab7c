/*
 * Puts animated decals on the terrain and fades the opacity of decals the level already has. A
 * decal picks its item and animation when constructed, then Update steps it through waiting,
 * fading in, shown, fading out and dead, passing opacities to terrain decals it knows by handle.
 * The manager moves decals from an active to a retiring list once they start to fade out and drops
 * them when dead. The world must outlive the manager, since decals take their terrain decals off
 * it when destroyed.
 */
#include "engine/game/ground_decals.h"

#include <algorithm>
#include <cmath>

#include "engine/game/dynamic_decal_rules.h"
#include "engine/game/rule_text.h"
#include "engine/terrain/decal_manager.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/world.h"

namespace Game::Ground {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A share of a duration; a duration of 0 is over as soon as it starts.
float Share(float part, float whole) {
  if (whole > 0.0f) return part / whole;
  return part >= 0.0f ? 1.0f : 0.0f;
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

float CosineBlend(float p, float q, float x) {
  return p + static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(x))) * (q - p);
}

}  // namespace

namespace DynamicDecal {

// Leaves the decal dead, with nothing on the terrain, when the template or world is missing or no
// item suits the ground; the first Update then returns false.
CDecal::CDecal(const CTemplate* templ, PatchGround::CWorld* world, float x, float z, float heading, float low,
               float high, float opacityScale, float delay, int32_t sortKeyOffset, uint32_t serial, bool skipFadeIn,
               float startTime)
    : m_template(templ), m_world(world), m_opacityScale(opacityScale), m_heading(heading),
      m_sortKeyOffset(sortKeyOffset), m_serial(serial), m_delay(delay), m_centre{x, z}, m_range{low, high} {
  m_state = delay > 0.0f ? kWaiting : kFadingIn;
  if (templ == nullptr || world == nullptr || templ->items.empty()) {
    m_state = kDead;
    return;
  }
  m_lifetime =
      templ->lifetimeMin + (static_cast<float>(RuleRandom()) / 32767.0f) * (templ->lifetimeMax - templ->lifetimeMin);
  // A negative maximum means age does not end the decal; Update tests the same sign, which leaves
  // force as the way out.
  if (templ->lifetimeMax < 0.0f) m_lifetime = kRuleHighest;
  for (size_t i = 0; i < templ->items.size() && m_item == nullptr; ++i) {
    CItem* item = templ->items[i];
    // An item without an animation has nothing to show; it never fits.
    if (item->animations.empty() || !item->MatchesGround(*world, x, z, low, high)) continue;
    m_item = item;
    m_itemIndex = static_cast<uint32_t>(i);
    // Scales a random number below 32768 to an index: 3 animations and 20000 give 60000 >> 15 = 1.
    // The product is taken in 64 bits so that it cannot overflow.
    m_animationIndex = static_cast<uint32_t>(
        (static_cast<uint64_t>(item->animations.size()) * static_cast<uint32_t>(RuleRandom())) >> 15);
  }
  if (m_item == nullptr) {
    m_state = kDead;
    return;
  }
  m_fadeIn = skipFadeIn ? 0.0f : m_item->fadeIn;
  float t = startTime;
  const CAnimation& animation = Animation();
  // Steps past frames that end before startTime: durations of 1 and 2 with a start of 1.5 leave
  // 0.5 and move on one frame. The NextFrame test stops at the last frame of an animation that
  // does not loop.
  while (NextFrame(m_frame) != m_frame && animation.frames[m_frame].duration < t) {
    t -= animation.frames[m_frame].duration;
    m_frame = NextFrame(m_frame);
  }
  // The terrain decal exists from here on, even during the delay; Update leaves its opacity alone
  // while waiting.
  m_currentHandle = ShowFrame(m_frame);
}

CDecal::~CDecal() {
  if (m_state != kDead) RemoveTerrainDecals();
}

const CAnimation& CDecal::Animation() const { return m_item->animations[m_animationIndex]; }

void CDecal::RemoveTerrainDecals() {
  if (m_world == nullptr) return;
  m_world->GetDynamicDecals().Remove(m_currentHandle);
  if (m_nextHandle != 0) m_world->GetDynamicDecals().Remove(m_nextHandle);
  m_currentHandle = 0;
  m_nextHandle = 0;
}

uint32_t CDecal::ShowFrame(uint32_t frame) {
  if (m_item == nullptr || m_world == nullptr) return 0;
  const CFrame& shown = Animation().frames[frame];
  return m_world->GetDynamicDecals().Add(shown.material->index, m_centre[0], m_centre[1], m_heading, m_item->xzScale.x,
                                         m_item->xzScale.y, m_range[0], m_range[1], m_opacity,
                                         static_cast<uint32_t>(m_template->sortKeyBase + m_sortKeyOffset), m_serial,
                                         0.0f, m_item->progressFadeLength, m_template->persistent);
}

// Returning the frame itself means nothing follows, which holds for the last frame without looping
// and for a looping animation of one frame.
uint32_t CDecal::NextFrame(uint32_t frame) const {
  if (m_item == nullptr) return frame;
  const CAnimation& animation = Animation();
  if (frame + 1 < animation.frames.size()) return frame + 1;
  return animation.looping ? 0u : frame;
}

// Makes at most one state change per call. The factor comes from the state on entry, but the part
// after the switch tests the state again: the call that ends the wait already sets opacity 0 and
// starts the clocks, while one that ends in kDead touches no removed handle.
bool CDecal::Update(float timeStep, bool force) {
  if (m_state == kDead) return false;
  float factor = 0.0f;
  switch (m_state) {
    case kWaiting:
      m_delay -= timeStep;
      if (m_delay <= 0.0f) {
        m_elapsed = 0.0f;
        m_state = kFadingIn;
      }
      break;
    case kFadingIn:
      factor = Clamp01(Share(m_elapsed, m_fadeIn));
      if (m_fadeIn <= m_elapsed) {
        m_state = kShown;
        m_elapsed = 0.0f;
      }
      break;
    case kShown:
      factor = 1.0f;
      // m_elapsed restarted when the fade-in ended, so the fade-in does not count towards the
      // lifetime. Force shortens a life, but not below lifetimeMin.
      if ((m_elapsed > m_lifetime && m_template->lifetimeMax >= 0.0f) ||
          (force && m_template->lifetimeMin < m_elapsed)) {
        m_state = kFadingOut;
        m_elapsed = 0.0f;
      }
      break;
    case kFadingOut:
      factor = 1.0f - Clamp01(Share(m_elapsed, m_item->fadeOut));
      if (m_item->fadeOut <= m_elapsed) {
        RemoveTerrainDecals();
        m_elapsed = 0.0f;
        m_state = kDead;
      }
      break;
    default: break;
  }
  if (m_state == kFadingIn || m_state == kShown || m_state == kFadingOut) {
    m_opacity = m_opacityScale * factor * m_item->opacity;
    m_elapsed += timeStep;
    m_frameTime += timeStep;
    float current = m_opacity;
    float next = m_opacity;
    const uint32_t following = NextFrame(m_frame);
    if (following != m_frame) {
      const CAnimation& animation = Animation();
      const float d = animation.frames[m_frame].duration;
      const float a = animation.blendA;
      const float b = animation.blendB;
      // The following frame is added early enough for the longer blend. With d = 2 and a = b = 0.5
      // that is at 1.5, and at 1.75 both frames stand at half of m_opacity.
      const float s = d - std::max(a, b);
      if (m_frameTime >= s) {
        if (m_nextHandle == 0) m_nextHandle = ShowFrame(following);
        current = m_opacity * Clamp01(CosineBlend(1.0f, 0.0f, Share(m_frameTime - (d - b), b)));
        next = m_opacity * Clamp01(CosineBlend(0.0f, 1.0f, Share(m_frameTime - s, a)));
      }
      if (m_frameTime >= d) {
        m_world->GetDynamicDecals().Remove(m_currentHandle);
        // The value now goes to the frame being promoted to current, which has finished blending
        // in and needs the full m_opacity.
        current = m_opacity;
        m_currentHandle = m_nextHandle;
        m_nextHandle = 0;
        m_frameTime = 0.0f;
        m_frame = following;
      }
    }
    m_world->GetDynamicDecals().SetOpacity(m_currentHandle, current);
    if (m_nextHandle != 0) m_world->GetDynamicDecals().SetOpacity(m_nextHandle, next);
  }
  return m_state != kDead;
}

}  // namespace DynamicDecal

CManager::CManager(PatchGround::CWorld* world, const DynamicDecal::CTemplates* rules) : m_world(world), m_rules(rules) {
  if (world == nullptr || world->GetDecalManager() == nullptr) return;
  for (PatchGround::CDecal* decal : world->GetDecalManager()->GetDecals()) m_levelDecals[decal->m_id] = decal;
}

CManager::~CManager() {
  m_active.clear();
  m_retiring.clear();
}

void CManager::AddDecal(CBaseOrphanableWeakHandle& handle, const DynamicDecal::CTemplate* templ, float x, float z,
                        float heading, float low, float high, float opacityScale, float delay, int32_t sortKeyOffset,
                        bool skipFadeIn, float startTime) {
  // Cleared first, so the caller is left with an empty handle when nothing is added.
  handle.Reset();
  if (templ == nullptr || m_world == nullptr) return;
  ++m_serial;
  auto* decal = new DynamicDecal::CDecal(templ, m_world, x, z, heading, low, high, opacityScale, delay, sortKeyOffset,
                                         m_serial, skipFadeIn, startTime);
  // The list takes the holding handle before the caller gets a weak one. A decal that was born
  // dead is listed too and goes in the next Update.
  m_active.emplace_back(decal);
  handle = CBaseOrphanableWeakHandle(decal);
}

DynamicDecal::CDecal* CManager::GetActive(size_t index) const {
  return index < m_active.size() ? static_cast<DynamicDecal::CDecal*>(m_active[index].Get()) : nullptr;
}

DynamicDecal::CDecal* CManager::GetRetiring(size_t index) const {
  return index < m_retiring.size() ? static_cast<DynamicDecal::CDecal*>(m_retiring[index].Get()) : nullptr;
}

void CManager::Update(float timeStep) {
  for (size_t i = 0; i < m_fades.size();) {
    Fade& fade = m_fades[i];
    // A fade of no duration still sets its target once before it ends.
    if (fade.duration <= fade.elapsed && fade.elapsed > 0.0f) {
      m_fades.erase(m_fades.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    fade.elapsed += timeStep;
    // Stopping at the target keeps the opacity inside what was asked for.
    const float share = Clamp01(Share(fade.elapsed, fade.duration));
    if (m_world != nullptr) m_world->SetLevelDecalOpacity(fade.decal, fade.start + (fade.target - fade.start) * share);
    ++i;
  }
  // Retiring decals come before the active ones, so a decal that changes lists in this call is not
  // updated twice.
  for (size_t i = 0; i < m_retiring.size();) {
    auto* decal = static_cast<DynamicDecal::CDecal*>(m_retiring[i].Get());
    if (!decal->Update(timeStep, false)) {
      m_retiring.erase(m_retiring.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  for (size_t i = 0; i < m_active.size();) {
    // A copy, because erasing the list's handle could otherwise destroy the decal before it is
    // pushed to m_retiring.
    const CBaseOrphanableHandle held = m_active[i];
    auto* decal = static_cast<DynamicDecal::CDecal*>(held.Get());
    // Worked out anew for each decal as the list shrinks. With 12 active and a limit of 10, decals
    // are forced from the front, oldest first, until two have left; those not yet past lifetimeMin
    // stay.
    const bool force = m_active.size() > m_activeLimit;
    const bool alive = decal->Update(timeStep, force);
    if (alive && decal->GetState() != DynamicDecal::CDecal::kFadingOut) {
      ++i;
      continue;
    }
    m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
    if (alive) m_retiring.push_back(held);
  }
}

void CManager::FadeLevelDecal(uint32_t id, const FadeRequest& request) {
  const auto found = m_levelDecals.find(id);
  if (found == m_levelDecals.end()) return;
  PatchGround::CDecal* decal = found->second;
  const auto pending =
      std::find_if(m_fades.begin(), m_fades.end(), [decal](const Fade& f) { return f.decal == decal; });
  // A new request replaces the decal's pending fade, so two fades do not write the same opacity in
  // one Update.
  if (pending != m_fades.end()) m_fades.erase(pending);
  m_fades.push_back({decal, request.targetOpacity, request.duration, request.value, 0.0f, Clamp01(decal->m_opacity)});
}

}  // namespace Game::Ground
