#pragma once

#include <memory>
#include <string>

class CBaseProgress;
class CBaseStreamIn;

namespace Logic {

// What the logic layer needs of the navigation library: the level's mesh,
// which reads its own data from the level stream, and the crowd movement
// manager it makes for a loaded level. CDetourLevelNavMesh is the program's
// mesh.

// The mesh's move-entity manager; owned by the logic system while a level is
// loaded.
class CLevelMoveEntities {
 public:
  virtual ~CLevelMoveEntities() = default;
};

class CLevelNavMesh {
 public:
  virtual ~CLevelNavMesh() = default;
  // Reads the mesh's own data from the level stream and checks them, keeping
  // them aside: the mesh in use changes only on CommitLoad, so that a level
  // refused after its mesh data loses nothing. False when the data are not a
  // usable mesh (the stream's failed mark may then be set).
  virtual bool Load(CBaseStreamIn& stream, CBaseProgress* progress) = 0;
  // Makes the data of the last successful Load the mesh in use; false (and
  // nothing changes) when none are pending or they cannot be taken.
  virtual bool CommitLoad() = 0;
  // Forgets data read aside.
  virtual void DiscardLoad() = 0;
  virtual std::unique_ptr<CLevelMoveEntities> CreateMoveEntities() = 0;
};

// Creates the navigation mesh bound to a folder; null when the flag is set.
using NavMeshFactory = std::unique_ptr<CLevelNavMesh> (*)(bool noMesh, const std::string& folder);

}  // namespace Logic
