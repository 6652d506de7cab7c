/*
 * Turns a two-byte type code into a material object or into a description of that kind's
 * parameters. Creation goes through a switch to one template that constructs the kind and checks
 * the read; description goes through a table of static functions, with a second lookup for the
 * kinds that share one data table. A new kind therefore has to be entered on both sides. The
 * single instance is made and deleted by the two free functions at the end.
 */
#include "code_shared/materials/material_callbacks.h"

#include <memory>
#include <new>

#include "code_shared/materials/diffuse_specular.h"
#include "code_shared/materials/ghostly.h"
#include "code_shared/materials/mp_diffuse.h"
#include "code_shared/materials/multi_functional.h"
#include "code_shared/materials/object_normal.h"
#include "code_shared/materials/skin_layered.h"
#include "code_shared/materials/specular_tangent_normal.h"
#include "code_shared/materials/tangent_normal_layered.h"
#include "code_shared/materials/translucent.h"
#include "code_shared/materials/transparent_mono_color.h"
#include "code_shared/materials/transparent_normal_env.h"

namespace {

// Constructs one kind and hands it over only if its definition was read in full. The constructor
// has no return value to report a bad stream, so the material is asked afterwards.
template <class Kind>
CDspMaterial* Make(CBaseMemoryStreamIn& stream) {
  // The smart pointer deletes a material whose read failed; the nothrow form turns a failed
  // allocation into null.
  std::unique_ptr<Kind> material(new (std::nothrow) Kind(stream));
  if (material == nullptr || material->HasReadFailed()) return nullptr;
  // Ownership passes to the caller, who has to delete the material.
  return material.release();
}

}  // namespace

CDspMaterial* CMtlMaterialCallbacks::CreateMaterial(uint16_t typeCode, CBaseMemoryStreamIn& stream) {
  // Each kind supplies its own code, and two kinds with the same code would not compile as case
  // labels. Code 0x6461, for example, builds a CMtlDiffuseSpecular.
  switch (typeCode) {
    case CMtlDiffuseSpecular::kTypeCode: return Make<CMtlDiffuseSpecular>(stream);
    case CMtlGhostly::kTypeCode: return Make<CMtlGhostly>(stream);
    case CMtlMPDiffuseUnshadedLayeredBlended::kTypeCode: return Make<CMtlMPDiffuseUnshadedLayeredBlended>(stream);
    case CMtlMPDiffuseSpecularAlpha::kTypeCode: return Make<CMtlMPDiffuseSpecularAlpha>(stream);
    case CMtlMPDiffuseBlended::kTypeCode: return Make<CMtlMPDiffuseBlended>(stream);
    case CMtlMPDiffuse::kTypeCode: return Make<CMtlMPDiffuse>(stream);
    case CMtlMPDiffuseSpecularFade::kTypeCode: return Make<CMtlMPDiffuseSpecularFade>(stream);
    case CMtlMPDiffuseUnshadedLayered::kTypeCode: return Make<CMtlMPDiffuseUnshadedLayered>(stream);
    case CMtlMPDiffuseSpecular::kTypeCode: return Make<CMtlMPDiffuseSpecular>(stream);
    case CMtlMPDiffuseUnshaded::kTypeCode: return Make<CMtlMPDiffuseUnshaded>(stream);
    case CMtlMPDiffuseUnshadedSpecularLayered::kTypeCode: return Make<CMtlMPDiffuseUnshadedSpecularLayered>(stream);
    case CMtlMultiFunctional::kTypeCode: return Make<CMtlMultiFunctional>(stream);
    case CMtlSpecularObjectNormalAO::kTypeCode: return Make<CMtlSpecularObjectNormalAO>(stream);
    case CMtlSpecularObjectNormalLacquer::kTypeCode: return Make<CMtlSpecularObjectNormalLacquer>(stream);
    case CMtlTransparentDiffuseMonoColor::kTypeCode: return Make<CMtlTransparentDiffuseMonoColor>(stream);
    case CMtlSpecularTangentNormalAO::kTypeCode: return Make<CMtlSpecularTangentNormalAO>(stream);
    case CMtlTransparentNormalEnv::kTypeCode: return Make<CMtlTransparentNormalEnv>(stream);
    case CMtlTangentNormalLayered::kTypeCode: return Make<CMtlTangentNormalLayered>(stream);
    case CMtlSkinLayered::kTypeCode: return Make<CMtlSkinLayered>(stream);
    case CMtlTranslucent::kTypeCode: return Make<CMtlTranslucent>(stream);
    // The stream isn't read for an unknown code.
    default: return nullptr;
  }
}

bool CMtlMaterialCallbacks::DescribeMaterial(uint16_t typeCode, CDspMaterialDescription& description) {
  // Holds the eleven kinds that have a describing function of their own. The other nine that
  // CreateMaterial knows are left to MtlDescribeMP.
  static const struct {
    uint16_t code;
    void (*describe)(CDspMaterialDescription&);
  } kKinds[] = {
      {CMtlDiffuseSpecular::kTypeCode, &CMtlDiffuseSpecular::DescribeKind},
      {CMtlGhostly::kTypeCode, &CMtlGhostly::DescribeKind},
      {CMtlMultiFunctional::kTypeCode, &CMtlMultiFunctional::DescribeKind},
      {CMtlSpecularObjectNormalAO::kTypeCode, &CMtlSpecularObjectNormalAO::DescribeKind},
      {CMtlSpecularObjectNormalLacquer::kTypeCode, &CMtlSpecularObjectNormalLacquer::DescribeKind},
      {CMtlTransparentDiffuseMonoColor::kTypeCode, &CMtlTransparentDiffuseMonoColor::DescribeKind},
      {CMtlSpecularTangentNormalAO::kTypeCode, &CMtlSpecularTangentNormalAO::DescribeKind},
      {CMtlTransparentNormalEnv::kTypeCode, &CMtlTransparentNormalEnv::DescribeKind},
      {CMtlTangentNormalLayered::kTypeCode, &CMtlTangentNormalLayered::DescribeKind},
      {CMtlSkinLayered::kTypeCode, &CMtlSkinLayered::DescribeKind},
      {CMtlTranslucent::kTypeCode, &CMtlTranslucent::DescribeKind},
  };
  for (const auto& kind : kKinds) {
    if (kind.code != typeCode) continue;
    kind.describe(description);
    return true;
  }
  // Also settles the result for unknown codes: MtlDescribeMP finds no row, leaves the description
  // alone and returns false.
  return MtlDescribeMP(typeCode, description);
}

void CreateMaterialCallbacks() {
  // A repeated call keeps the existing instance. If the allocation fails the pointer stays null,
  // and a later call tries again.
  if (CMtlMaterialCallbacks::Instance == nullptr)
    CMtlMaterialCallbacks::Instance = new (std::nothrow) CMtlMaterialCallbacks;
}

void DestroyMaterialCallbacks() {
  delete CMtlMaterialCallbacks::Instance;
  // Clearing the pointer lets CreateMaterialCallbacks build a new instance, and makes a second
  // call here do nothing, as deleting null has no effect.
  CMtlMaterialCallbacks::Instance = nullptr;
}
