#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/referenceable.h"
#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/vector3.h"

class CDspContext;
class CDspStdTexture;
class CDspView;
class CScnList;
class CShdPS_VolumeFXColorMaterialPS;
class CShdPS_VolumeFXTexture2DMaterialPS;
class CShdVS_VolumeFXColorMaterialVS;
class CShdVS_VolumeFXTexture2DMaterialVS;

namespace Visual::VolumeFX {

// A counted reference to a shared object that starts with one user: taking
// a new object adopts that user, copies add one, the last release deletes.
template <class T>
class CRef {
 public:
  CRef() = default;
  explicit CRef(T* object) : m_object(object) {}
  CRef(const CRef& other) : m_object(other.m_object) {
    if (m_object != nullptr) m_object->AddReference();
  }
  CRef(CRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  CRef& operator=(CRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~CRef() {
    if (m_object != nullptr) m_object->ReleaseReference();
  }
  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

// Two-letter material codes, first letter in the high byte.
inline constexpr uint16_t kColorCode = 0x434D;      // 'CM'
inline constexpr uint16_t kTexture2DCode = 0x5432;  // 'T2'
inline constexpr uint16_t kFogCode = 0x5646;        // 'VF'

// The generic parameters every material kind reads its settings from.
struct CMaterialParameters {
  static constexpr uint32_t kVectors = 13;
  static constexpr uint32_t kScalars = 10;
  static constexpr uint32_t kWords = 6;
  static constexpr uint32_t kStrings = 4;

  CMatVector3 vectors[kVectors];
  float scalars[kScalars] = {};
  uint32_t words[kWords] = {};
  std::string strings[kStrings];
};

// The names tools show for a kind's parameters.
struct CMaterialDescription {
  struct VectorEntry {
    std::string name;
    int32_t editorKind = 0;
  };
  std::string name;
  uint16_t typeCode = 0;
  std::map<int32_t, VectorEntry> vectors;
  std::map<int32_t, std::string> scalars;
  std::map<int32_t, std::string> strings;
};

// What a material needs of the instance it draws: its axes (rows X, Y, Z),
// its position (the box's corner) and its size along the axes.
struct CRenderRecord {
  CMatMatrix33 axes = kMatIdentityMatrix33;
  CMatVector3 position;
  CMatVector3 size;
};

// How one kind of volume effect looks. Immutable once made.
class CMaterial : public CBaseSmallObject<>, public CBaseReferenceable {
 public:
  explicit CMaterial(const CMaterialParameters& parameters) : CBaseReferenceable(1), m_parameters(parameters) {}
  ~CMaterial() override = default;

  // Items of its own for the instance's entry; most kinds add none.
  virtual void CollectRenderItems(CScnList& list, int32_t passArgument, const CRenderRecord& record) {
    (void)list, (void)passArgument, (void)record;
  }
  // Sets up the draw of one instance's slices; false when there is nothing
  // to draw.
  virtual bool BeginDraw(CDspView& view, CDspContext& context, const CRenderRecord& record, float depth,
                         uint32_t sliceCount, const CMatVector3& scale) = 0;
  virtual void EndDraw() = 0;
  virtual void Describe(CMaterialDescription& description) const = 0;

  const CMaterialParameters& GetParameters() const { return m_parameters; }

 protected:
  CMaterialParameters m_parameters;
};

// 'CM': one colour whose opacity builds up with the depth crossed.
class CColorMaterial : public CMaterial {
 public:
  explicit CColorMaterial(const CMaterialParameters& parameters);
  ~CColorMaterial() override;
  bool BeginDraw(CDspView& view, CDspContext& context, const CRenderRecord& record, float depth, uint32_t sliceCount,
                 const CMatVector3& scale) override;
  void EndDraw() override;
  void Describe(CMaterialDescription& description) const override;
  static void Defaults(CMaterialParameters& parameters);

 private:
  std::unique_ptr<CShdVS_VolumeFXColorMaterialVS> m_vertexShader;
  std::unique_ptr<CShdPS_VolumeFXColorMaterialPS> m_pixelShader;
};

// 'T2': a main and a detail texture mapped through the box, scrolling and
// wavering over time.
class CTexture2DMaterial : public CMaterial {
 public:
  explicit CTexture2DMaterial(const CMaterialParameters& parameters);
  ~CTexture2DMaterial() override;
  bool BeginDraw(CDspView& view, CDspContext& context, const CRenderRecord& record, float depth, uint32_t sliceCount,
                 const CMatVector3& scale) override;
  void EndDraw() override;
  void Describe(CMaterialDescription& description) const override;
  static void Defaults(CMaterialParameters& parameters);

  CDspStdTexture* GetMainTexture() const { return m_main.get(); }
  CDspStdTexture* GetDetailTexture() const { return m_detail.get(); }

 private:
  std::unique_ptr<CShdVS_VolumeFXTexture2DMaterialVS> m_vertexShader;
  std::unique_ptr<CShdPS_VolumeFXTexture2DMaterialPS> m_pixelShader;
  std::unique_ptr<CDspStdTexture> m_main;
  std::unique_ptr<CDspStdTexture> m_detail;
};

// 'VF': draws no slices; hands the scene list a fog volume that fogs what
// lies inside the box.
class CVolumeFogMaterial : public CMaterial {
 public:
  explicit CVolumeFogMaterial(const CMaterialParameters& parameters) : CMaterial(parameters) {}
  void CollectRenderItems(CScnList& list, int32_t passArgument, const CRenderRecord& record) override;
  bool BeginDraw(CDspView&, CDspContext&, const CRenderRecord&, float, uint32_t, const CMatVector3&) override {
    return false;
  }
  void EndDraw() override {}
  void Describe(CMaterialDescription& description) const override;
  static void Defaults(CMaterialParameters& parameters);
};

class CMaterialFactory {
 public:
  virtual ~CMaterialFactory() = default;
  virtual CRef<CMaterial> CreateDefaultMaterial(uint16_t typeCode) = 0;
  virtual CRef<CMaterial> CreateMaterial(uint16_t typeCode, const CMaterialParameters& parameters) = 0;
  virtual std::vector<uint16_t> GetTypeCodes() const = 0;
};

// 'CM', 'T2' and 'VF'; any other code makes a colour material.
class CDefaultMaterialFactory : public CMaterialFactory {
 public:
  CRef<CMaterial> CreateDefaultMaterial(uint16_t typeCode) override;
  CRef<CMaterial> CreateMaterial(uint16_t typeCode, const CMaterialParameters& parameters) override;
  std::vector<uint16_t> GetTypeCodes() const override { return {kColorCode, kTexture2DCode, kFogCode}; }
};

// The alpha of one of `slices` slices such that they add up to the
// opacity of `depth` metres.
float ColorSliceAlpha(float opacityPerMeter, float depth, uint32_t slices);
float TextureSliceAlpha(float opacity, float depth, uint32_t slices);
// The turn about the vertical of the fog box's axes.
float FogYaw(const CMatMatrix33& axes);
// The three mapping rows of a texture spanned by U and V on the turned box:
// row i dotted with a world point gives its i-th coordinate in (U', V', W).
void TextureMappingRows(const CMatVector3& u, const CMatVector3& v, const CMatMatrix33& axes, float out[12]);

}  // namespace Visual::VolumeFX
