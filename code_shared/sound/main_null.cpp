/*
 * Answers sound requests with objects that only keep state and reference counts. LoadSoundTemplate
 * puts a template in the map under its lower-cased name, and GetSoundTemplate and CreateSound call
 * it before they look the name up. Playlists count references on their streams just as the audible
 * ones do, so callers must balance them in the same way.
 */
#include "code_shared/sound/main_null.h"

#include "code_shared/base/text_util.h"

CSndMainNull::~CSndMainNull() {
  // Deletes whatever the reference counts say, so no user may keep a template beyond this object.
  // The map can be walked directly because Unregister does nothing here.
  for (auto& [key, soundTemplate] : m_templates) delete soundTemplate;
  m_templates.clear();
}

bool CSndMainNull::LoadSoundTemplate(const std::string& name, int32_t /*preloadCount*/, int32_t maxChannels, bool is3D,
                                     int32_t /*extra*/) {
  std::string key = name;
  MakeLowerCase(key);
  // A known name keeps the maxChannels and is3D of its first request.
  if (m_templates.count(key) != 0) return true;
  if (m_searchPaths.empty()) return false;
  m_templates.emplace(std::move(key), new CSndSoundTemplateNull(this, maxChannels, is3D));
  return true;
}

CSndSoundTemplate* CSndMainNull::FindTemplate(const std::string& name) const {
  std::string key = name;
  MakeLowerCase(key);
  auto found = m_templates.find(key);
  return found != m_templates.end() ? found->second : nullptr;
}

CSndSoundTemplate* CSndMainNull::GetSoundTemplate(const std::string& name, bool is3D, int32_t extra,
                                                  int32_t maxChannels) {
  if (!LoadSoundTemplate(name, maxChannels, maxChannels, is3D, extra)) return nullptr;
  // Never null, since LoadSoundTemplate answers true only with the key in the map. The added
  // reference is the caller's; the map keeps its own.
  CSndSoundTemplate* soundTemplate = FindTemplate(name);
  soundTemplate->AddRef();
  return soundTemplate;
}

CSndSound* CSndMainNull::CreateSound(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) {
  if (!LoadSoundTemplate(name, maxChannels, maxChannels, is3D, extra)) return nullptr;
  return FindTemplate(name)->CreateSound();
}

CSndStream* CSndMainNull::OpenStream(const std::string& /*fileName*/) { return new CSndStreamNull(this); }

CSndPlaylist* CSndMainNull::CreatePlaylist(const std::vector<CSndStream*>& streams, bool /*is3D*/) {
  return new CSndPlaylistNull(streams);
}

CSndSound* CSndSoundTemplateNull::CreateSound() { return new CSndSoundNull(this); }

bool CSndSoundNull::Play(bool /*loop*/, bool /*linearRollOff*/, uint64_t /*startClock*/) {
  // The cast holds because the constructor of CSndSoundNull accepts no other kind of template.
  const CSndMainNull* main = static_cast<CSndSoundTemplateNull*>(m_template)->GetMain();
  return !main->IsMuted();
}

// A stream listed twice is counted twice, and a null entry keeps its slot. Three streams get the
// order 0, 1, 2.
CSndPlaylistNull::CSndPlaylistNull(const std::vector<CSndStream*>& streams) : m_streams(streams) {
  for (CSndStream* stream : m_streams) {
    if (stream != nullptr) stream->AddReference();
  }
  m_order.resize(m_streams.size());
  for (size_t i = 0; i < m_order.size(); ++i) m_order[i] = static_cast<int32_t>(i);
}

CSndPlaylistNull::~CSndPlaylistNull() { CSndPlaylistNull::ReleaseStreams(); }

bool CSndPlaylistNull::SetStream(uint32_t index, CSndStream* stream) {
  if (index >= m_streams.size()) return false;
  // The new reference first, so that setting the stream already held keeps it alive.
  if (stream != nullptr) stream->AddReference();
  if (m_streams[index] != nullptr) m_streams[index]->ReleaseReference();
  m_streams[index] = stream;
  return true;
}

bool CSndPlaylistNull::SetOrder(const std::vector<int32_t>& order) {
  // The indices aren't checked against the stream count; GetOrder returns them as given.
  m_order = order;
  return false;
}

void CSndPlaylistNull::ReleaseStreams() {
  for (CSndStream* stream : m_streams) {
    if (stream != nullptr) stream->ReleaseReference();
  }
  // Clearing the list lets the destructor run this again after an explicit call without giving any
  // reference back twice.
  m_streams.clear();
}
