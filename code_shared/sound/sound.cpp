#include "code_shared/sound/sound.h"

#include "code_shared/sound/sound_template.h"

CSndSound::CSndSound(CSndSoundTemplate* soundTemplate)
    : CBaseReferenceable(1), m_group(soundTemplate != nullptr && soundTemplate->Is3D() ? 1 : 0),
      m_template(soundTemplate) {}

float CSndSound::GetLength() { return m_template != nullptr ? m_template->GetLength() : 0.0f; }

void CSndSound::SetVolume(float volume) {
  // NaN is not a volume: it becomes silence rather than passing the clamp.
  m_volume = volume > 1.0f ? 1.0f : (volume >= 0.0f ? volume : 0.0f);
  ApplyVolume();
}
