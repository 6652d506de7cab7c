/*
 * Reads a level's logic part from a stream and answers queries about its objects and paths. Load
 * builds fresh layers and paths in locals while the mesh keeps its own data aside. Only once the
 * last record has been read does it commit the mesh and then move the locals into the members.
 * Each failure on the way leaves through Refuse, which records the reason and answers false. The
 * queries hand out plain pointers to objects the level owns, so a successful Load or a Clear makes
 * them dangle.
 */
#include "engine/logic/level.h"

#include <algorithm>
#include <utility>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/text_util.h"
#include "engine/logic/level_nav_mesh.h"
#include "engine/logic/object.h"
#include "engine/logic/path.h"

namespace Logic {

namespace {

// Smallest records the counts can stand for: an object record of a version
// below 7 is one byte; a path record without points, values or names is 16
// bytes (20 with the second name's length).
constexpr uint64_t kMinObjectRecordSize = 1;
constexpr uint64_t kMinPathRecordSize = 16;

// The offset is where reading stopped, which lies past the field that was refused and not at the
// start of its record. Streams that cannot seek add nothing to the message.
std::string LevelStreamOffset(CBaseStreamIn& stream) {
  if (auto* seekable = dynamic_cast<CBaseStreamInSeekable*>(&stream)) {
    return " at offset " + std::to_string(seekable->Tell());
  }
  return std::string();
}

// Widening the count to 64 bits before multiplying keeps a huge count from wrapping round to a
// small product. With 16-byte records, 100 of them need at least 1600 bytes left. Passing is no
// promise that the records are whole, and a stream of unknown length passes untested, so the loops
// still check the failed mark after each record.
bool LevelCountFits(CBaseStreamIn& stream, uint32_t count, uint64_t minRecordSize) {
  const uint64_t remaining = stream.Remaining();
  return remaining == CBaseStreamIn::kUnknownRemaining || uint64_t{count} * minRecordSize <= remaining;
}

}  // namespace

// The layer count is fixed here: Load makes as many new layers as there are now. With a count of
// 0, a part holding even one object is refused.
CLevel::CLevel(CLevelNavMesh* navigationMesh, uint16_t layerCount)
    : bounds(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)), m_navigationMesh(navigationMesh),
      m_layers(layerCount) {}

CLevel::~CLevel() { Clear(); }

void CLevel::Clear() {
  // Each map is emptied but the vector keeps its size, because Load and GetLayer take the number
  // of layers from it.
  for (Layer& layer : m_layers) layer.clear();
  m_paths.clear();
}

bool CLevel::Refuse(CBaseStreamIn& stream, const std::string& what) {
  m_loadError = "logic level: " + what + LevelStreamOffset(stream);
  return false;
}

