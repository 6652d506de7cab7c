#pragma once
// The effects runtime: a small particle system of ours behind the interface
// the effect manager talks to. The program hands it a system layer (vertex
// and index buffers, GLSL shaders and textures behind integer handles) and
// answers through responders when a template loads or an effect is made;
// everything else goes through virtual operations of the objects the
// runtime hands out. Objects are destroyed through their Destroy operation,
// never deleted by the program. Main thread only.
//
// Vectors are three floats; an orientation is nine (rows: the three axes);
// a transform is twelve (the orientation, then the position); a projection
// is sixteen (row-vector convention, as the display's matrices).

#include <cstdint>
#include <string>
#include <vector>

// One element of a vertex buffer: byte offset and size in the vertex, type
// (0-3 one to four floats, 4 a packed colour), usage (0 position, 1 normal,
// 2 tangent, 3 binormal, 4 colour, 5 texture coordinate, 6 blend weight,
// 7 blend indices) and usage index.
struct SMxVertexElement {
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t type = 0;
  uint32_t usage = 0;
  uint32_t usageIndex = 0;
};

// What the runtime asks of the program. Handles are small integers; -1 is
// a failure.
class SMxSystemLayer {
 public:
  virtual int32_t CreateVertexBuffer(uint32_t vertexCount, const SMxVertexElement* elements, uint32_t elementCount,
                                     bool dynamic) = 0;
  virtual void ReleaseVertexBuffer(int32_t handle) = 0;
  virtual void FillVertexBuffer(int32_t handle, const void* data, uint32_t byteCount) = 0;
  virtual int32_t CreateIndexBuffer(uint32_t indexCount, bool dynamic) = 0;
  virtual void ReleaseIndexBuffer(int32_t handle) = 0;
  virtual void FillIndexBuffer(int32_t handle, const uint16_t* data, uint16_t indexCount) = 0;
  // The text is GLSL of ours, in the form the display's generated shaders use.
  virtual int32_t CreateVertexShaderFromAssembly(int32_t unused, const char* text, int32_t unused2) = 0;
  virtual void ReleaseShader(int32_t handle) = 0;
  virtual int32_t CreatePixelShaderFromAssembly(int32_t unused, const char* text, int32_t unused2) = 0;
  virtual void ReleasePixelShader(int32_t handle) = 0;
  virtual int32_t LoadTexture(const char* fileName, int32_t unused) = 0;
  virtual void ReleaseTexture(int32_t handle) = 0;
  virtual ~SMxSystemLayer() = default;
};

// Sounds an effect file names: name i with its value (the channel count the
// sound system may use for it).
struct SMxSoundList {
  std::vector<std::string> names;
  std::vector<float> values;
};

struct SMxSoundDescription {
  SMxSoundList sounds;
  float minDistance = 1.0f;
  float maxDistance = 10.0f;
};

// A run of shader constant registers the element keeps up to date.
struct SMxConstantRecord {
  int32_t firstRegister = 0;
  uint8_t registerCount = 0;
  const float* data = nullptr;
};

// What a render element draws this frame.
struct SMxRenderData {
  uint32_t drawCount = 0;  // primitives
  uint8_t vertexConstantCount = 0;
  const SMxConstantRecord* vertexConstants = nullptr;
  uint8_t firstChangingVertexConstant = 0;
  uint8_t pixelConstantCount = 0;
  const SMxConstantRecord* pixelConstants = nullptr;
  uint32_t streamCount = 0;
  const uint32_t* vertexBuffers = nullptr;  // system-layer handles, one per stream
  uint32_t indexBuffer = 0;
  // 16-byte records, one per quad (written four times by the program), or null.
  const float* dynamicVertices = nullptr;
  uint32_t quadCount = 0;
};

struct SMxTextureRecord {
  uint32_t stage = 0;
  int32_t texture = -1;  // system-layer handle
  uint8_t clamp = 0;
  uint32_t filter = 1;  // 1 linear, else anisotropic
};

struct SMxMaterialDescription {
  int32_t blendKind = 0;  // 0 none, 1 alpha, 2 additive, 3-5 the further modes
  float alphaReference = 0.0f;
  uint8_t depthWrite = 0;
  uint32_t primitiveCount = 0;
  int32_t pixelShader = -1;
  int32_t vertexShader = -1;
  uint32_t textureCount = 0;
  const SMxTextureRecord* textures = nullptr;
};

class SMxElement {
 public:
  virtual bool IsActive() const = 0;
  virtual void GetPosition(float position[3]) const = 0;
  virtual void GetBounds(float minimum[3], float maximum[3]) const = 0;

 protected:
  ~SMxElement() = default;
};

class SMxSortable {
 public:
  // Larger is farther: the render list draws far elements first.
  virtual float GetSortValue() const = 0;

 protected:
  ~SMxSortable() = default;
};

class SMxRenderElement : public SMxElement, public SMxSortable {
 public:
  virtual void GetOrientation(float orientation[9]) const = 0;
  virtual const SMxRenderData& GetRenderData() const = 0;

