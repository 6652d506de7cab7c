/*
 * Loads, stores and fires a list of timed events. The constructor and Write keep the same field
 * order, and the fired flags stay out of the stream. On an advance, the events whose time has been
 * reached go to the listener in stored order, not sorted by time, and a flag in each event stops a
 * repeat until the time line moves backwards.
 */
#include "code_shared/display/post_effect_events.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"

namespace {

// Indexed by the stored kind, so reordering the labels would rename the events of existing data.
const char kEventKindNames[CDspPostEffectEvents::kKindCount][40] = {
    "Play Sound",  "Start Music", "Stop Music", "Camera FOV", "Camera Pitch", "Camera Roll",
    "Camera Move", "Custom 1",    "Custom 2",   "Custom 3",   "Custom 4",
};

// Time, kind, six values and two string lengths: the least an event takes.
constexpr uint32_t kMinimumEventBytes = 40;

}  // namespace

CDspPostEffectEvents::CDspPostEffectEvents(CBaseStreamIn& stream) : CDspPostEffect(0) {
  uint32_t version = 0;
  StreamReadU32(stream, version);  // not interpreted: every version stores the same fields
  uint32_t count = 0;
  // Checked before the resize, so that a count too big for the stream ends here and no list is
  // allocated for it.
  if (!BaseStreamDetail::ReadStoredCount(stream, kMinimumEventBytes, count)) return;
  m_events.resize(count);
  for (Event& event : m_events) {
    StreamReadF32(stream, event.time);
    StreamReadU32(stream, event.kind);
    for (uint32_t& value : event.data.values) StreamReadU32(stream, value);
    for (uint32_t& value : event.data.extra) StreamReadU32(stream, value);
    for (std::string& text : event.data.strings) StreamReadString(stream, text);
    // Tested after each event so that a truncated stream stops early. The clear also drops the
    // events already read: the list is complete or empty.
    if (stream.HasFailed()) {
      m_events.clear();
      return;
    }
  }
}

void CDspPostEffectEvents::Write(CBaseStreamOut& stream) const {
  StreamWriteU32(stream, kVersion);
  StreamWriteU32(stream, static_cast<uint32_t>(m_events.size()));
  for (const Event& event : m_events) {
    StreamWriteF32(stream, event.time);
    StreamWriteU32(stream, event.kind);
    for (uint32_t value : event.data.values) StreamWriteU32(stream, value);
    for (uint32_t value : event.data.extra) StreamWriteU32(stream, value);
    for (const std::string& text : event.data.strings) StreamWriteString(stream, text);
  }
}

const char* CDspPostEffectEvents::GetKindName(uint32_t kind) {
  return kind < kKindCount ? kEventKindNames[kind] : "Unknown";
}

void CDspPostEffectEvents::ListTimedItems(std::vector<CDspPostEffectTimedItem>& items) const {
  for (const Event& event : m_events) items.push_back({event.time, 0.0f, GetKindName(event.kind)});
}

void CDspPostEffectEvents::OnAdvance(float /*step*/, CDspPostEffectEventListener* listener) {
  const float now = GetTime();
  // The time line went back (restart or stop): every event may fire again.
  if (m_lastTime == -1.0f || m_lastTime > now) {
    for (Event& event : m_events) event.fired = false;
  }
  m_lastTime = now;
  // Without a listener nothing is marked as fired: an event at 2.0 passed over at 2.5 is still
  // delivered at 3.0 if a listener is there by then.
  if (listener == nullptr) return;
  for (Event& event : m_events) {
    if (event.fired || event.time > now) continue;
    event.fired = true;
    listener->OnPostEffectEvent(event.kind, event.data);
  }
}
