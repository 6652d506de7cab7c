/*
 * Turns stored material records into material objects and supplies the default behaviour of the
 * abstract material. ReadMaterial takes the type code, then either builds a built-in kind through
 * ReadKind or offers the code to the registered callbacks. The stream constructor runs
 * ReadParameters, which fills the lists, and keeps the outcome in m_readFailed; a constructor
 * returns no result, so whoever builds a material this way must ask HasReadFailed. At draw time
 * Prepare leads to the kind's own Bind.
 */
#include "code_shared/display/material.h"

#include <utility>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/display/main.h"
#include "code_shared/display/material_callbacks.h"
#include "code_shared/display/material_description.h"
#include "code_shared/display/std_materials.h"
#include "code_shared/display/view.h"

namespace material_record {

// Smallest stored sizes of one entry of each list, to refuse counts the
// stream cannot hold before anything is allocated.
constexpr uint32_t kTextureEntryMinimum = 12;
// Four bytes of code and three four-byte floats, as ReadParameters reads them; a change to the
// fields read there must be matched here.
constexpr uint32_t kColorEntry = 16;
constexpr uint32_t kFloatEntry = 8;
constexpr uint32_t kChoiceEntry = 4;

bool ReadCount(CBaseMemoryStreamIn& stream, uint32_t entrySize, uint32_t& count) {
  StreamReadU32(stream, count);
  if (stream.HasFailed()) return false;
  // The product is formed in 64 bits because a large count would wrap it: 0x20000000 float entries
  // of 8 bytes come to 0 in 32 bits and would pass. With 100 bytes left, 12 float entries (96) are
  // accepted and 13 (104) refused.
  if (static_cast<uint64_t>(count) * entrySize > stream.Remaining()) {
    stream.SetFailed();
    return false;
  }
  return true;
}

// A stand-in that only reads the block, to step over a record nobody knows.
class SkippedMaterial : public CDspMaterial {
 public:
  explicit SkippedMaterial(CBaseMemoryStreamIn& stream) : CDspMaterial(0, stream) {}
  uint16_t GetTypeCode() const override { return 0; }
  uint32_t Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) override { return 0; }
};

}  // namespace material_record

CDspMaterial::CDspMaterial(int32_t transparency, CBaseMemoryStreamIn& stream) : m_transparency(transparency) {
  m_readFailed = !ReadParameters(stream);
}

// By default a material has one pass: false on the first call ends the mesh's loop over extra
// passes.
bool CDspMaterial::SetupPass(CDspView&, CDspContext&, int32_t) { return false; }
void CDspMaterial::EndPasses(int32_t, bool) {}
CDspTexture* CDspMaterial::GetTextureByCode(uint32_t) const { return nullptr; }
void CDspMaterial::Describe(CDspMaterialDescription&) const {}

bool CDspMaterial::ReadParameters(CBaseMemoryStreamIn& stream) {
  using namespace material_record;
  // An earlier failure is set aside so that the checks below speak of this block alone; it is put
  // back before returning, so the enclosing reader still sees it.
  const bool wasFailed = stream.HasFailed();
  stream.ClearFailed();
  uint32_t version = 0;
  uint32_t count = 0;
  // Everything is read into locals and moved into the members only once the whole block has been
  // read, so a failure halfway leaves the old lists whole.
  std::vector<TextureParameter> textures;
  std::vector<ColorParameter> colors;
  std::vector<FloatParameter> floats;
  std::vector<uint32_t> choices;
  uint32_t options = 0;
  StreamReadU32(stream, version);
  if (ReadCount(stream, kTextureEntryMinimum, count)) {
    textures.resize(count);
    for (TextureParameter& entry : textures) {
      StreamReadU32(stream, entry.code);
      StreamReadString(stream, entry.path);
      StreamReadU32(stream, entry.loadOptions);
      // Paths vary in length, so the entries can run past the end even though their count passed
      // the minimum-size check.
      if (stream.HasFailed()) break;
    }
  }
  if (!stream.HasFailed() && ReadCount(stream, kColorEntry, count)) {
    colors.resize(count);
    for (ColorParameter& entry : colors) {
      StreamReadU32(stream, entry.code);
      StreamReadF32(stream, entry.color.r);
      StreamReadF32(stream, entry.color.g);
      StreamReadF32(stream, entry.color.b);
    }
  }
  if (!stream.HasFailed() && ReadCount(stream, kFloatEntry, count)) {
    floats.resize(count);
    for (FloatParameter& entry : floats) {
      StreamReadU32(stream, entry.code);
      StreamReadF32(stream, entry.value);
    }
  }
  if (!stream.HasFailed() && ReadCount(stream, kChoiceEntry, count)) {
    choices.resize(count);
    for (uint32_t& value : choices) StreamReadU32(stream, value);
  }
  // Version 0 blocks end before the options word, which then stays 0.
  if (!stream.HasFailed() && version >= 1) StreamReadU32(stream, options);
  const bool ok = !stream.HasFailed();
  if (wasFailed) stream.SetFailed();
  if (!ok) return false;
  Textures = std::move(textures);
  Colors = std::move(colors);
  Floats = std::move(floats);
  Choices = std::move(choices);
  m_options = options;
  return true;
}

