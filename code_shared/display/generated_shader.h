#pragma once
// Base of the generated shader classes (CShdVS_* / CShdPS_*, made by the
// build from the GLSL templates in code_shared/display/shaders). A class
// carries a table of compressed variants, one per feature-flag combination
// and shader model, each with a record of the registers its inputs landed
// in. The base picks the variant for the current flags and render context,
// creates its device shader on first use, binds it through the state caches
// and sends what every lit or skinned shader shares. Main thread only.

#include <cstdint>
#include <memory>

class CDspContext;
struct CDspSkinBones;
class CBaseMemoryStreamIn;

struct CDspShaderVariant {
  uint32_t flags = 0;
  uint32_t minimumVersion = 0;  // 0x200 or 0x300
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  const uint8_t* data = nullptr;
};

// Vertex feature flags.
enum : uint32_t {
  DspShaderSoftSkinned = 0x1,
  DspShaderRigidSkinned = 0x2,
  DspShaderShadowMap = 0x4,
  DspShaderVolumeFog = 0x8,
};

// Pixel feature flags above the light-class bits 0-3.
enum : uint32_t {
  DspShaderPointLightsOnly = 0x10,
  DspShaderShadow = 0x20,
  DspShaderOption = 0x40,
};

// One row of the light-class table.
struct CDspLightClass {
  uint32_t bits;
  uint32_t maximumLights;
};

// The process-wide tables, built at the first construction of a class.
extern int32_t VertexShaderSlotTable[15];
extern int32_t PixelShaderSlotTable[128];
extern const CDspLightClass PixelLightClassTable[5];

class CDspGeneratedShader {
 public:
  CDspGeneratedShader(uint32_t kind, uint32_t variantCount, uint32_t slotCount, uint32_t supportedFlags);
  virtual ~CDspGeneratedShader();
  CDspGeneratedShader(const CDspGeneratedShader&) = delete;
  CDspGeneratedShader& operator=(const CDspGeneratedShader&) = delete;

  virtual void GetVariant(uint32_t index, CDspShaderVariant& variant) const = 0;
  // The register record of variant `index`; null for classes without inputs.
  virtual const int32_t* GetConstant(uint32_t index) const = 0;

  // The qualifying variant of the highest minimum version for exactly these
  // flags (a later one wins a tie); false when none qualifies.
  bool FindVariant(uint32_t flags, CDspShaderVariant& variant, const int32_t*& record);

  const int32_t* GetCurrentRecord() const { return m_current; }
  void ClearCurrentRecord() { m_current = nullptr; }
  uint32_t GetVariantCount() const { return m_variantCount; }
  uint32_t GetSupportedFlags() const { return m_supportedFlags; }
  uint32_t GetKind() const { return m_kind; }
  uint16_t GetLastVersion() const { return m_lastVersion; }
  // The device shader of a slot, -1 while it is not created.
  int32_t GetSlotHandle(int32_t slot) const;

 protected:
  // Field `index` of the current record, -1 outside a selection.
  int32_t Field(uint32_t index) const { return m_current != nullptr ? m_current[index] : -1; }
  // Creates the slot's shader when it has none yet, makes its record current
  // and answers its handle (-1 when the device refused it or no variant
  // qualifies; the next selection tries again).
  int32_t Activate(int32_t slot, uint32_t flags);

  struct Slot {
    int32_t handle = -1;
    const int32_t* record = nullptr;
  };

  const int32_t* m_current = nullptr;
  std::unique_ptr<Slot[]> m_slots;
  uint32_t m_variantCount = 0;
  uint32_t m_kind = 0;
  uint32_t m_slotCount = 0;
  uint32_t m_supportedFlags = 0;
  uint16_t m_lastVersion = 0;
};

class CDspGeneratedVertexShader : public CDspGeneratedShader {
 public:
  CDspGeneratedVertexShader(uint32_t variantCount, uint32_t supportedFlags);