 protected:
  ~SMxRenderElement() = default;
};

class SMxEffectSoundElementResponder {
 public:
  virtual ~SMxEffectSoundElementResponder() = default;
  virtual void PlaySound(uint32_t index, float volume, float pitch, bool loop) = 0;
  virtual void SetSoundPosition(const float position[3]) = 0;
  virtual void StopLoopingSounds() = 0;
};

class SMxSoundElement : public SMxElement {
 public:
  virtual const SMxSoundDescription& GetDescription() const = 0;
  // Null detaches.
  virtual void SetResponder(SMxEffectSoundElementResponder* responder) = 0;

 protected:
  ~SMxSoundElement() = default;
};

class SMxPointLightElement : public SMxElement {
 public:
  virtual void GetColor(float color[3]) const = 0;
  virtual float GetRange() const = 0;

 protected:
  ~SMxPointLightElement() = default;
};

class SMxRenderElementTemplate {
 public:
  virtual const SMxMaterialDescription& GetMaterialDescription() const = 0;

 protected:
  ~SMxRenderElementTemplate() = default;
};

// Called while a template loads.
class SMxEffectTemplateResponder {
 public:
  virtual ~SMxEffectTemplateResponder() = default;
  virtual int32_t Reserved(int32_t value) = 0;
  virtual int32_t PreloadSounds(const SMxSoundList& sounds) = 0;
  // The index by which effects later name this render template.
  virtual int32_t CreateRenderTemplate(SMxRenderElementTemplate* renderTemplate) = 0;
  // The whole file into the buffer (resized to fit); the byte count, 0 when
  // the file is found nowhere.
  virtual uint32_t LoadFile(const char* fileName, std::vector<uint8_t>& buffer, int32_t unused) = 0;
};

// Called while an effect is made, once per element in file order.
class SMxEffectResponder {
 public:
  virtual ~SMxEffectResponder() = default;
  virtual void AddPointLightElement(SMxPointLightElement* element) = 0;
  virtual void AddSoundElement(SMxSoundElement* element) = 0;
  // One entry per render-element kind: billboard, flat, stretched, ring, spark.
  virtual void AddBillboardElement(SMxRenderElement* element, int32_t renderTemplate) = 0;
  virtual void AddFlatElement(SMxRenderElement* element, int32_t renderTemplate) = 0;
  virtual void AddStretchedElement(SMxRenderElement* element, int32_t renderTemplate) = 0;
  virtual void AddRingElement(SMxRenderElement* element, int32_t renderTemplate) = 0;
  virtual void AddSparkElement(SMxRenderElement* element, int32_t renderTemplate) = 0;
};

class SMxEffect {
 public:
  virtual void Destroy() = 0;
  // The argument is unused (1 by convention).
  virtual bool IsAlive(int32_t unused) const = 0;
  virtual void Advance(float seconds) = 0;
  // Runs the effect again from its start, at `time` seconds into it (the
  // argument is unused). A finished effect comes alive again.
  virtual void Start(int32_t unused, float time) = 0;
  // Ends emission: with a time of 0 the effect ends at once, otherwise its
  // particles live on for at most that many seconds. Looping sounds stop.
  virtual void Stop(float time) = 0;
  virtual void SetTransform(const float position[3], const float orientation[9]) = 0;
  virtual void SetPosition(const float position[3]) = 0;
  virtual void GetPosition(float position[3]) const = 0;
  virtual void SetOrientation(const float transform[12]) = 0;
  virtual void GetOrientation(float orientation[9]) const = 0;
  virtual void GetBounds(float minimum[3], float maximum[3]) const = 0;
  virtual bool IsLit() const = 0;
  virtual void SetAmbientColor(const float color[3]) = 0;
  virtual void SetDirectionalLight(const float color[3], const float direction[3]) = 0;
  virtual uint8_t GetLightCount() const = 0;
  virtual void SetLight(uint8_t index, const float color[3], const float position[3], float range) = 0;

 protected:
  ~SMxEffect() = default;
};

class SMxEffectTemplate {
 public:
  virtual void Destroy() = 0;
  // Null when the effect cannot be made.
  virtual SMxEffect* CreateEffect(SMxEffectResponder* responder) = 0;

 protected:
  ~SMxEffectTemplate() = default;
};

class SMxManager {
 public:
  // Null when the runtime cannot start on this system layer (its shaders
  // are refused, or the version is not one it knows).
  static SMxManager* Create(SMxSystemLayer* system, uint32_t flags, float version);

  virtual void Destroy() = 0;
  // Null when the file cannot be had or is not a valid effect file.
  virtual SMxEffectTemplate* LoadTemplate(const char* fileName, SMxEffectTemplateResponder* responder) = 0;
  // The view transform (world to camera) as position and orientation, and
  // the projection.
  virtual void Update(const float position[3], const float orientation[9], const float projection[16]) = 0;
  // Distance at which effects stop emitting, distance at which they are
  // culled, and a scale of particle counts.
  virtual void Settings(float emitDistance, float cullDistance, float detail) = 0;

 protected:
  ~SMxManager() = default;
};
