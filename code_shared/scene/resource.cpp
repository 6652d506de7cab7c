/*
 * Turns a chunk file image into the parts of a model and later derives CPU geometry from its
 * shadow mesh on demand. Both constructors call Begin, then Load, which checks the magic and the
 * directory before ReadChunks builds the members. Chunks that are absent leave their member null,
 * while one that fails to read goes through Refuse, which empties what was built so far. Bone
 * references are checked once the skeleton is known, so later users can index by them.
 */
#include "code_shared/scene/resource.h"

#include <cstdio>
#include <vector>

#include "code_shared/base/file_path.h"
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/scene/chunk_directory.h"
#include "code_shared/scene/geo_mesh.h"
#include "code_shared/scene/joint_map.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/skin_info.h"

void CScnResource::Begin(std::string_view path, uint32_t level) {
  m_path = std::string(path);
  m_name = CBaseFilePath(path).GetName();
  m_level = level;
  // Low three bits of 0 are replaced by 2, so level 8 becomes 10 and FindForLevel gets a nonzero
  // request from ReadChunks.
  if ((m_level & 7u) == 0) m_level |= 2u;
}

CScnResource::CScnResource(std::string_view path, uint32_t level) {
  Begin(path, level);
  CFsFileInput file(path, 0);
  if (!file.IsOpen()) return;
  const uint64_t size = file.Remaining();
  // The memory stream takes a 32-bit size, so a larger file is refused rather than cut by the cast
  // below.
  if (size == CBaseStreamIn::kUnknownRemaining || size > UINT32_MAX) {
    Refuse("the file cannot be sized");
    return;
  }
  // The image is freed when this constructor returns, so nothing built from it may keep pointers
  // into it.
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (size != 0 && !file.Read(image.data(), static_cast<uint32_t>(size))) {
    Refuse("the file cannot be read");
    return;
  }
  CBaseMemoryStreamIn stream(image.data(), static_cast<uint32_t>(size), false, false);
  Load(stream);
}

