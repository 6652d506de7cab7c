#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/bounding_box.h"

class CBaseProgress;
class CBaseStreamIn;

namespace Logic {

class CLevelNavMesh;
class CObject;
class CPath;

// The logic part of one loaded tactical level: its objects filed by layer
// and, within a layer, by lower-case group name, and its named paths. The
// level owns them; they live until the level is cleared or destroyed.
class CLevel {
 public:
  // Group name (lower case) to the group's objects in stream order. Names
  // order by their bytes as unsigned values.
  using Layer = std::map<std::string, std::vector<std::unique_ptr<CObject>>>;
  using PathMap = std::map<std::string, std::unique_ptr<CPath>>;

  // Versions of the logic part: 1 only the navigation mesh, 2 adds objects,
  // 3 paths, 4 the paths' second names.
  static constexpr uint32_t kHighestVersion = 4;

  // The mesh is not owned and may be null (a level stream carrying mesh data
  // is then refused).
  CLevel(CLevelNavMesh* navigationMesh, uint16_t layerCount);
  virtual ~CLevel();

  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // Reads the logic part at the stream's position. A corrupt part (cut short,
  // an object on a layer the level does not have, a count beyond the stream,
  // unusable mesh data, an unknown version) is refused: false, the reason in
  // GetLoadError, and the objects and paths held before stay as they were.
  virtual bool Load(CBaseStreamIn& stream, CBaseProgress* progress);
  const std::string& GetLoadError() const { return m_loadError; }

  // Deletes every object and path; the layers stay, empty.
  void Clear();

  // The queries append to the caller's list (not emptied first) and answer
  // the number appended. A layer the level does not have holds nothing.
  uint32_t GetObjectsOfLayer(int16_t layer, std::vector<CObject*>& out) const;
  uint32_t GetObjectsOfLayerByType(int16_t layer, int16_t type, std::vector<CObject*>& out) const;
  // The group name is compared without regard to case.
  uint32_t GetObjectsOfGroup(int16_t layer, const std::string& group, std::vector<CObject*>& out) const;
  // Every value of every object's list 0, once each, in order of first
  // appearance; values already in the list are not added again.
  void CollectDisabledEntityIds(std::vector<uint32_t>& out) const;

  uint16_t GetLayerCount() const { return static_cast<uint16_t>(m_layers.size()); }
  const Layer* GetLayer(int16_t layer) const;
  const PathMap& GetPaths() const { return m_paths; }
  // The path filed under the name (case kept), or null.
  CPath* FindPath(const std::string& name) const;
  CLevelNavMesh* GetNavigationMesh() const { return m_navigationMesh; }

  // (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5) until the game layer copies the
  // visual world's box in.
  CMatBoundingBox bounds;

 private:
  bool Refuse(CBaseStreamIn& stream, const std::string& what);

  CLevelNavMesh* m_navigationMesh;
  std::vector<Layer> m_layers;
  PathMap m_paths;
  std::string m_loadError;
};

}  // namespace Logic
