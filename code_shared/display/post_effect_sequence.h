#pragma once
// A timed sequence of post effects as read from a ".pfx" file. Updating
// advances one time line and gives every effect a weight from the first of
// its keys that covers the time; effects above weight 0 are collected for
// the view's post-effect pass.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/ease_curve.h"

class CBaseStreamIn;
class CDspPostEffect;
class CDspPostEffectEventListener;

struct CDspPostEffectKey {
  float start = 0.0f;
  float length = 0.0f;
  float fadeInTime = 0.0f;
  CMatEaseCurve fadeInCurve;
  float fadeOutTime = 0.0f;
  CMatEaseCurve fadeOutCurve;
};

struct CDspPostEffectEntry {
  std::unique_ptr<CDspPostEffect> effect;
  std::vector<CDspPostEffectKey> keys;
};

class CDspPostEffectSequence {
 public:
  // Bytes of a stored key.
  static constexpr uint32_t kStoredKeySize = 32;

  // Reads the sequence. A file that cannot be read whole (unknown version or
  // kind, a count or payload the data cannot hold) leaves no entries and an
  // error text; the sequence then runs empty.
  explicit CDspPostEffectSequence(CBaseStreamIn& stream);
  virtual ~CDspPostEffectSequence();

  void Update(float step, CDspPostEffectEventListener* listener);
  void Start();
  void Stop();
  // Appends the running sequence's effects with a weight above 0, not owning.
  void CollectActiveEffects(std::vector<CDspPostEffect*>& effects) const;

  bool IsLoaded() const { return m_error.empty(); }
  const std::string& GetError() const { return m_error; }
  float GetTime() const { return m_time; }
  float GetDuration() const { return m_duration; }
  bool IsRunning() const { return m_running; }
  bool IsLooping() const { return m_looping; }
  void SetLooping(bool looping) { m_looping = looping; }
  const std::vector<CDspPostEffectEntry>& GetEntries() const { return m_entries; }

 private:
  bool Read(CBaseStreamIn& stream);
  void ResetEffectTimes();

  float m_time = 0.0f;
  float m_duration = 0.0f;
  bool m_running = false;
  bool m_looping = false;
  std::vector<CDspPostEffectEntry> m_entries;
  std::string m_error;
};

// The weight of an effect at sequence time `time` from the first key that
// covers it; false when none does.
bool DspPostEffectKeyWeight(const std::vector<CDspPostEffectKey>& keys, float time, float& weight);

// A new effect of the kind `typeCode` read from the stream, or null when the
// kind is unknown or its payload does not read (the stream is then failed).
std::unique_ptr<CDspPostEffect> DspCreatePostEffect(uint32_t typeCode, CBaseStreamIn& stream);
