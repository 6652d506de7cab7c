#pragma once
// The precomputed light maps of one lighting variant: small PGF images, each
// with the world box it covers and an id. They become DXT5 textures lazily:
// when a point of interest comes near an entry's box, its image goes to one of
// the workers (one per processor), and the main thread's Update turns each
// finished image into a texture that it publishes in the scene texture set
// under the light map's id. Main thread only, apart from the workers.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/vector3.h"

class CBaseStreamIn;
class CDspStdTexture;
class CScnTextureSet;

namespace Visual {

class CLightMapWorker;

struct CLightMapEntry {
  CLightMapEntry();
  ~CLightMapEntry();
  CLightMapEntry(CLightMapEntry&&) noexcept;
  CLightMapEntry& operator=(CLightMapEntry&&) noexcept;

  CMatBoundingBox box;
  std::vector<uint8_t> image;  // the PGF image; read by a worker while it is queued
  uint8_t tag = 0;             // carried from version 3 on, not interpreted
  std::unique_ptr<CDspStdTexture> texture;
  bool queued = false;
  bool needed = false;
  // The image could not be turned into a texture; the entry counts as done.
  bool failed = false;
};

class CLightMaps {
 public:
  // The newest block layout; older ones are converted as they are read.
  static constexpr uint8_t kNewestVersion = 4;

  // Empty: no entries and no workers.
  CLightMaps();
  // Reads a light-map block and starts the workers. A block that does not
  // read whole keeps the entries before the damage and GetError tells; an
  // image that cannot be decoded only fails its own entry.
  explicit CLightMaps(CBaseStreamIn& stream);
  // Stops and joins the workers, then frees the entries and takes their
  // textures back out of the texture set they were published in.
  virtual ~CLightMaps();
  CLightMaps(const CLightMaps&) = delete;
  CLightMaps& operator=(const CLightMaps&) = delete;

  // Queues every entry not yet queued whose box the sphere reaches.
  void RequestNear(const CMatVector3& point, float radius);
  // Queues one light map on the least loaded worker; nothing for an unknown
  // id or one that has its texture.
  void RequestDecode(int32_t id);
  // Per frame: the finished images become textures published in `textures`,
  // then RequestNear with the same sphere. The texture set must outlive this
  // object.
  void Update(const CMatVector3& point, float radius, CScnTextureSet& textures);
  // True when every entry requested near the point has its texture (or has
  // failed).
  bool AllDecoded() const;

  uint32_t GetEntryCount() const { return m_entryCount; }
  const std::map<int32_t, CLightMapEntry>& GetEntries() const { return m_entries; }
  size_t GetWorkerCount() const { return m_workers.size(); }
  // The worker RequestDecode chooses: the first of those with the fewest
  // pending jobs.
  static size_t ChooseWorker(const std::vector<uint32_t>& pendingCounts);
  const std::string& GetError() const { return m_error; }

 private:
  void Read(CBaseStreamIn& stream);
  void StartWorkers();
  void StopWorkers();
  void ReleaseEntries();

  uint32_t m_entryCount = 0;
  std::map<int32_t, CLightMapEntry> m_entries;
  std::vector<std::unique_ptr<CLightMapWorker>> m_workers;
  CScnTextureSet* m_published = nullptr;
  std::string m_error;
};

}  // namespace Visual
