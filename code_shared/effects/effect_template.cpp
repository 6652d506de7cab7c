/*
 * Loads an effect file through the runtime and turns its render elements into materials that the
 * effects made from it share. While loading, the runtime calls back for file contents, sounds and
 * render templates; the index returned for each render template is what an effect's elements later
 * use to find their material. At draw time Bind translates the runtime's material description into
 * the pixel and vertex state caches, adding the constants of the node being drawn.
 */
#include "code_shared/effects/effect_template.h"

#include <new>

#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/display/view.h"
#include "code_shared/effects/effect.h"
#include "code_shared/effects/element_nodes.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/sound/main.h"

namespace {

// Blend kinds of the runtime onto the state cache's blend modes.
constexpr int32_t kBlendModes[6] = {0, 5, 1, 2, 3, 4};
constexpr int32_t kDepthWrite = 2;
constexpr int32_t kDepthTestOnly = 8;
// The largest effect file read whole.
constexpr uint32_t kMaxFileBytes = 16u << 20;

}  // namespace

CEftEffectElementRenderTemplate::CEftEffectElementRenderTemplate(CEftEffectTemplate& owner,
                                                                 SMxRenderElementTemplate& runtime)
    : CDspMaterial(0), m_owner(owner), m_runtime(runtime) {
  // Any blend kind other than 0 counts as transparent.
  if (GetDescription().blendKind != 0) m_transparency = 3;
  // Effect geometry is already in world space, and the binding sets its own
  // camera constants.
  SetFlag(DspMaterialSetsWorldTransform, false);
  SetFlag(DspMaterialOverwritesCamera, true);
}

uint32_t CEftEffectElementRenderTemplate::Bind(CDspView& view, CDspContext& /*context*/,
                                               CDspMaterialDynamicData* data) {
  const SMxMaterialDescription& description = GetDescription();
  const CEftManager& manager = m_owner.GetManager();
  CDspRenderStateCache* pixels = CDspRenderStateCache::Instance;
  CDspVertexStateCache* vertices = CDspVertexStateCache::Instance;
  // Both caches are checked before the first state is set, so a missing one never leaves the state
  // half changed.
  if (pixels == nullptr || vertices == nullptr) return 0;
  pixels->SetDepthMode(description.depthWrite != 0 ? kDepthWrite : kDepthTestOnly);
  pixels->SetColorWriteMask(15);
  pixels->SetPixelShader(manager.GetShader(description.pixelShader));
  vertices->SetVertexShader(manager.GetShader(description.vertexShader));
  // Wireframe replaces the element's own blending with mode 0.
  if ((view.GetFlags() & DspViewWireframe) != 0) {
    pixels->SetBlendAndAlphaTest(0, 0, 0.5f);
  } else {
    const int32_t kind = description.blendKind;
    // The kind comes from the effect data, so it is checked before it indexes the table: kind 1
    // gives mode 5, kind 4 gives mode 3, and kind 9 falls back to mode 0.
    pixels->SetBlendAndAlphaTest(kind >= 0 && kind < 6 ? kBlendModes[kind] : 0, 1, description.alphaReference);
  }
  pixels->SetCullMode(0);
  // One array holds both sets of constants, the vertex ones first. With Words[0] = 3 and five
  // records, records 0 to 2 go to the vertex shader and 3 and 4 to the pixel shader.
  if (auto* records = dynamic_cast<CEftDynamicData*>(data); records != nullptr && records->Words.size() >= 2) {
    const size_t vertexCount = records->Words[0];
    for (size_t i = 0; i < records->Records.size(); ++i) {
      const SMxConstantRecord& record = records->Records[i];
      // A negative register has to be skipped here, because the cast to unsigned would turn it
      // into a huge register number.
      if (record.data == nullptr || record.firstRegister < 0) continue;
      if (i < vertexCount) {
        vertices->SetVertexShaderConstants(record.data, static_cast<uint32_t>(record.firstRegister),
                                           record.registerCount);
      } else {
        pixels->SetPixelShaderConstants(record.data, static_cast<uint32_t>(record.firstRegister), record.registerCount);
      }
    }
  }
  for (uint32_t i = 0; i < description.textureCount && description.textures != nullptr; ++i) {
    const SMxTextureRecord& texture = description.textures[i];
    // Stages beyond those the cache tracks are ignored.
    if (texture.stage >= CDspRenderStateCache::kStages) continue;
    CDspStdTexture* object = manager.GetTexture(texture.texture);
    // A texture the manager no longer holds binds nothing rather than a
    // stale one.
    if (object != nullptr) {
      pixels->SetTexture(texture.stage, object);
    } else {
      pixels->ClearTexture(texture.stage);
    }
    pixels->SetAddressMode(texture.stage, texture.clamp != 0 ? 1 : 0);
    pixels->SetFilter(texture.stage, texture.filter == 1 ? 0 : 2);
  }
  return 0;
}

