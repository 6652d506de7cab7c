/*
 * Loads keyframe tracks from a stream or takes them from code, and finds the key that applies at a
 * given time. Tracks hold ranges into two parallel key arrays, so a key number within a track is
 * added to its firstKey to reach the time and the value. Loading checks these ranges once, and the
 * searches then index without further checks on them. A failed load goes through Fail, which
 * empties everything and keeps only the message.
 */
#include "code_shared/display/animation.h"

#include <cstdio>

#include "code_shared/base/stream_in.h"
#include "code_shared/fs/file_input.h"

CAniAnimation::CAniAnimation(std::string_view fileName) {
  CFsFileInput file(fileName, 0);
  if (!file.IsOpen()) {
    Fail("file not found");
  } else if (Read(file)) {
    return;
  }
  std::fprintf(stderr, "Animation \"%.*s\": %s\n", static_cast<int>(fileName.size()), fileName.data(), m_error.c_str());
}

void CAniAnimation::Empty() {
  m_timeMode = 0;
  m_trackCount = 0;
  m_length = 0.0f;
  m_tracks.Clear();
  m_keyTimes.Clear();
  m_keyValues.Clear();
  m_loaded = false;
}

bool CAniAnimation::Fail(const char* message) {
  Empty();
  m_error = message;
  return false;
}

bool CAniAnimation::Read(CBaseStreamIn& stream) {
  if (!ReadKeys(stream)) return false;
  float length = 0.0f;
  uint32_t mode = 0;
  StreamReadF32(stream, length);
  StreamReadU32(stream, mode);
  // One check covers both reads. Failing here also discards the tracks and keys that ReadKeys has
  // just accepted, so no half-loaded animation remains.
  if (stream.HasFailed()) return Fail("the file ends before the length and the time mode");
  m_length = length;
  m_timeMode = mode;
  return true;
}

bool CAniAnimation::ReadKeys(CBaseStreamIn& stream) {
  Empty();
  m_error.clear();
  uint32_t tracks = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, sizeof(CAniTrack), tracks)) return Fail("bad track count");
  if (!m_tracks.Resize(tracks)) return Fail("out of memory");
  if (tracks != 0 && !stream.Read(m_tracks.GetData(), tracks * static_cast<uint32_t>(sizeof(CAniTrack))))
    return Fail("the file ends inside the tracks");
  uint32_t keys = 0;
  // A stored key takes 36 bytes: 4 for its time and 32 for its CAniKeyValue, although the two lie
  // in separate arrays.
  if (!BaseStreamDetail::ReadStoredCount(stream, 36, keys)) return Fail("bad key count");
  if (!m_keyTimes.Resize(keys) || !m_keyValues.Resize(keys)) return Fail("out of memory");
  if (keys != 0 && (!stream.Read(m_keyTimes.GetData(), keys * 4u) ||
                    !stream.Read(m_keyValues.GetData(), keys * static_cast<uint32_t>(sizeof(CAniKeyValue)))))
    return Fail("the file ends inside the keys");
  // The curve players index keys and pose slots with these values every
  // frame; a track outside the keys or on a third channel is refused here.
  for (const CAniTrack& track : m_tracks) {
    // Written as a subtraction because firstKey + keyCount could wrap around. With 10 keys, a
    // track from key 8 may have 2 keys at most; the first test keeps the subtraction from going
    // below zero.
    if (track.firstKey > keys || track.keyCount > keys - track.firstKey) return Fail("a track lies outside the keys");
    if (track.channel > 1) return Fail("a track drives an unknown channel");
  }
  m_trackCount = tracks;
  m_loaded = true;
  return true;
}

bool CAniAnimation::AddTrack(uint32_t channel, uint32_t boneHash, const float* times, const CAniKeyValue* values,
                             uint32_t count) {
  if (channel > 1) return false;
  const uint32_t first = m_keyTimes.GetCount();
  if (!m_keyTimes.Resize(first + count) || !m_keyValues.Resize(first + count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    m_keyTimes[first + i] = times[i];
    m_keyValues[first + i] = values[i];
  }
  const uint32_t index = m_tracks.GetCount();
  if (!m_tracks.Resize(index + 1)) return false;
  m_tracks[index] = CAniTrack{first, count, channel, boneHash};
  m_trackCount = index + 1;
  m_loaded = true;
  return true;
}

// Binary search, which needs ascending times within the track. For times 0, 1, 2 and time 1.5, mid
// is 1 and fits at once. A time before the first key, or a track without keys, gives -1; a time
// past the last key gives the last key.
int32_t CAniAnimation::SearchKey(float time, uint32_t track) const {
  if (track >= m_trackCount) return -1;
  const CAniTrack& t = m_tracks[track];
  const float* times = m_keyTimes.GetData() + t.firstKey;
  uint32_t lo = 0;
  uint32_t hi = t.keyCount;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    const bool before = time < times[mid];
    // When mid + 1 equals hi there is nothing to compare: hi is either the end of the track or a
    // key already found to be later than the time.
    const bool after = mid + 1 < hi && time >= times[mid + 1];
    if (!before && !after) return static_cast<int32_t>(mid);
    if (before) hi = mid;
    else lo = mid + 1;
  }
  return -1;
}

// Playback that moves forward a little stays near its last key, so this usually avoids the search.
// With hint 4 and a time between keys 5 and 6 the answer is 5. A negative hint, a time before the
// hinted key or a longer jump falls back to SearchKey.
int32_t CAniAnimation::FindKey(float time, uint32_t track, int32_t hint) const {
  if (track >= m_trackCount) return -1;
  const CAniTrack& t = m_tracks[track];
  const float* times = m_keyTimes.GetData() + t.firstKey;
  const uint32_t n = t.keyCount;
  if (hint >= 0) {
    const uint32_t h = static_cast<uint32_t>(hint);
    if (h < n && time >= times[h]) {
      if (h + 1 >= n || time < times[h + 1]) return hint;
      if (h + 2 >= n || time < times[h + 2]) return hint + 1;
      if (h + 3 >= n || time < times[h + 3]) return hint + 2;
    }
  }
  return SearchKey(time, track);
}
