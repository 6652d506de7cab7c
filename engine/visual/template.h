#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"

class CAniAnimation;
class CBaseStreamIn;
class CEftEffectTemplate;
class CPskActor;
class CPskActorLayout;
class CPskTriangleMesh;
class CScnResource;

namespace Visual {

class CAssetManager;
class CTemplate;

// Told when a template gets its first instance and loses its last one.
class CTemplateListener {
 public:
  virtual void RequestTemplate(CTemplate* templ) = 0;
  virtual void CancelRequest(CTemplate* templ) = 0;
  virtual ~CTemplateListener() = default;
};

// Template kinds, as stored in the pack.
enum : uint32_t { kKindResource = 0, kKindAnimation = 1, kKindEffect = 2, kKindPhysic = 3, kKindShadow = 4 };
inline constexpr uint32_t kKindCount = 5;
inline constexpr uint16_t kNoPart = 0xFFFF;

// The shared description entity instances are made from: named parts, each a
// list of asset names with a selection mode, read from the template pack.
// Readers leave the stream failed when the body is cut short; the caller
// tests the stream once after construction.
class CTemplate : public CBaseSmallObject<> {
 public:
  struct Part {
    uint32_t mode = 0;  // 0 all assets, 1 and 2 one by variant number
    uint16_t index = 0;
    std::vector<std::string> names;
  };

  ~CTemplate() override = default;
  CTemplate(const CTemplate&) = delete;
  CTemplate& operator=(const CTemplate&) = delete;

  // True when every asset slot holds an asset after the call.
  virtual bool RequestAssets(CAssetManager& assets) = 0;
  virtual void ReleaseAssets(CAssetManager& assets) = 0;

  bool RefreshLoaded(CAssetManager& assets) {
    m_loaded = RequestAssets(assets);
    return m_loaded;
  }
  void Release(CAssetManager& assets) {
    ReleaseAssets(assets);
    m_loaded = false;
  }
  // kNoPart when no part has exactly this name.
  uint16_t FindPartId(const std::string& name) const;

  // Instances count themselves in; the first and the last tell the listener.
  void AddInstance();
  void RemoveInstance();

  const std::string& GetName() const { return m_name; }
  bool IsLoaded() const { return m_loaded; }
  int32_t GetInstanceCount() const { return m_instanceCount; }
  uint32_t GetKind() const { return m_kind; }
  uint8_t GetFlag() const { return m_flag; }
  const std::map<uint16_t, Part>& GetParts() const { return m_parts; }
  // Part names in byte-wise order with their identifiers.
  const std::map<std::string, uint16_t>& GetPartNames() const { return m_partNames; }

 protected:
  CTemplate(CTemplateListener* listener, uint32_t kind, CBaseStreamIn& stream);
  const Part* FindPart(uint16_t index) const;

  CTemplateListener* m_listener;
  std::string m_name;
  bool m_loaded = false;
  int32_t m_instanceCount = 0;
  std::map<uint16_t, Part> m_parts;
  uint32_t m_kind;
  uint8_t m_flag = 0;
  std::map<std::string, uint16_t> m_partNames;
  uint16_t m_nextPart = 0;
};

// Effects of the effects runtime, by part.
class CEffectTemplate : public CTemplate {
 public:
  CEffectTemplate(CTemplateListener* listener, CBaseStreamIn& stream);
  bool RequestAssets(CAssetManager& assets) override;
  void ReleaseAssets(CAssetManager& assets) override;
  // Appends the part's selection; answers how many were appended.
  uint32_t CollectPart(uint16_t part, std::vector<CEftEffectTemplate*>& out, uint32_t variant) const;

 private:
  std::map<uint16_t, std::vector<CEftEffectTemplate*>> m_slots;
};

class CAnimationTemplate : public CTemplate {
 public:
  CAnimationTemplate(CTemplateListener* listener, CBaseStreamIn& stream);
  bool RequestAssets(CAssetManager& assets) override;
  void ReleaseAssets(CAssetManager& assets) override;
  // Modes 0, 1 and 2 all pick one animation by variant number.
  bool PickAnimation(uint16_t part, std::vector<CAniAnimation*>& out, uint32_t variant) const;

 private:
  std::map<uint16_t, std::vector<CAniAnimation*>> m_slots;
};

// Meshes (kind 0) or shadow meshes (kind 4), each part with its transform.
class CResourceTemplate : public CTemplate {
 public:
  struct ResourcePart {
    CMatTransform transform = kMatIdentityTransform;
    std::vector<CScnResource*> slots;
  };

  CResourceTemplate(CTemplateListener* listener, CBaseStreamIn& stream, bool shadow);
  bool RequestAssets(CAssetManager& assets) override;
  void ReleaseAssets(CAssetManager& assets) override;
  uint32_t CollectPart(uint16_t part, std::vector<CScnResource*>& out, uint32_t variant) const;
  const std::map<uint16_t, ResourcePart>& GetResourceParts() const { return m_resourceParts; }

 private:
  std::map<uint16_t, ResourcePart> m_resourceParts;
};

// Collision shapes and collision meshes (".cpx") of one actor layout.
class CPhysicTemplate : public CTemplate {
 public:
  CPhysicTemplate(CTemplateListener* listener, CBaseStreamIn& stream);
  ~CPhysicTemplate() override;
  bool RequestAssets(CAssetManager& assets) override;
  void ReleaseAssets(CAssetManager& assets) override;
  // Null when the layout is not usable or there is no physics system.
  CPskActor* CreateActor(const CMatTransform& pose) const;

  uint32_t GetActorKind() const { return m_actorKind; }
  CPskActorLayout* GetLayout() const { return m_layout; }
  const std::vector<CPskTriangleMesh*>& GetMeshSlots() const { return m_meshes; }

 private:
  // Every asset name, parts in index order, each part's names in file order:
  // the i-th name owns mesh slot i.
  template <class Visit>
  void ForEachName(const Visit& visit) const;

  uint32_t m_actorKind = 0;
  CPskActorLayout* m_layout = nullptr;
  std::vector<CPskTriangleMesh*> m_meshes;
};

// Position (three values) then the nine axis values row by row.
CBaseStreamIn& StreamReadTransform(CBaseStreamIn& stream, CMatTransform& transform);
// Minimum then maximum, three 32-bit values each.
CBaseStreamIn& StreamReadBoundingBox(CBaseStreamIn& stream, CMatBoundingBox& box);

}  // namespace Visual