CEftEffectTemplate::CEftEffectTemplate(CEftManager& manager, const std::string& fileName) : m_manager(manager) {
  // The load runs in the constructor body, when the members the callbacks use are already
  // initialised. m_runtime itself is still null during those callbacks.
  if (manager.GetRuntime() != nullptr) m_runtime = manager.GetRuntime()->LoadTemplate(fileName.c_str(), this);
}

CEftEffectTemplate::~CEftEffectTemplate() {
  // The materials hold references to the runtime's element templates, so they are dropped before
  // the runtime template is destroyed.
  m_renderTemplates.clear();
  if (m_runtime != nullptr) m_runtime->Destroy();
}

int32_t CEftEffectTemplate::PreloadSounds(const SMxSoundList& sounds) {
  if (CSndMain::Instance == nullptr) return 0;
  // Names and values are parallel lists; an entry without a partner is ignored.
  const size_t count = std::min(sounds.names.size(), sounds.values.size());
  for (size_t i = 0; i < count; ++i) {
    const auto value = static_cast<int32_t>(sounds.values[i]);
    CSndMain::Instance->LoadSoundTemplate(sounds.names[i], value, value, true, 1);
  }
  return 0;
}

int32_t CEftEffectTemplate::CreateRenderTemplate(SMxRenderElementTemplate* renderTemplate) {
  if (renderTemplate == nullptr) return -1;
  // Entries are only appended until destruction, so an index stays valid. Each material is
  // allocated separately, which keeps the references held by render nodes good when the vector
  // grows.
  m_renderTemplates.push_back(std::make_unique<CEftEffectElementRenderTemplate>(*this, *renderTemplate));
  return static_cast<int32_t>(m_renderTemplates.size() - 1);
}

uint32_t CEftEffectTemplate::LoadFile(const char* fileName, std::vector<uint8_t>& buffer, int32_t /*unused*/) {
  std::string path;
  if (fileName == nullptr || !m_manager.FindFile(fileName, path)) return 0;
  CFsFileInput input(path, 1);
  if (!input.IsOpen()) return 0;
  m_fileSize = input.GetSize();
  // Zero tells the runtime that nothing was loaded, so an empty file counts as a failure. A file
  // of exactly 16 << 20 = 16777216 bytes is still accepted.
  if (m_fileSize == 0 || m_fileSize > kMaxFileBytes) return 0;
  buffer.resize(m_fileSize);
  if (!input.Read(buffer.data(), m_fileSize)) return 0;
  return m_fileSize;
}

CEftEffect* CEftEffectTemplate::CreateEffect(const CMatTransform& transform) {
  // A failed allocation gives null instead of an exception, which CScnEffectNode checks for on
  // every use.
  return new (std::nothrow) CEftEffect(*this, transform);
}

CEftEffectElementRenderTemplate* CEftEffectTemplate::GetRenderTemplate(int32_t index) const {
  // The sign is tested before the cast, so -1, the result for a refused render template, finds
  // nothing.
  return index >= 0 && static_cast<size_t>(index) < m_renderTemplates.size()
             ? m_renderTemplates[static_cast<size_t>(index)].get()
             : nullptr;
}
