/*
 * Reads a stored list of post effects and plays it on one shared clock. The constructor hands the
 * stream to Read, which builds each effect through the factory and then reads that effect's keys;
 * a failed read leaves no entries and an error text. Start sets the clock running, Update moves it
 * and gives each effect the weight its keys yield, and CollectActiveEffects then picks the effects
 * whose weight is above 0. Update and CollectActiveEffects do nothing while the sequence is
 * stopped, so Start has to come first.
 */
#include "code_shared/display/post_effect_sequence.h"

#include <cstdio>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/post_effect_blur.h"
#include "code_shared/display/post_effect_events.h"
#include "code_shared/display/post_effect_glow.h"
#include "code_shared/display/post_effect_grading.h"
#include "code_shared/display/post_effect_overlay.h"
#include "code_shared/display/post_effect_slide_show.h"

namespace {

// Type code, payload version and key count: the least an entry takes.
constexpr uint32_t kMinimumEntryBytes = 12;

std::string TypeCodeText(uint32_t code) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08X", code);
  return text;
}

}  // namespace

std::unique_ptr<CDspPostEffect> DspCreatePostEffect(uint32_t typeCode, CBaseStreamIn& stream) {
  std::unique_ptr<CDspPostEffect> effect;
  switch (typeCode) {
    case DspPostEffectType::Events: effect = std::make_unique<CDspPostEffectEvents>(stream); break;
    case DspPostEffectType::GammaRamp: effect = std::make_unique<CDspPostEffectGammaRamp>(stream); break;
    case DspPostEffectType::Glow: effect = std::make_unique<CDspPostEffectGlow>(stream); break;
    case DspPostEffectType::SlideShow: effect = std::make_unique<CDspPostEffectSlideShow>(stream); break;
    case DspPostEffectType::Overlay: effect = std::make_unique<CDspPostEffectOverlay>(stream); break;
    case DspPostEffectType::Blur: effect = std::make_unique<CDspPostEffectBlur>(stream); break;
    case DspPostEffectType::ColorMatrix: effect = std::make_unique<CDspPostEffectColorMatrix>(stream); break;
    default: stream.SetFailed(); return nullptr;
  }
  // The effect constructors report a bad payload only through the stream, so the check comes after
  // construction and a half-read effect is destroyed on return.
  if (stream.HasFailed()) return nullptr;
  return effect;
}

CDspPostEffectSequence::CDspPostEffectSequence(CBaseStreamIn& stream) {
  if (!Read(stream)) {
    // Read may fail after some entries were stored; dropping them keeps the sequence from playing
    // in part.
    m_entries.clear();
    m_duration = 0.0f;
  }
}

CDspPostEffectSequence::~CDspPostEffectSequence() = default;

