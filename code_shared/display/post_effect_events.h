#pragma once
// A post effect that draws nothing: timed events on the effect's time line,
// each handed once per run of the sequence to the update's listener.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/display/post_effect.h"

class CBaseStreamIn;

class CDspPostEffectEvents final : public CDspPostEffect {
 public:
  struct Event {
    float time = 0.0f;
    uint32_t kind = 0;
    CDspPostEffectEventData data;
    bool fired = false;
  };

  static constexpr uint32_t kVersion = 1;
  static constexpr uint32_t kKindCount = 11;

  // Reads the payload; a count the stream cannot hold fails the stream.
  explicit CDspPostEffectEvents(CBaseStreamIn& stream);

  void Render(CDspTexture* /*source*/, const float* /*inverseSize*/) override {}
  uint32_t GetTypeCode() const override { return DspPostEffectType::Events; }
  void Write(CBaseStreamOut& stream) const override;
  void ListTimedItems(std::vector<CDspPostEffectTimedItem>& items) const override;

  const std::vector<Event>& GetEvents() const { return m_events; }
  // The label of an event kind; kinds outside the table are "Unknown".
  static const char* GetKindName(uint32_t kind);

 protected:
  void OnAdvance(float step, CDspPostEffectEventListener* listener) override;

 private:
  std::vector<Event> m_events;
  float m_lastTime = -1.0f;
};
