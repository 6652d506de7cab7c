#pragma once
// An effect file as the program holds it: the runtime's template, the
// sounds it preloads and one material per render element, shared by every
// effect made from it. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/material.h"
#include "code_shared/math/transform.h"
#include "platform/smx/smx.h"

class CEftEffect;
class CEftManager;
class CEftEffectTemplate;

// The material of one render element: blending, depth, the runtime's
// shaders and textures, and the constants each element node hands in.
class CEftEffectElementRenderTemplate final : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xFEFE;

  CEftEffectElementRenderTemplate(CEftEffectTemplate& owner, SMxRenderElementTemplate& runtime);

  bool SetupPass(CDspView& /*view*/, CDspContext& /*context*/, int32_t /*pass*/) override { return false; }
  void EndPasses(int32_t /*passKind*/, bool /*drewExtraPasses*/) override {}
  uint16_t GetTypeCode() const override { return kTypeCode; }
  uint32_t GetPassMask() const override { return 1; }
  CDspTexture* GetTextureByCode(uint32_t /*code*/) const override { return nullptr; }
  void Describe(CDspMaterialDescription& /*description*/) const override {}
  // data must be the dynamic data of an effect render node (or null).
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  const SMxMaterialDescription& GetDescription() const { return m_runtime.GetMaterialDescription(); }

 private:
  CEftEffectTemplate& m_owner;
  SMxRenderElementTemplate& m_runtime;
};

class CEftEffectTemplate final : public SMxEffectTemplateResponder {
 public:
  // Loads the file through the runtime, which calls back while it reads.
  // Without a runtime, or with a file the runtime refuses, the template
  // stays empty: its effects end at their first update.
  CEftEffectTemplate(CEftManager& manager, const std::string& fileName);
  ~CEftEffectTemplate() override;
  CEftEffectTemplate(const CEftEffectTemplate&) = delete;
  CEftEffectTemplate& operator=(const CEftEffectTemplate&) = delete;

  int32_t Reserved(int32_t /*value*/) override { return 0; }
  int32_t PreloadSounds(const SMxSoundList& sounds) override;
  int32_t CreateRenderTemplate(SMxRenderElementTemplate* renderTemplate) override;
  uint32_t LoadFile(const char* fileName, std::vector<uint8_t>& buffer, int32_t unused) override;

  CEftEffect* CreateEffect(const CMatTransform& transform);

  CEftManager& GetManager() const { return m_manager; }
  SMxEffectTemplate* GetRuntime() const { return m_runtime; }
  // Null for an index naming no render template.
  CEftEffectElementRenderTemplate* GetRenderTemplate(int32_t index) const;
  size_t GetRenderTemplateCount() const { return m_renderTemplates.size(); }
  uint32_t GetFileSize() const { return m_fileSize; }

 private:
  CEftManager& m_manager;
  SMxEffectTemplate* m_runtime = nullptr;
  std::vector<std::unique_ptr<CEftEffectElementRenderTemplate>> m_renderTemplates;
  uint32_t m_fileSize = 0;
};