bool CDspPostEffectSequence::Read(CBaseStreamIn& stream) {
  uint32_t version = 0;
  StreamReadU32(stream, version);
  if (stream.HasFailed() || version < 1 || version > 2) {
    m_error = "unsupported sequence version";
    return false;
  }
  // Version 1 stores no duration and keeps 100; from version 2 on the stored value replaces it.
  m_duration = 100.0f;
  if (version >= 2) StreamReadF32(stream, m_duration);
  uint32_t count = 0;
  // The count is checked against the least size of an entry before the reserve, so a damaged count
  // cannot ask for a huge allocation.
  if (!BaseStreamDetail::ReadStoredCount(stream, kMinimumEntryBytes, count)) {
    m_error = "effect count exceeds the data";
    return false;
  }
  m_entries.reserve(count);
  for (uint32_t e = 0; e < count; ++e) {
    uint32_t typeCode = 0;
    StreamReadU32(stream, typeCode);
    // Leaving the loop leads to the stream check below it, which sets the error text for data that
    // ends early.
    if (stream.HasFailed()) break;
    CDspPostEffectEntry entry;
    entry.effect = DspCreatePostEffect(typeCode, stream);
    if (!entry.effect) {
      m_error = "effect " + std::to_string(e) + " of kind " + TypeCodeText(typeCode) + " does not read";
      return false;
    }
    uint32_t keyCount = 0;
    if (!BaseStreamDetail::ReadStoredCount(stream, kStoredKeySize, keyCount)) break;
    entry.keys.resize(keyCount);
    // The stored order puts each curve before its fade time, unlike the struct, so keys are read
    // field by field. Eight values of four bytes make up kStoredKeySize.
    for (CDspPostEffectKey& key : entry.keys) {
      StreamReadF32(stream, key.start);
      StreamReadF32(stream, key.length);
      StreamReadI32(stream, key.fadeInCurve.kind);
      StreamReadF32(stream, key.fadeInCurve.exponent);
      StreamReadF32(stream, key.fadeInTime);
      StreamReadI32(stream, key.fadeOutCurve.kind);
      StreamReadF32(stream, key.fadeOutCurve.exponent);
      StreamReadF32(stream, key.fadeOutTime);
    }
    if (stream.HasFailed()) break;
    m_entries.push_back(std::move(entry));
  }
  if (stream.HasFailed()) {
    m_error = "the sequence data ends early";
    return false;
  }
  return true;
}

// The first covering key in list order wins, and its window includes the start but not the end.
// With start 2, length 4, fade-in 1 and fade-out 2, time 5 gives local 3, which is past 4 - 2, so
// the fade-out curve is evaluated at (4 - 3) / 2 = 0.5. Where the fades overlap, the fade-in is
// used.
bool DspPostEffectKeyWeight(const std::vector<CDspPostEffectKey>& keys, float time, float& weight) {
  weight = 0.0f;
  for (const CDspPostEffectKey& key : keys) {
    if (!(key.start <= time && time < key.start + key.length)) continue;
    const float local = time - key.start;
    weight = 1.0f;
    if (local < key.fadeInTime) {
      weight = key.fadeInCurve.Evaluate(local / key.fadeInTime);
    } else if (local > key.length - key.fadeOutTime) {
      weight = key.fadeOutCurve.Evaluate((key.length - local) / key.fadeOutTime);
    }
    return true;
  }
  return false;
}

void CDspPostEffectSequence::Update(float step, CDspPostEffectEventListener* listener) {
  if (!m_running) return;
  m_time += step;
  if (m_time >= m_duration) {
    if (m_looping) {
      // Start rewinds here because the time has reached the duration. The overshoot is dropped:
      // the new round begins at 0.
      Start();
    } else {
      Stop();
    }
  }
  if (!m_running) return;
  for (CDspPostEffectEntry& entry : m_entries) {
    float weight = 0.0f;
    const bool active = DspPostEffectKeyWeight(entry.keys, m_time, weight);
    entry.effect->Advance(step, weight, listener);
    // Set after Advance, so that 0 is the weight CollectActiveEffects finds for an effect no key
    // covers.
    if (!active) entry.effect->SetWeight(0.0f);
  }
}

void CDspPostEffectSequence::Start() {
  m_running = true;
  // Below the end the time is kept, so calling Start on a running sequence does not rewind it.
  if (m_time >= m_duration) {
    m_time = 0.0f;
    ResetEffectTimes();
  }
}

void CDspPostEffectSequence::Stop() {
  m_running = false;
  m_time = 0.0f;
  ResetEffectTimes();
}

void CDspPostEffectSequence::ResetEffectTimes() {
  for (CDspPostEffectEntry& entry : m_entries) entry.effect->SetTime(0.0f);
}

// The pointers belong to the entries and must not be used after the sequence is destroyed.
void CDspPostEffectSequence::CollectActiveEffects(std::vector<CDspPostEffect*>& effects) const {
  if (!m_running) return;
  for (const CDspPostEffectEntry& entry : m_entries) {
    if (entry.effect->GetWeight() > 0.0f) effects.push_back(entry.effect.get());
  }
}
