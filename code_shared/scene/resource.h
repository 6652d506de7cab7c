#pragma once
// One model as the game loads it from a chunk file: the mesh file with its
// parts and materials, for skinned models the skeleton, joint map and skin
// info, and up to eight CPU geometry parts (a collision and an occlusion
// shape among them). Complete when the constructor returns; only the two CPU
// caches are built later, on the main thread.
//
// A file that is not a chunk file leaves the resource empty. A chunk file
// whose contents do not read whole, or whose bone references point past the
// skeleton, is refused as a whole: the resource is left empty and GetError
// says which chunk and why (the message also goes to standard error).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CAniSkeleton;
class CBaseMemoryStreamIn;
class CDspMeshFile;
class CScnChunkDirectory;
class CScnGeoMesh;
class CScnJointMap;
class CScnSkinInfo;

class CScnResource {
 public:
  static constexpr uint32_t kMaxGeometryParts = 8;

  // Reads `path` through the file system (a missing file is fatal there).
  CScnResource(std::string_view path, uint32_t level);
  // Reads a chunk file image already in memory; `name` is its path.
  CScnResource(std::string_view name, uint32_t level, const uint8_t* data, uint32_t size);
  ~CScnResource();
  CScnResource(const CScnResource&) = delete;
  CScnResource& operator=(const CScnResource&) = delete;

  // The shadow mesh's indices and (x, y, z, 1) points, built on the first
  // call; null without a shadow mesh.
  CScnGeoMesh* GetCpuGeometry();
  // The geometry and one skin record per shadow-mesh vertex; false without a
  // shadow mesh or when its bones are not the skeleton's.
  bool GetCpuSkinnedGeometry(CScnGeoMesh*& geometry, CScnSkinInfo*& skinning);

  const std::string& GetName() const { return m_name; }
  uint32_t GetLevel() const { return m_level; }
  CScnJointMap* GetJointMap() const { return m_jointMap.get(); }
  CDspMeshFile* GetMeshFile() const { return m_meshFile.get(); }
  CScnGeoMesh* GetGeometryPart(uint32_t index) const;
  uint8_t GetGeometryPartCount() const { return m_partCount; }
  uint8_t GetCollisionShape() const { return m_collisionShape; }
  uint8_t GetOcclusionShape() const { return m_occlusionShape; }
  CScnSkinInfo* GetSkinInfo() const { return m_skinInfo.get(); }
  CAniSkeleton* GetSkeleton() const { return m_skeleton.get(); }
  const std::string& GetError() const { return m_error; }

 private:
  void Begin(std::string_view path, uint32_t level);
  void Load(CBaseMemoryStreamIn& stream);
  bool ReadChunks(const CScnChunkDirectory& directory);
  void Refuse(const std::string& message);

  std::string m_name;
  uint32_t m_level = 0;
  std::unique_ptr<CScnJointMap> m_jointMap;
  std::unique_ptr<CDspMeshFile> m_meshFile;
  std::unique_ptr<CScnGeoMesh> m_parts[kMaxGeometryParts];
  uint8_t m_partCount = 0;
  uint8_t m_collisionShape = 0;
  uint8_t m_occlusionShape = 0;
  std::unique_ptr<CScnSkinInfo> m_skinInfo;
  std::unique_ptr<CAniSkeleton> m_skeleton;
  std::unique_ptr<CScnSkinInfo> m_cpuSkinning;
  std::unique_ptr<CScnGeoMesh> m_cpuGeometry;
  std::string m_path;
  std::string m_error;
};
