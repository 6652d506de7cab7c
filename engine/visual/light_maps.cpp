#include "engine/visual/light_maps.h"

#include <algorithm>
#include <cstring>

#include "code_shared/base/frame_workers.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/thread.h"
#include "code_shared/display/texture.h"
#include "code_shared/math/sphere.h"
#include "code_shared/scene/texture_set.h"
#include "engine/visual/light_map_codec.h"
#include "engine/visual/light_map_worker.h"
#include "engine/visual/template.h"

namespace Visual {

namespace {

// Texture format code of DXT5.
constexpr int32_t kLightMapTextureFormat = 8;
// Id, box and image size: the least an entry takes in the stream.
constexpr uint64_t kLightMapEntryMinBytes = 4 + 24 + 4;
// Below normal.
constexpr int32_t kLightMapWorkerPriority = 3;

// Images stored before version 4 carry twice the light the workers expect:
// their colour is halved (alpha kept) and the image encoded again at its own
// quality. An image that cannot be read stays as stored; its worker fails it.
void HalveOldImage(CLightMapImage& codec, std::vector<uint8_t>& image) {
  if (!codec.Decode(image.data(), static_cast<uint32_t>(image.size())) || codec.GetChannels() != 4) return;
  std::vector<uint8_t> pixels(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<uint8_t>(std::clamp(pixels[i + c] * 0.5f, 0.0f, 255.0f));
  }
  if (!codec.Encode(pixels.data(), codec.GetWidth(), codec.GetHeight(), 4, codec.GetQuality())) return;
  image.assign(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
}

bool ReadBytes(CBaseStreamIn& stream, uint32_t size, std::vector<uint8_t>& out) {
  if (stream.HasFailed() || size > stream.Remaining()) {
    stream.SetFailed();
    return false;
  }
  out.resize(size);
  if (size != 0 && !stream.Read(out.data(), size)) stream.SetFailed();
  return !stream.HasFailed();
}

}  // namespace

CLightMapEntry::CLightMapEntry() = default;
CLightMapEntry::~CLightMapEntry() = default;
CLightMapEntry::CLightMapEntry(CLightMapEntry&&) noexcept = default;
CLightMapEntry& CLightMapEntry::operator=(CLightMapEntry&&) noexcept = default;

CLightMaps::CLightMaps() = default;

CLightMaps::CLightMaps(CBaseStreamIn& stream) {
  Read(stream);
  StartWorkers();
}

CLightMaps::~CLightMaps() {
  StopWorkers();
  ReleaseEntries();
}

void CLightMaps::Read(CBaseStreamIn& stream) {
  uint8_t version = 0;
  uint32_t count = 0;
  StreamReadU8(stream, version);
  StreamReadU32(stream, count);
  if (stream.HasFailed()) {
    m_error = "the light-map block is cut short";
    return;
  }
  if (count > stream.Remaining() / kLightMapEntryMinBytes) {
    m_error = "the light-map block counts " + std::to_string(count) + " entries, more than it holds";
    stream.SetFailed();
    return;
  }
  CLightMapImage codec;
  std::vector<uint8_t> extra;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    CLightMapEntry entry;
    uint32_t imageSize = 0;
    uint32_t extraSize = 0;
    StreamReadU32(stream, id);
    Visual::StreamReadBoundingBox(stream, entry.box);
    if (version >= 3) StreamReadU8(stream, entry.tag);
    StreamReadU32(stream, imageSize);
    if (version == 2) StreamReadU32(stream, extraSize);
    if (!ReadBytes(stream, imageSize, entry.image) || (version == 2 && !ReadBytes(stream, extraSize, extra))) {
      m_error = "light map " + std::to_string(i) + " of " + std::to_string(count) + " is cut short";
      return;
    }
    if (version < kNewestVersion) HalveOldImage(codec, entry.image);
    ++m_entryCount;
    m_entries[static_cast<int32_t>(id)] = std::move(entry);
  }
}

void CLightMaps::StartWorkers() {
  const uint32_t n = std::max<uint32_t>(GetProcessorCount(), 1);
  for (uint32_t i = 0; i < n; ++i) {
    auto worker = std::make_unique<CLightMapWorker>();
    // A worker whose thread could not be made would keep its jobs for ever.
    if (worker->Start(kLightMapWorkerPriority, static_cast<int32_t>(i), "CustomThread"))
      m_workers.push_back(std::move(worker));
  }
}

void CLightMaps::StopWorkers() {
  // All are asked first so that they end together.
  for (auto& worker : m_workers) worker->Stop();
  for (auto& worker : m_workers) {
    worker->Join();
    worker.reset();
  }
  m_workers.clear();
}

void CLightMaps::ReleaseEntries() {
  for (auto& [id, entry] : m_entries) {
    if (entry.texture && m_published != nullptr) m_published->RemoveLightMap(static_cast<uint32_t>(id));
  }
  m_entries.clear();
}

size_t CLightMaps::ChooseWorker(const std::vector<uint32_t>& pendingCounts) {
  size_t chosen = 0;
  for (size_t i = 1; i < pendingCounts.size(); ++i) {
    if (pendingCounts[i] < pendingCounts[chosen]) chosen = i;
  }
  return chosen;
}

void CLightMaps::RequestNear(const CMatVector3& point, float radius) {
  const CMatSphere sphere(point, radius);
  for (auto& [id, entry] : m_entries) {
    if (entry.queued || ClassifySphereInBox(sphere, entry.box) == 2) continue;
    RequestDecode(id);
    entry.needed = true;
  }
}

void CLightMaps::RequestDecode(int32_t id) {
  const auto found = m_entries.find(id);
  if (found == m_entries.end() || found->second.texture) return;
  CLightMapEntry& entry = found->second;
  if (m_workers.empty()) {
    // Nobody can decode it: it counts as failed rather than awaited for ever.
    entry.queued = true;
    entry.failed = true;
    return;
  }
  std::vector<uint32_t> pending;
  pending.reserve(m_workers.size());
  for (auto& worker : m_workers) pending.push_back(worker->GetPendingCount());
  m_workers[ChooseWorker(pending)]->AddJob(id, entry.image.data(), static_cast<uint32_t>(entry.image.size()));
  entry.queued = true;
}

void CLightMaps::Update(const CMatVector3& point, float radius, CScnTextureSet& textures) {
  // Every decode asked for before is taken up now (FrameAwaitsWorkers). A
  // worker counts a job as pending until its result, blocks or none, is
  // stored.
  if (FrameAwaitsWorkers()) {
    for (auto& worker : m_workers) {
      while (worker->GetPendingCount() != 0) SleepMilliseconds(1);
    }
  }
  std::vector<CLightMapResult> results;
  for (auto& worker : m_workers) worker->TakeResults(results);
  for (CLightMapResult& result : results) {
    const auto found = m_entries.find(result.id);
    if (found == m_entries.end()) continue;
    CLightMapEntry& entry = found->second;
    if (!result.blocks) {
      entry.failed = true;
      continue;
    }
    auto texture = std::make_unique<CDspStdTexture>(result.width, result.height, kLightMapTextureFormat, 0u);
    CDspTextureLock lock;
    if (texture->HasLoadFailed() || !texture->Lock(lock, false)) {
      // A texture whose blocks never arrived would light the scene with
      // whatever the memory held; the entry goes without one.
      entry.failed = true;
      continue;
    }
    // One row of 4 x 4 blocks is 4 x width bytes of the result.
    const uint32_t rowBytes = result.width * 4;
    const uint32_t pitch = lock.pitch != 0 ? lock.pitch : rowBytes;
    if (pitch < rowBytes || lock.data == nullptr) {
      texture->Unlock();
      entry.failed = true;
      continue;
    }
    for (uint32_t row = 0; row < result.height / 4; ++row) {
      std::memcpy(static_cast<uint8_t*>(lock.data) + size_t{row} * pitch, result.blocks.get() + size_t{row} * rowBytes,
                  rowBytes);
    }
    texture->Unlock();
    entry.texture = std::move(texture);
    textures.SetLightMap(static_cast<uint32_t>(result.id), entry.texture.get());
    m_published = &textures;
  }
  RequestNear(point, radius);
}

bool CLightMaps::AllDecoded() const {
  for (const auto& [id, entry] : m_entries) {
    if (entry.needed && !entry.texture && !entry.failed) return false;
  }
  return true;
}

}  // namespace Visual
