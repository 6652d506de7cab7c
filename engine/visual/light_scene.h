#pragma once
// The placed lights of a level and its lighting variants, read from the
// level's "Light Scene" section. A level stores up to eight variants, each
// with an environment record (ambient, sun, fog, environment textures) and a
// set of light maps; one variant is active while the level is loaded, and
// only its lights and light maps are kept. Main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/color.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"
#include "engine/visual/level.h"

class CBaseStreamIn;
class CDspSpotLight;
class CScnList;

namespace Visual {

class CLightMaps;

struct CLightEnvironment {
  static constexpr uint32_t kSunOn = 1;
  static constexpr uint32_t kFogOn = 2;

  // The defaults of a variant the level does not describe.
  CLightEnvironment();
  void Read(CBaseStreamIn& stream);

  uint32_t flags = kSunOn;
  // 0, 1: ambient slots; 2: sun; 3: fog; 4-6 carried.
  std::array<CMatVector3, 7> colors;
  // 0: sun direction; 1: fog near, far (and a carried value); 2: two further
  // fog values (and a carried value); 3-6 carried.
  std::array<CMatVector3, 7> vectors;
  // 0: environment cube (scene slot 4); 2, 3: scene slots 10 and 11; 1, 4 carried.
  std::array<std::string, 5> textures;
};

class CLightScene;

class CLightParameter {
 public:
  static constexpr int kHigh = 0;
  static constexpr int kBase = 1;
  static constexpr int kLow = 2;

  struct State {
    CMatColor color{1.0f, 0.0f, 1.0f};
    float range = 0.0f;
    float coneA = 0.0f;
    float coneB = 0.0f;
  };

  CLightParameter(CLightScene* scene, CBaseStreamIn& stream);
  virtual ~CLightParameter() = default;

  // The animated values at time t (seconds).
  void Evaluate(float t, CMatColor& color, float& range, float& coneA, float& coneB) const;

  const std::string& GetName() const { return m_name; }
  uint32_t GetVariantMask() const { return m_variantMask; }
  uint8_t GetWaveKind() const { return m_waveKind; }
  bool IsSpot() const { return m_spot != 0; }
  const State& GetState(int index) const { return m_states[index]; }
  CLightScene* GetScene() const { return m_scene; }

 private:
  std::string m_name;
  uint8_t m_waveKind = 0;
  uint8_t m_spot = 0;
  uint32_t m_variantMask = 0;
  std::array<State, 3> m_states;
  float m_frequency = 0.0f;
  float m_amplitude = 0.0f;
  CLightScene* m_scene;
};

class CLightInstance : public CBaseSmallObject<> {
 public:
  CLightInstance(CBaseStreamIn& stream, const CLightParameter& parameter, uint32_t serial);
  ~CLightInstance() override = default;

  // The light at the instance's phase plus timeOffset. A negative second
  // range value dims the colour by (1 + r2) and becomes 0.
  void BuildLight(CDspSpotLight& out, float timeOffset, float r2) const;
  // BuildLight with the instance's own second range value.
  void BuildLightAt(CDspSpotLight& out, float timeOffset) const;

  const CLightParameter& GetParameter() const { return *m_parameter; }
  const std::string& GetName() const { return m_name; }
  const CMatTransform& GetTransform() const { return m_transform; }
  uint16_t GetValue() const { return m_value; }
  float GetPhase() const { return m_phase; }
  float GetRangeScale() const { return m_rangeScale; }
  float GetSecondRange() const { return m_secondRange; }
  uint32_t GetSerial() const { return m_serial; }

 private:
  const CLightParameter* m_parameter;
  uint16_t m_value = 0;
  float m_phase = 0.0f;
  std::string m_name;
  CMatTransform m_transform;
  float m_rangeScale = 0.0f;
  float m_secondRange = 0.0f;
  uint32_t m_serial;
};

class CLightScene : public CLevelSection {
 public:
  static constexpr uint32_t kVariantCount = 8;

  // Reads the section for the given lighting variant. A variant outside
  // 0..7 has no record or light maps of its own: it gets the defaults. A
  // section that does not read whole keeps what read before the damage,
  // and GetError tells.
  CLightScene(CBaseStreamIn& stream, int32_t lightingVariant);
  // Stops the active light maps' workers before anything else goes.
  ~CLightScene() override;
  CLightScene(const CLightScene&) = delete;
  CLightScene& operator=(const CLightScene&) = delete;

  // Adds the active variant's lights at the list's light time.
  void CollectVisible(CScnList& list) const;

  int32_t GetLightingVariant() const { return m_variant; }
  const CLightEnvironment& GetEnvironment() const;
  CLightMaps& GetLightMaps() const;
  const CLightEnvironment& GetEnvironment(uint32_t variant) const { return m_environments[variant]; }
  const CLightMaps& GetLightMaps(uint32_t variant) const { return *m_lightMaps[variant]; }
  const std::map<std::string, CLightParameter*>& GetParameters() const { return m_parameters; }
  const std::map<std::string, std::unique_ptr<CLightInstance>>& GetInstances() const { return m_instances; }
  uint32_t GetInstanceCounter() const { return m_counter; }
  const std::string& GetError() const { return m_error; }

 protected:
  virtual std::unique_ptr<CLightParameter> CreateParameter(CBaseStreamIn& stream);
  virtual std::unique_ptr<CLightInstance> CreateInstance(CBaseStreamIn& stream, const CLightParameter& parameter);

 private:
  void Read(CBaseStreamIn& stream, uint32_t variantBit);
  bool Fail(const std::string& message);

  // Every parameter read, in reading order: one whose name a later one took
  // in the map may still be an instance's.
  std::vector<std::unique_ptr<CLightParameter>> m_ownedParameters;
  std::map<std::string, CLightParameter*> m_parameters;
  std::map<std::string, std::unique_ptr<CLightInstance>> m_instances;
  int32_t m_variant;
  std::array<CLightEnvironment, kVariantCount> m_environments;
  std::array<std::unique_ptr<CLightMaps>, kVariantCount> m_lightMaps;
  // What a variant outside 0..7 sees.
  CLightEnvironment m_noEnvironment;
  std::unique_ptr<CLightMaps> m_noLightMaps;
  uint32_t m_counter = 0;
  std::string m_error;
};

}  // namespace Visual
