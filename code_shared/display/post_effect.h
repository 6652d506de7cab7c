#pragma once
// Full-screen passes drawn after a view's scene, arranged in timed sequences
// (".pfx"). Each kind reads and writes its own payload; the sequence gives
// every effect a weight (its fade) as its time line advances.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamOut;
class CDspTexture;
class CDspScreenQuad;

// One timed item of an effect, for listings.
struct CDspPostEffectTimedItem {
  float start = 0.0f;
  float length = 0.0f;
  std::string label;
};

// What a timed-event effect hands to its listener.
struct CDspPostEffectEventData {
  uint32_t values[4] = {0, 0, 0, 0};
  uint32_t extra[2] = {0, 0};
  std::string strings[2];
};

class CDspPostEffectEventListener {
 public:
  virtual ~CDspPostEffectEventListener() = default;
  virtual void OnPostEffectEvent(uint32_t kind, const CDspPostEffectEventData& data) = 0;
};

// Four-character type codes, stored as 32-bit little-endian numbers.
namespace DspPostEffectType {
inline constexpr uint32_t Blur = 0x626C7572;         // 'blur'
inline constexpr uint32_t ColorMatrix = 0x636F6D78;  // 'comx'
inline constexpr uint32_t Events = 0x65766E74;       // 'evnt'
inline constexpr uint32_t GammaRamp = 0x67617261;    // 'gara'
inline constexpr uint32_t Glow = 0x676C6F77;         // 'glow'
inline constexpr uint32_t Overlay = 0x6F766C79;      // 'ovly'
inline constexpr uint32_t SlideShow = 0x736C7368;    // 'slsh'
}  // namespace DspPostEffectType

class CDspPostEffect {
 public:
  // The effect draws the full-screen quad.
  static constexpr uint32_t kDrawsQuad = 2;

  explicit CDspPostEffect(uint32_t flags);
  virtual ~CDspPostEffect();
  CDspPostEffect(const CDspPostEffect&) = delete;
  CDspPostEffect& operator=(const CDspPostEffect&) = delete;

  // Draws onto the current render target, reading the frame from `source`.
  virtual void Render(CDspTexture* source, const float* inverseSize) = 0;
  // Passes into the effect's own targets before the final target is bound.
  virtual void PrepareSource(CDspTexture* /*source*/, const float* /*inverseSize*/) {}
  virtual uint32_t GetTypeCode() const = 0;
  // The kind's payload in its newest version.
  virtual void Write(CBaseStreamOut& stream) const = 0;
  virtual void ListTimedItems(std::vector<CDspPostEffectTimedItem>& /*items*/) const {}

  void Advance(float step, float weight, CDspPostEffectEventListener* listener);
  // Binds the quad's stream and declaration first when `bind` is set.
  void DrawQuad(bool bind);

  float GetTime() const { return m_time; }
  void SetTime(float time) { m_time = time; }
  float GetWeight() const { return m_weight; }
  void SetWeight(float weight) { m_weight = weight; }
  float GetLastStep() const { return m_lastStep; }
  uint32_t GetFlags() const { return m_flags; }

 protected:
  virtual void OnAdvance(float /*step*/, CDspPostEffectEventListener* /*listener*/) {}

 private:
  std::unique_ptr<CDspScreenQuad> m_quad;
  float m_lastStep = 0.0f;
  float m_time = 0.0f;
  uint32_t m_flags = 0;
  float m_weight = 1.0f;
};

// The colour constant and adjust constant a kind sends with blend mode `mode`
// (1 add, 2 one/inverse source colour, 3 reverse subtract, 4 multiply,
// 5 alpha, 6 double multiply) for the colour rgba.
void DspPostEffectBlendColors(int32_t mode, const float rgba[4], float color[4], float adjust[4]);
