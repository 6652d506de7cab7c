#pragma once
// The abstract material: parameter lists read from the stored material
// record, render flags and the render-list class, and the protocol a mesh
// draw follows (Prepare/Bind, extra passes, EndPasses). Kinds bind through
// their handler singletons. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/color.h"

class CBaseMemoryStreamIn;
class CDspView;
class CDspContext;
class CDspTexture;
class CDspMaterialDescription;
class CDspMaterialDynamicData;

// Parameter codes: four characters, first in the most significant byte.
constexpr uint32_t DspCode(char a, char b, char c, char d) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}
// Material type codes: two characters, first in the high byte.
constexpr uint16_t DspTypeCode(char a, char b) {
  return static_cast<uint16_t>((static_cast<uint8_t>(a) << 8) | static_cast<uint8_t>(b));
}

constexpr uint32_t DspParamDiffuse = DspCode('d', 'f', 'f', 's');
constexpr uint32_t DspParamSpecular = DspCode('s', 'p', 'c', 'l');
constexpr uint32_t DspParamNormals = DspCode('n', 'r', 'm', 's');
constexpr uint32_t DspParamCustom(uint32_t slot) { return DspCode('c', 's', 't', static_cast<char>('0' + slot)); }

// Render flags.
enum : uint32_t {
  DspMaterialSetsWorldTransform = 0x1,
  DspMaterialOverwritesCamera = 0x2,
  DspMaterialNoFog = 0x8,
  DspMaterialLightMapCapable = 0x10,
};

class CDspMaterial {
 public:
  struct TextureParameter {
    uint32_t code = 0;
    std::string path;
    uint32_t loadOptions = 0;
  };
  struct ColorParameter {
    uint32_t code = 0;
    CMatColor color;
  };
  struct FloatParameter {
    uint32_t code = 0;
    float value = 0.0f;
  };

  CDspMaterial() = default;
  explicit CDspMaterial(int32_t transparency) : m_transparency(transparency) {}
  // Reads the parameter block of a record; check HasReadFailed afterwards.
  CDspMaterial(int32_t transparency, CBaseMemoryStreamIn& stream);
  virtual ~CDspMaterial() = default;
  CDspMaterial(const CDspMaterial&) = delete;
  CDspMaterial& operator=(const CDspMaterial&) = delete;

  virtual bool SetupPass(CDspView& view, CDspContext& context, int32_t pass);
  virtual void EndPasses(int32_t passKind, bool drewExtraPasses);
  virtual CDspMaterial* GetMaterial(CDspMaterial* material) { return material; }
  virtual uint16_t GetTypeCode() const = 0;
  virtual int32_t GetTransparency() const { return m_transparency; }
  virtual uint32_t GetPassMask() const { return 1; }
  virtual CDspTexture* GetTextureByCode(uint32_t code) const;
  virtual void Describe(CDspMaterialDescription& description) const;
  virtual uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) = 0;

  // The block after the type code: parameter lists, choices and, from
  // version 1, the options word. A truncated or inconsistent block fails
  // the read and leaves the lists as they were.
  bool ReadParameters(CBaseMemoryStreamIn& stream);
  bool HasReadFailed() const { return m_readFailed; }

  bool GetTextureParameter(uint32_t code, std::string& path, uint32_t& loadOptions) const;
  bool GetColorParameter(uint32_t code, CMatColor& color) const;
  bool GetFloatParameter(uint32_t code, float& value) const;
  void SetFlag(uint32_t bits, bool on) { m_renderFlags = on ? (m_renderFlags | bits) : (m_renderFlags & ~bits); }
  uint32_t GetRenderFlags() const { return m_renderFlags; }
  uint32_t GetOptions() const { return m_options; }
  void CopyParametersFrom(const CDspMaterial& other);
  uint32_t Prepare(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data);

  std::vector<TextureParameter> Textures;
  std::vector<ColorParameter> Colors;
  std::vector<FloatParameter> Floats;
  std::vector<uint32_t> Choices;

 protected:
  uint32_t m_options = 0;
  uint32_t m_renderFlags = 1;
  int32_t m_transparency = 0;
  bool m_readFailed = false;
};

// Reads a stored material record. The display's own kinds first, then the
// registered callbacks in registration order; null for an unknown code or
// a record that does not read. On a null answer the stream is left at the
// end of the record when its block could be read (so that a reader of the
// enclosing file stays in step), else just after the type code.
CDspMaterial* ReadMaterial(CBaseMemoryStreamIn& stream);