bool CLevel::Load(CBaseStreamIn& stream, CBaseProgress* progress) {
  m_loadError.clear();
  if (stream.HasFailed()) return Refuse(stream, "the stream has already failed");

  uint32_t version = 0;
  uint8_t navMeshFlag = 0;
  StreamReadU32(stream, version);
  StreamReadU8(stream, navMeshFlag);
  if (stream.HasFailed()) return Refuse(stream, "the header is cut short");
  if (version == 0 || version > kHighestVersion) {
    return Refuse(stream, "unknown version " + std::to_string(version));
  }
  // Everything, the mesh included, is read aside and taken over only when the
  // whole part is sound, so that a refused part loses nothing that was loaded
  // before.
  CLevelNavMesh* pendingMesh = nullptr;
  // The guard holds a reference to the pointer, not a copy, so it sees the mesh assigned below and
  // the null set after the commit. While the pointer is set, every early return makes the mesh
  // forget what it read aside.
  struct DiscardPendingMesh {
    CLevelNavMesh*& mesh;
    ~DiscardPendingMesh() {
      if (mesh != nullptr) mesh->DiscardLoad();
    }
  } discardPendingMesh{pendingMesh};
  if (navMeshFlag != 0) {
    if (m_navigationMesh == nullptr) return Refuse(stream, "navigation mesh data but no mesh to read them");
    // Set before the mesh reads, so that a mesh load that fails halfway is discarded as well.
    // Without the flag the mesh is not touched and stays as it was.
    pendingMesh = m_navigationMesh;
    if (!m_navigationMesh->Load(stream, progress) || stream.HasFailed()) {
      return Refuse(stream, "the navigation mesh data are unusable");
    }
  }

  std::vector<Layer> layers(m_layers.size());
  PathMap paths;

  if (version > 1) {
    uint32_t objectCount = 0;
    StreamReadU32(stream, objectCount);
    if (stream.HasFailed()) return Refuse(stream, "the object count is cut short");
    if (!LevelCountFits(stream, objectCount, kMinObjectRecordSize)) {
      return Refuse(stream, "object count " + std::to_string(objectCount) + " exceeds the data");
    }
    for (uint32_t i = 0; i < objectCount; ++i) {
      // A record below the full version leaves the object at its defaults, so it is filed on layer
      // 0 under the empty group name.
      auto object = std::make_unique<CObject>(stream);
      if (stream.HasFailed()) return Refuse(stream, "object " + std::to_string(i) + " is cut short or corrupt");
      // In a level of 3 layers the numbers 0 to 2 pass, while -1 and 3 are refused.
      if (object->layer < 0 || static_cast<size_t>(object->layer) >= layers.size()) {
        return Refuse(stream, "object " + std::to_string(i) + " names layer " + std::to_string(object->layer) + " of " +
                                  std::to_string(layers.size()));
      }
      // Only this copy is lowered for use as the key; the object keeps the spelling from the
      // stream. GetObjectsOfGroup must lower its argument in the same way or it would miss the
      // group.
      std::string group = object->group;
      MakeLowerCase(group);
      layers[static_cast<size_t>(object->layer)][group].push_back(std::move(object));
    }
  }

  if (version > 2) {
    uint32_t pathCount = 0;
    StreamReadU32(stream, pathCount);
    if (stream.HasFailed()) return Refuse(stream, "the path count is cut short");
    if (!LevelCountFits(stream, pathCount, kMinPathRecordSize)) {
      return Refuse(stream, "path count " + std::to_string(pathCount) + " exceeds the data");
    }
    for (uint32_t i = 0; i < pathCount; ++i) {
      auto path = std::make_unique<CPath>();
      if (!path->Read(stream, version)) {
        return Refuse(stream, "path " + std::to_string(i) + " is cut short or corrupt");
      }
      // A later path of the same name replaces (and frees) the earlier one.
      std::string name = path->name;
      paths[name] = std::move(path);
    }
  }

  if (pendingMesh != nullptr) {
    // The mesh goes first because its commit is the last step that can fail. If it refuses, the
    // old objects and paths have not been touched yet.
    const bool taken = pendingMesh->CommitLoad();
    // Clearing the pointer disarms the guard whatever the answer was, so DiscardLoad does not
    // follow a commit.
    pendingMesh = nullptr;
    if (!taken) return Refuse(stream, "the navigation mesh could not take its data");
  }
  Clear();
  m_layers = std::move(layers);
  m_paths = std::move(paths);
  return true;
}

// Null means the level has no such layer, while an existing layer without objects gives an empty
// map.
const CLevel::Layer* CLevel::GetLayer(int16_t layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= m_layers.size()) return nullptr;
  return &m_layers[static_cast<size_t>(layer)];
}

uint32_t CLevel::GetObjectsOfLayer(int16_t layer, std::vector<CObject*>& out) const {
  const Layer* objects = GetLayer(layer);
  if (objects == nullptr) return 0;
  uint32_t added = 0;
  // Objects come out group by group in key order and in stream order only within a group, so the
  // result does not follow the order of the whole stream.
  for (const auto& [name, group] : *objects) {
    for (const auto& object : group) {
      out.push_back(object.get());
      ++added;
    }
  }
  return added;
}

uint32_t CLevel::GetObjectsOfLayerByType(int16_t layer, int16_t type, std::vector<CObject*>& out) const {
  const Layer* objects = GetLayer(layer);
  if (objects == nullptr) return 0;
  uint32_t added = 0;
  for (const auto& [name, group] : *objects) {
    for (const auto& object : group) {
      // There is no index by type, so each call walks the whole layer.
      if (object->type != type) continue;
      out.push_back(object.get());
      ++added;
    }
  }
  return added;
}

uint32_t CLevel::GetObjectsOfGroup(int16_t layer, const std::string& group, std::vector<CObject*>& out) const {
  const Layer* objects = GetLayer(layer);
  if (objects == nullptr) return 0;
  std::string key = group;
  MakeLowerCase(key);
  const auto found = objects->find(key);
  if (found == objects->end()) return 0;
  for (const auto& object : found->second) out.push_back(object.get());
  return static_cast<uint32_t>(found->second.size());
}

void CLevel::CollectDisabledEntityIds(std::vector<uint32_t>& out) const {
  for (const Layer& layer : m_layers) {
    for (const auto& [name, group] : layer) {
      for (const auto& object : group) {
        // The linear search keeps the ids in order of first appearance: by layer, then group key,
        // then stream order. Its cost grows with the product of ids read and ids kept.
        for (uint32_t id : object->lists[CObject::kListDisabledEntities]) {
          if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
        }
      }
    }
  }
}

CPath* CLevel::FindPath(const std::string& name) const {
  const auto found = m_paths.find(name);
  return found == m_paths.end() ? nullptr : found->second.get();
}

}  // namespace Logic
