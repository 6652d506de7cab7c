#pragma once

#include <string>

class CAniAnimation;
class CEftEffectTemplate;
class CPskTriangleMesh;
class CScnResource;

namespace Visual {

// Where templates obtain their assets by name: shared, counted, loaded in
// weighted steps. A request answers null while the asset is not (or cannot
// be) loaded; each non-null answer holds one reference that Release gives
// back.
class CAssetManager {
 public:
  virtual CScnResource* RequestResource(const std::string& name) = 0;
  virtual void ReleaseResource(const std::string& name) = 0;
  virtual CAniAnimation* RequestAnimation(const std::string& name) = 0;
  virtual void ReleaseAnimation(const std::string& name) = 0;
  virtual CEftEffectTemplate* RequestEffect(const std::string& name) = 0;
  virtual void ReleaseEffect(const std::string& name) = 0;
  virtual CPskTriangleMesh* RequestPhysicMesh(const std::string& name) = 0;
  virtual void ReleasePhysicMesh(const std::string& name) = 0;
  // Shadow templates need the CPU-side geometry of their meshes.
  virtual void RequestCpuGeometry(CScnResource* resource) = 0;

 protected:
  ~CAssetManager() = default;
};

}  // namespace Visual