  virtual int32_t GetBonesRegister() const { return -1; }
  virtual int32_t GetShadowMapRegister() const { return -1; }
  virtual int32_t GetFogVolumeRegister() const { return -1; }

  // Binds the variant for the context and sends bones, fog volume and the
  // shadow-map matrix; answers the skinning vertex bits (0, 0x8 or 0xC).
  uint32_t Select(const CDspContext& context);
  // Binds the variant for exactly these flags; sends nothing.
  void SelectIndex(uint32_t flags);
  // Binds the skinned variant for the record whatever the class supports
  // and sends the bones.
  uint32_t SelectSkinned(const CDspContext& context);
  uint32_t GetLastFlags() const { return m_lastFlags; }

  // The vertex flags a context asks of a class supporting `supported`.
  static uint32_t ContextFlags(const CDspContext& context, uint32_t supported);

 private:
  void Bind(uint32_t flags);

  uint32_t m_lastFlags = 0;
};

class CDspGeneratedPixelShader : public CDspGeneratedShader {
 public:
  // The flag combinations a pixel class can have a slot for.
  static constexpr uint32_t kSlotCount = 40;

  CDspGeneratedPixelShader(uint32_t variantCount, uint32_t supportedFlags);

  virtual int32_t GetConstantRegister0() const { return -1; }
  virtual int32_t GetConstantRegister1() const { return -1; }
  virtual int32_t GetConstantRegister2() const { return -1; }
  virtual int32_t GetConstantRegister3() const { return -1; }
  virtual int32_t GetAmbientRegister() const { return -1; }
  virtual int32_t GetLightsRegister() const { return -1; }
  virtual int32_t GetSpotsRegister() const { return -1; }
  virtual int32_t GetLightCount() const { return -1; }

  // With a context: adds its light class, point-only and shadow bits and
  // sends the lights. Without one the flags are used as they are.
  void Select(uint32_t flags, const CDspContext* context);
  void UploadLights(const CDspContext& context);

  // The flags a context adds (light class, 0x10, 0x20).
  static uint32_t ContextFlags(const CDspContext& context);

 private:
  // The light registers of a slot's record, asked of the class once: a
  // selection per draw then needs no further calls to find them.
  struct LightRegisters {
    bool known = false;
    int32_t ambient = -1;
    int32_t lights = -1;
    int32_t spots = -1;
    int32_t count = -1;
  };
  LightRegisters ReadLightRegisters() const;
  void SendLights(const CDspContext& context, const LightRegisters& registers);

  LightRegisters m_lightRegisters[kSlotCount];
};

// Ends the pixel shader's current record when it goes, unless kept.
class CDspPixelShaderSelect {
 public:
  CDspPixelShaderSelect(CDspGeneratedPixelShader* shader, uint32_t flags, const CDspContext* context);
  virtual ~CDspPixelShaderSelect();
  CDspPixelShaderSelect(const CDspPixelShaderSelect&) = delete;
  CDspPixelShaderSelect& operator=(const CDspPixelShaderSelect&) = delete;

  void Select(uint32_t flags, const CDspContext* context);
  void Keep() { m_keep = true; }
  CDspGeneratedPixelShader* GetShader() const { return m_shader; }

 private:
  CDspGeneratedPixelShader* m_shader = nullptr;
  bool m_keep = false;
};

// One inflated block. A block that does not inflate to its stated size
// leaves the buffer empty (size 0) rather than handing on partial code.
class CDspInflatedBuffer {
 public:
  CDspInflatedBuffer(const uint8_t* compressed, uint32_t compressedSize, uint32_t uncompressedSize);
  // u32 uncompressed size, u32 compressed size, then the compressed bytes.
  explicit CDspInflatedBuffer(CBaseMemoryStreamIn& stream);

  const uint8_t* GetData() const { return m_data.get(); }
  uint32_t GetSize() const { return m_size; }

 private:
  void Inflate(const uint8_t* compressed, uint32_t compressedSize, uint32_t uncompressedSize);

  std::unique_ptr<uint8_t[]> m_data;
  uint32_t m_size = 0;
};