CScnResource::CScnResource(std::string_view name, uint32_t level, const uint8_t* data, uint32_t size) {
  Begin(name, level);
  CBaseMemoryStreamIn stream(data, size, false, false);
  Load(stream);
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
CScnResource::~CScnResource() = default;

CScnGeoMesh* CScnResource::GetGeometryPart(uint32_t index) const {
  return index < m_partCount ? m_parts[index].get() : nullptr;
}

// Name, path and level survive. The two CPU caches need no reset, as refusal happens only during
// construction, before they can be built.
void CScnResource::Refuse(const std::string& message) {
  m_jointMap.reset();
  m_meshFile.reset();
  for (auto& part : m_parts) part.reset();
  m_partCount = m_collisionShape = m_occlusionShape = 0;
  m_skinInfo.reset();
  m_skeleton.reset();
  m_error = message;
  std::fprintf(stderr, "Resource file \"%s\": %s\n", m_path.c_str(), message.c_str());
}

void CScnResource::Load(CBaseMemoryStreamIn& stream) {
  uint32_t magic = 0;
  StreamReadU32(stream, magic);
  // A stream too short for the magic, or with another one, is not an error: the resource stays
  // empty and GetError stays blank.
  if (stream.HasFailed() || magic != CScnChunkDirectory::kMagic) return;
  // The directory reads from the start of the image, magic included.
  stream.Seek(0);
  CScnChunkDirectory directory(stream);
  if (!directory.GetError().empty()) {
    Refuse(directory.GetError());
    return;
  }
  ReadChunks(directory);
}

namespace {

// The chunk's bytes as a stream of their own; null when they are not there.
std::unique_ptr<CBaseMemoryStreamIn> OpenChunk(const CScnChunkDirectory& directory, uint32_t index) {
  const CScnChunkEntry& entry = directory.GetEntry(index);
  // Entry offsets count from the directory's base, not from the start of the stream. The cast
  // relies on a memory stream handing out memory sub-streams; null passes through as null.
  auto sub = directory.GetStream().CreateSubStream(directory.GetBase() + entry.offset, entry.size);
  return std::unique_ptr<CBaseMemoryStreamIn>(static_cast<CBaseMemoryStreamIn*>(sub.release()));
}

// The first entry of the same-name run from the lookup whose detail level
// the requested level admits; 0 when none does.
uint32_t FindForLevel(const CScnChunkDirectory& directory, const char* name, uint32_t level) {
  CScnChunkIterator it(directory, name, CScnChunkIterator::kSameName);
  const uint32_t requested = level & 7u;
  const uint32_t hash = ScnChunkHash(name);
  // The first admitted entry wins, not the closest one, so the order in the file matters. For a
  // request of 2, an entry of level 3 is passed over and a following one of level 1 is taken;
  // level 0 suits any request.
  for (uint32_t current = it.GetCurrent(); current != 0; current = it.Next() ? it.GetCurrent() : 0) {
    const CScnChunkEntry& entry = directory.GetEntry(current);
    if (entry.hash != hash) break;
    const uint32_t own = entry.GetLevel();
    if (requested == 0 || own == 0 || requested >= own) return current;
  }
  return 0;
}

}  // namespace

bool CScnResource::ReadChunks(const CScnChunkDirectory& directory) {
  if (const uint32_t index = FindForLevel(directory, "meshfile", m_level)) {
    auto chunk = OpenChunk(directory, index);
    if (chunk == nullptr) return Refuse("meshfile: the chunk cannot be opened"), false;
    m_meshFile = std::make_unique<CDspMeshFile>(*chunk);
    if (!m_meshFile->IsValid()) return Refuse("meshfile: " + m_meshFile->GetError()), false;
  }
  if (const uint32_t index = FindForLevel(directory, "jointmap", m_level)) {
    auto chunk = OpenChunk(directory, index);
    m_jointMap = std::make_unique<CScnJointMap>();
    if (chunk == nullptr || !m_jointMap->Read(*chunk)) return Refuse("jointmap: the chunk is cut short"), false;
  }
  CScnChunkIterator finder(directory, "", 0);
  // Skeleton and skin info are looked up by name alone, without the level choice made for the mesh
  // file and joint map.
  if (const uint32_t index = finder.Find("skeleton")) {
    auto chunk = OpenChunk(directory, index);
    if (chunk == nullptr) return Refuse("skeleton: the chunk cannot be opened"), false;
    m_skeleton = std::make_unique<CAniSkeleton>(*chunk);
    if (!m_skeleton->IsLoaded()) return Refuse("skeleton: " + m_skeleton->GetError()), false;
  }
  if (const uint32_t index = finder.Find("skininfo")) {
    auto chunk = OpenChunk(directory, index);
    m_skinInfo = std::make_unique<CScnSkinInfo>();
    if (chunk == nullptr || !m_skinInfo->Read(*chunk)) return Refuse("skininfo: the chunk is cut short"), false;
  }
  // Bone references are followed every frame: they must name skeleton bones.
  const uint32_t bones = m_skeleton != nullptr ? m_skeleton->GetBoneCount() : 0;
  if (m_jointMap != nullptr && !m_jointMap->FitsSkeleton(bones))
    return Refuse("jointmap: a bone index lies outside the skeleton"), false;
  if (m_skinInfo != nullptr && !m_skinInfo->FitsSkeleton(bones))
    return Refuse("skininfo: a bone index lies outside the skeleton"), false;

  CScnChunkIterator walk(directory, "geomesh", CScnChunkIterator::kDescend);
  if (walk.GetCurrent() != 0) {
    const uint32_t collision = ScnChunkHash("collisionShape");
    const uint32_t occlusion = ScnChunkHash("occlusionShape");
    do {
      const uint32_t current = walk.GetCurrent();
      auto chunk = OpenChunk(directory, current);
      auto part = std::make_unique<CScnGeoMesh>();
      if (chunk == nullptr || !part->Read(*chunk))
        return Refuse("geometry part " + std::to_string(m_partCount) + ": the chunk does not read"), false;
      const uint32_t hash = directory.GetEntry(current).hash;
      // Part 0 is not recorded as a shape, because 0 is also the value when none was found. A
      // third part with the collision name gives 2, and a later part of the same name replaces it.
      if (m_partCount != 0 && hash == collision) m_collisionShape = m_partCount;
      if (m_partCount != 0 && hash == occlusion) m_occlusionShape = m_partCount;
      m_parts[m_partCount++] = std::move(part);
    } while (m_partCount < kMaxGeometryParts && walk.Next());
  }
  return true;
}

// Built once and kept; the resource owns the result, so callers must not delete it.
CScnGeoMesh* CScnResource::GetCpuGeometry() {
  if (m_cpuGeometry == nullptr && m_meshFile != nullptr && m_meshFile->GetShadowMesh() != nullptr) {
    m_cpuGeometry = std::make_unique<CScnGeoMesh>();
    m_meshFile->GetShadowMesh()->ExtractGeometry(*m_cpuGeometry);
  }
  return m_cpuGeometry.get();
}

bool CScnResource::GetCpuSkinnedGeometry(CScnGeoMesh*& geometry, CScnSkinInfo*& skinning) {
  if (m_meshFile == nullptr || m_meshFile->GetShadowMesh() == nullptr) return false;
  if (m_cpuSkinning == nullptr) {
    auto cache = std::make_unique<CScnSkinInfo>();
    m_meshFile->GetShadowMesh()->ExtractBlendData(cache->GetRecords());
    const uint32_t bones = m_skeleton != nullptr ? m_skeleton->GetBoneCount() : 0;
    // The records are checked before they are cached, since skinning uses their bones to pick
    // matrices. On failure nothing is kept, the outputs are untouched and the next call extracts
    // again.
    if (!cache->FitsSkeleton(bones)) return false;
    m_cpuSkinning = std::move(cache);
  }
  geometry = GetCpuGeometry();
  skinning = m_cpuSkinning.get();
  return true;
}