bool CDspMaterial::GetTextureParameter(uint32_t code, std::string& path, uint32_t& loadOptions) const {
  // The first entry with the code wins. On a miss the outputs keep the caller's values, so
  // defaults can be set beforehand; the colour and float lookups work the same way.
  for (const TextureParameter& entry : Textures) {
    if (entry.code != code) continue;
    path = entry.path;
    loadOptions = entry.loadOptions;
    return true;
  }
  return false;
}

bool CDspMaterial::GetColorParameter(uint32_t code, CMatColor& color) const {
  for (const ColorParameter& entry : Colors) {
    if (entry.code != code) continue;
    color = entry.color;
    return true;
  }
  return false;
}

bool CDspMaterial::GetFloatParameter(uint32_t code, float& value) const {
  for (const FloatParameter& entry : Floats) {
    if (entry.code != code) continue;
    value = entry.value;
    return true;
  }
  return false;
}

void CDspMaterial::CopyParametersFrom(const CDspMaterial& other) {
  m_options = other.m_options;
  m_renderFlags = other.m_renderFlags;
  m_transparency = other.m_transparency;
  Textures = other.Textures;
  Colors = other.Colors;
  Floats = other.Floats;
  Choices = other.Choices;
}

uint32_t CDspMaterial::Prepare(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) {
  if ((m_renderFlags & DspMaterialOverwritesCamera) != 0) view.MarkConstantsDirty();
  return Bind(view, context, data);
}

// ---------------------------------------------------------------------------

void CDspMaterialCallbacks::Register() {
  if (CDspMain::Instance != nullptr) CDspMain::Instance->AddMaterialCallbacks(this);
}

void CDspMaterialCallbacks::Unregister() {
  if (CDspMain::Instance != nullptr) CDspMain::Instance->RemoveMaterialCallbacks(this);
}

// ---------------------------------------------------------------------------

namespace material_record {

// A record that does not read leaves the stream just after its type code.
template <class Kind>
CDspMaterial* ReadKind(CBaseMemoryStreamIn& stream) {
  const int32_t start = stream.Tell();
  auto* material = new Kind(stream);
  if (!material->HasReadFailed()) return material;
  delete material;
  stream.Seek(static_cast<uint32_t>(start));
  return nullptr;
}

}  // namespace material_record

CDspMaterial* ReadMaterial(CBaseMemoryStreamIn& stream) {
  using namespace material_record;
  uint16_t code = 0;
  StreamReadU16(stream, code);
  if (stream.HasFailed()) return nullptr;
  // Built-in codes return from the switch either way, so a callback can neither replace these
  // kinds nor be asked after one of them fails to read. DspTypeCode('s', 'd') is 0x7364.
  switch (code) {
    case DspTypeCode('s', 'd'): return ReadKind<CDspStdMaterial>(stream);
    case DspTypeCode('h', 'h'): return ReadKind<CDspHeatHazeMaterial>(stream);
    case 0xF8F0: return ReadKind<CDspSingleColorMaterial>(stream);
    case 0xF8F1: return ReadKind<CDspMonoColorMaterial>(stream);
    case 0xF8F2: return ReadKind<CDspVertexColorMaterial>(stream);
    case 0xF8F3: return ReadKind<CDspTexturedMaterial>(stream);
    default: break;
  }
  const int32_t start = stream.Tell();
  if (CDspMain::Instance != nullptr) {
    // The first callback to return a material wins. Each starts at the same position with the
    // failure cleared, since an earlier one may have read part of the record before declining.
    // CreateMaterial must not register or unregister callbacks, as that would change the vector
    // being walked.
    for (CDspMaterialCallbacks* callbacks : CDspMain::Instance->GetMaterialCallbacks()) {
      stream.Seek(static_cast<uint32_t>(start));
      stream.ClearFailed();
      if (CDspMaterial* material = callbacks->CreateMaterial(code, stream)) return material;
    }
  }
  // Every record carries the same block after its type code, so an unknown
  // kind is stepped over rather than left for the caller to misread.
  stream.Seek(static_cast<uint32_t>(start));
  stream.ClearFailed();
  SkippedMaterial skipped(stream);
  if (skipped.HasReadFailed()) stream.Seek(static_cast<uint32_t>(start));
  return nullptr;
}
