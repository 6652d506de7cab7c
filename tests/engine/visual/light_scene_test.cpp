// The light scene: environments and their defaults, parameters and their
// waves, instances of the active variant with their serial numbers, the
// lights they build, light-map blocks read or skipped by variant, and
// damaged sections that fail with a reason.

#include "engine/visual/light_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/thread.h"
#include "code_shared/display/light.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/texture_set.h"
#include "engine/visual/level.h"
#include "engine/visual/light_maps.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/engine/visual/light_map_fixture.h"
#include "tools/visual_sections/visual_section_writer.h"

namespace light_scene_test {

namespace fx = light_map_fixture;
namespace LS = Kit::LightScene;

// The sine wave peaks at half of this and bottoms out at minus half, so evaluating there gives the
// pure high or low state.
constexpr float kPi = 3.14159265f;

// Builds a parameter whose mask has one bit per variant: 5 means variants 0 and 2. The amplitude
// of 2 overdrives the wave on purpose, so a full swing shows that the blend weight is held at 1
// instead of running past a state.
LS::Parameter Parameter(const std::string& name, uint32_t mask, uint8_t spot = 1) {
  LS::Parameter p;
  p.name = name;
  p.variantMask = mask;
  p.spot = spot;
  p.wave = 0;
  p.frequency = 1.0f;
  p.amplitude = 2.0f;
  // The states are high, base and low, in that order. Their ranges are 3, 2 and 1, so a blended
  // range tells the weight directly: 2.5 is half way from base to high.
  p.states[0] = {{1.0f, 0.8f, 0.6f}, 3.0f, 1.0f, 0.5f};
  p.states[1] = {{0.5f, 0.4f, 0.3f}, 2.0f, 0.6f, 0.2f};
  p.states[2] = {{0.1f, 0.1f, 0.1f}, 1.0f, 0.2f, 0.0f};
  return p;
}

// `parameter` is an index into the section's parameter list as written, counted before filtering
// by variant. Position and scale are fixed so that tests can predict the light: a base range of 2
// becomes 4 * 2 = 8.
LS::Instance Instance(uint16_t parameter, const std::string& name, float x = 0.0f) {
  LS::Instance i;
  i.parameter = parameter;
  i.name = name;
  i.position = {x, 2.0f, 3.0f};
  i.rangeScale = 4.0f;
  return i;
}

// The bytes are declared before the scene and so are destroyed after it. `remaining` counts what
// the scene left unread; a section consumed exactly leaves 1, the extra byte that Load appends.
struct Loaded {
  std::vector<uint8_t> bytes;
  std::unique_ptr<Visual::CLightScene> scene;
  uint64_t remaining = 0;
};

// Writes the section in the chosen byte order and parses it back for one active variant. The
// stream is local, so the scene is used by the tests after its stream is gone.
Loaded Load(const LS::Section& section, int32_t variant, bool bigEndian = false) {
  Loaded out;
  out.bytes = LS::LightSceneBytes(section, bigEndian);
  out.bytes.push_back(0xAB);  // what the level reads next
  // Created only once the extra byte is in place, since that push can reallocate the buffer whose
  // pointer is handed over here.
  CBaseMemoryStreamIn stream(out.bytes.data(), static_cast<uint32_t>(out.bytes.size()), false, bigEndian);
  out.scene = std::make_unique<Visual::CLightScene>(stream, variant);
  out.remaining = stream.Remaining();
  return out;
}

TEST(LightScene, WithoutEnvironmentsEveryVariantKeepsItsDefaults) {
  const Loaded loaded = Load({}, 0);
  ASSERT_TRUE(loaded.scene->GetError().empty()) << loaded.scene->GetError();
  EXPECT_EQ(loaded.remaining, 1u);
  for (uint32_t v = 0; v < 8; ++v) {
    const Visual::CLightEnvironment& e = loaded.scene->GetEnvironment(v);
    EXPECT_EQ(e.flags, 1u);
    EXPECT_EQ(e.colors[0].z, 0.7f);
    EXPECT_EQ(e.colors[1].y, 0.3f);
    EXPECT_EQ(e.colors[6].x, 1.0f);
    // The default direction is stored normalised: x adds 1 and y adds 0.25 to the squared length
    // of 1.5, giving about 0.816 and -0.408.
    EXPECT_NEAR(e.vectors[0].x, 1.0f / std::sqrt(1.5f), 1e-7f);
    EXPECT_NEAR(e.vectors[0].y, -0.5f / std::sqrt(1.5f), 1e-7f);
    EXPECT_EQ(e.vectors[1].y, 2000.0f);
    EXPECT_EQ(e.vectors[2].x, -200.0f);
    EXPECT_EQ(e.vectors[3].y, -100.0f);
    EXPECT_EQ(loaded.scene->GetLightMaps(v).GetEntryCount(), 0u);
    EXPECT_EQ(loaded.scene->GetLightMaps(v).GetWorkerCount(), 0u);
  }
  // With no entries there is nothing to wait for, so a caller polling for completion is released
  // at once although no worker ever ran.
  EXPECT_TRUE(loaded.scene->GetLightMaps().AllDecoded());
}

// Serial numbers count the instance records as they are read, starting at 1 and including those
// the active variant drops. An instance therefore has the same number whichever variant is loaded.
TEST(LightScene, EnvironmentsInstancesAndSerialNumbersFollowTheActiveVariant) {
  LS::Section section;
  LS::Environment e2;
  e2.variant = 2;
  e2.flags = 3;
  e2.colors[2] = {0.9f, 0.8f, 0.7f};
  e2.textures[0] = "textures\\sky.dds";
  LS::Environment again = e2;
  again.flags = 2;
  section.environments = {e2, again};
  // Masks 5, 2 and 4 select variants 0 and 2, variant 1, and variant 2. Variant 2 thus matches
  // both "lamp" records but not "torch", which still stays in the parameter map because the mask
  // filters instances only.
  section.parameters = {Parameter("lamp", 5), Parameter("torch", 2), Parameter("lamp", 4)};
  section.instances = {Instance(0, "a"), Instance(1, "b"), Instance(0, "a", 7.0f), Instance(2, "c")};

  for (bool bigEndian : {false, true}) {
    const Loaded two = Load(section, 2, bigEndian);
    ASSERT_TRUE(two.scene->GetError().empty()) << two.scene->GetError();
    EXPECT_EQ(two.remaining, 1u);
    // A variant listed twice takes the later record.
    EXPECT_EQ(two.scene->GetEnvironment().flags, 2u);
    EXPECT_EQ(two.scene->GetEnvironment().colors[2].y, 0.8f);
    EXPECT_EQ(two.scene->GetEnvironment().textures[0], "textures\\sky.dds");
    // Variant 0 has no record here, so it keeps its defaults even though another variant was
    // overridden.
    EXPECT_EQ(two.scene->GetEnvironment(0).flags, 1u);
    // The later "lamp" takes the name; instances keep the one they named.
    ASSERT_EQ(two.scene->GetParameters().size(), 2u);
    EXPECT_EQ(two.scene->GetParameters().at("lamp")->GetVariantMask(), 4u);
    const auto& instances = two.scene->GetInstances();
    ASSERT_EQ(instances.size(), 2u);
    // The records are numbered a=1, b=2, a=3, c=4. Record 2 is dropped for its mask and record 3
    // replaces record 1 under the same name, leaving 3 and 4 while the counter stands at 4.
    EXPECT_EQ(instances.at("a")->GetSerial(), 3u);
    EXPECT_EQ(instances.at("a")->GetTransform().position.x, 7.0f);
    // Mask 5 belongs to the first "lamp", which the name map no longer holds. A replaced parameter
    // must therefore stay alive for as long as an instance refers to it.
    EXPECT_EQ(instances.at("a")->GetParameter().GetVariantMask(), 5u);
    EXPECT_EQ(instances.at("c")->GetSerial(), 4u);
    EXPECT_EQ(two.scene->GetInstanceCounter(), 4u);
  }
  // Variant 1: only "torch" (mask 2) lights exist; the others were read and dropped.
  const Loaded one = Load(section, 1);
  ASSERT_TRUE(one.scene->GetError().empty());
  ASSERT_EQ(one.scene->GetInstances().size(), 1u);
  EXPECT_EQ(one.scene->GetInstances().at("b")->GetSerial(), 2u);
}

TEST(LightScene, WavesBlendTowardTheHighAndLowStates) {
  LS::Section section;
  section.parameters = {Parameter("spot", 1), Parameter("point", 1, 0)};
  section.parameters[1].wave = 9;  // any other kind holds w at 1
  // With w at 1 the weight is 0.5, so range becomes 2 + 0.5 * (3 - 2) = 2.5 and blue becomes 0.3 +
  // 0.5 * (0.6 - 0.3) = 0.45.
  section.parameters[1].amplitude = 0.5f;
  const Loaded loaded = Load(section, 0);
  const auto& parameters = loaded.scene->GetParameters();
  CMatColor c;
  float range = 0, a = 0, b = 0;
  // Here w is 1 and the amplitude doubles it. Without the limit on the weight, range would come
  // out as 4 instead of the high state's 3.
  parameters.at("spot")->Evaluate(kPi / 2, c, range, a, b);
  EXPECT_FLOAT_EQ(range, 3.0f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  parameters.at("spot")->Evaluate(-kPi / 2, c, range, a, b);
  EXPECT_FLOAT_EQ(range, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.1f);
  EXPECT_FLOAT_EQ(a, 0.2f);
  parameters.at("point")->Evaluate(0.0f, c, range, a, b);
  EXPECT_FLOAT_EQ(range, 2.5f);
  EXPECT_FLOAT_EQ(c.b, 0.45f);
  // A parameter that is not a spot reports a full circle and no extension, whatever angles its
  // states hold.
  EXPECT_FLOAT_EQ(a, 6.2831855f);
  EXPECT_EQ(b, 0.0f);

  // The other kinds at one time, against their formulas.
  const float t = 0.7f;
  const float x = 1.0f * t;
  // Indexed by wave kind. At t = 0.7 only kind 3 is negative, about -0.23, so it alone exercises
  // the blend toward the low state.
  const float w[] = {std::sin(x),
                     std::sin(2 * x) * std::fabs(std::sin(0.1f * x)),
                     std::sin(2 * x) * std::sin(x),
                     std::cos(3.1f * x) * std::cos(x) * std::sin(3.7f * x),
                     std::cos(2.1f * x) * std::cos(x) * std::fabs(std::sin(3.7f * x)) *
                         std::fabs(1 - std::sin(0.27f * x)) * std::cos(0.1f * x),
                     std::sin(x) * std::fabs(std::cos(x))};
  for (uint8_t kind = 0; kind < 6; ++kind) {
    LS::Section one;
    one.parameters = {Parameter("p", 1)};
    one.parameters[0].wave = kind;
    // Each formula stays within -1 to 1, so an amplitude of 1 never reaches the weight limit and
    // the comparison sees the wave itself.
    one.parameters[0].amplitude = 1.0f;
    const Loaded l = Load(one, 0);
    l.scene->GetParameters().at("p")->Evaluate(t, c, range, a, b);
    // A negative w blends toward the low state by its magnitude. Since the ranges are evenly
    // spaced, both branches come to 2 + w; kind 3 gives about 1.77.
    const float expected = w[kind] > 0 ? 2.0f + w[kind] * 1.0f : 2.0f + -w[kind] * -1.0f;
    EXPECT_NEAR(range, expected, 1e-6f) << int(kind);
  }
}

TEST(LightScene, InstancesBuildSpotLightsWithTheirSerialNumber) {
  LS::Section section;
  section.parameters = {Parameter("p", 1)};
  section.parameters[0].amplitude = 0.0f;  // the base state
  LS::Instance dim = Instance(0, "dim");
  // A negative second range dims the colour by that share, 1 - 0.25 = 0.75, and leaves the light's
  // SecondValue at 0.
  dim.secondRange = -0.25f;
  // The phase shifts the wave's time, but with an amplitude of 0 it must not move the light off
  // the base state.
  dim.phase = 1.0f;
  dim.axes = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // turns (0, -1, 0) to (0, 0, -1)
  section.instances = {Instance(0, "plain"), dim};
  const Loaded loaded = Load(section, 0);
  CDspSpotLight light;
  loaded.scene->GetInstances().at("dim")->BuildLightAt(light, 0.0f);
  EXPECT_FLOAT_EQ(light.Color.r, 0.5f * 0.75f);
  EXPECT_EQ(light.SecondValue, 0.0f);
  EXPECT_FLOAT_EQ(light.Range, 4.0f * 2.0f);
  EXPECT_EQ(light.Word, 2u);
  EXPECT_NEAR(light.Direction.z, -1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(light.ConeAngle, 0.6f);
  EXPECT_FLOAT_EQ(light.ConeExtension, 0.2f);
  EXPECT_EQ(light.FalloffExponent, 1.0f);
  // The same light object is filled again, so values left from "dim" would show up here. The last
  // argument arrives as SecondValue, and the colour returns to its undimmed 0.5.
  loaded.scene->GetInstances().at("plain")->BuildLight(light, 0.0f, 0.5f);
  EXPECT_EQ(light.SecondValue, 0.5f);
  EXPECT_FLOAT_EQ(light.Color.r, 0.5f);
  EXPECT_EQ(light.Position.y, 2.0f);
  EXPECT_NEAR(light.Direction.y, -1.0f, 1e-6f);
}

// Blocks follow the order of the environments. Those of other variants are stepped over without
// being parsed, so their bytes may be anything, but their lengths must still be honoured for the
// section to end in the right place.
TEST(LightScene, OnlyTheActiveVariantsLightMapBlockIsReadWhateverTheOthersHold) {
  const std::vector<uint8_t> image = fx::Encode(fx::Pixels(4, 4, 1, 2, 3, 4), 4, 4);
  LS::LightMapBlock block;
  LS::LightMap map;
  map.id = 17;
  map.image = image;
  block.maps.push_back(map);
  LS::Section section;
  section.environments.resize(3);
  for (uint8_t v = 0; v < 3; ++v) section.environments[v].variant = v;
  section.blocks = {{0xDE, 0xAD}, LS::LightMapBlockBytes(block), {1, 2, 3, 4, 5, 6, 7}};
  const Loaded loaded = Load(section, 1);
  ASSERT_TRUE(loaded.scene->GetError().empty()) << loaded.scene->GetError();
  EXPECT_EQ(loaded.remaining, 1u);
  EXPECT_EQ(loaded.scene->GetLightMaps().GetEntryCount(), 1u);
  // Only a lower bound is checked for the number of workers; the inactive variant checked next
  // must have started none.
  EXPECT_GE(loaded.scene->GetLightMaps().GetWorkerCount(), 1u);
  EXPECT_EQ(loaded.scene->GetLightMaps(0).GetWorkerCount(), 0u);

  // A variant without a block of its own (index 5 of 3, or beyond the eight).
  for (int32_t variant : {5, 33}) {
    LS::Section plain = section;
    // Only block 1 still holds a map. 33 would land on that block if it were reduced modulo 8 or
    // 32, so the zero entries below show that no such wrapping takes place.
    plain.blocks[0] = plain.blocks[2] = LS::LightMapBlockBytes({});
    const Loaded other = Load(plain, variant);
    ASSERT_TRUE(other.scene->GetError().empty()) << variant;
    EXPECT_EQ(other.remaining, 1u);
    EXPECT_EQ(other.scene->GetLightMaps().GetEntryCount(), 0u);
    EXPECT_TRUE(other.scene->GetLightMaps().AllDecoded());
    EXPECT_EQ(other.scene->GetEnvironment().flags, 1u);
  }
}

TEST(LightScene, DamagedSectionsFailWithAReason) {
  LS::Section good;
  good.environments.resize(1);
  good.parameters = {Parameter("p", 1)};
  good.instances = {Instance(0, "i")};
  const std::vector<uint8_t> whole = LS::LightSceneBytes(good);

  std::vector<std::vector<uint8_t>> cases;
  // The section opens with a one-byte environment count, and each environment opens with its
  // variant, so these two cases fail on their first and second byte.
  cases.push_back({9});     // more than eight environments
  cases.push_back({1, 8});  // an environment for variant 8
  std::vector<uint8_t> badIndex = LS::LightSceneBytes([&] {
    LS::Section s = good;
    // The only parameter has index 0, so 1 is the first index past the end.
    s.instances[0].parameter = 1;
    return s;
  }());
  cases.push_back(badIndex);
  std::vector<uint8_t> badBlock = LS::LightSceneBytes([&] {
    LS::Section s = good;
    s.blocks = {{4, 1, 0, 0, 0}};  // one light map, nothing after it
    return s;
  }());
  cases.push_back(badBlock);
  // The cuts range from just after the environment count to one byte short of the end. Each value
  // is a size_t because a braced list needs a single type.
  for (size_t cut : {size_t{1}, size_t{40}, whole.size() / 2, whole.size() - 1}) {
    cases.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  // No environments, then a 32-bit count of 0xFFFFFFFF with no data behind it. The reader has to
  // stop with an error when the bytes run out.
  std::vector<uint8_t> hugeCount = {0, 0xFF, 0xFF, 0xFF, 0xFF};
  cases.push_back(hugeCount);
  for (size_t i = 0; i < cases.size(); ++i) {
    // Load is bypassed because its extra byte would fill in for the one missing from the longest
    // cut. The constructor reports failure through GetError.
    CBaseMemoryStreamIn stream(cases[i].data(), static_cast<uint32_t>(cases[i].size()), false, false);
    Visual::CLightScene scene(stream, 0);
    EXPECT_FALSE(scene.GetError().empty()) << i;
  }
}

class LightSceneLevel : public dsp_test::RecorderScreenView {};

TEST_F(LightSceneLevel, TheLevelOffersItsLightsFirstAndPublishesTheLightMapsNearItsPoint) {
  LS::Section lights;
  lights.environments.resize(1);
  lights.parameters = {Parameter("p", 1)};
  lights.instances = {Instance(0, "near"), Instance(0, "far", 5000.0f)};
  LS::LightMapBlock block;
  for (uint32_t id : {1u, 2u}) {
    LS::LightMap map;
    map.id = id;
    // Map 1 covers x from 100 to 110 and map 2 from 200 to 210. The point at x = 105 is inside the
    // first and 95 units short of the second.
    map.box = {id * 100.0f, 0, 0, id * 100.0f + 10, 10, 10};
    map.image = fx::Encode(fx::Pixels(8, 8, 40, 80, 20, 255), 8, 8);
    block.maps.push_back(map);
  }
  lights.blocks = {LS::LightMapBlockBytes(block)};
  Kit::VisualSections::VisualPart part;
  part.heightfield = {2, 2, {0, 0}, {1, 1}, {0, 0, 0, 0}};
  part.lightSceneSection = LS::LightSceneBytes(lights);
  Kit::LevelStream::CByteWriter out;
  Kit::VisualSections::WriteVisualPart(out, part);
  const std::vector<uint8_t> bytes = out.TakeBytes();

  // The set outlives the level, whose light maps take their textures back out of it.
  CScnTextureSet textures;
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CBaseProgress progress;
  Visual::CLevel level;
  const CMatVector3 point(105, 5, 5);
  ASSERT_TRUE(level.Load(stream, point, 1.0f, 0, progress)) << level.GetError();
  EXPECT_EQ(stream.Remaining(), 0u);
  ASSERT_NE(level.GetLightScene(), nullptr);
  Visual::CLightMaps& maps = level.GetLightScene()->GetLightMaps();
  // Which maps are needed is already settled by Load, before the first Update.
  EXPECT_TRUE(maps.GetEntries().at(1).needed);
  EXPECT_FALSE(maps.GetEntries().at(2).needed);
  // Decoding runs on workers, so the level is updated until they finish. The limit is about 2000 *
  // 5 ms = 10 s, after which the assertion fails instead of the test hanging.
  for (int i = 0; i < 2000 && !maps.AllDecoded(); ++i) {
    level.Update(0.0f, 0.0f, {}, 1, point, 1.0f, &textures, false);
    SleepMilliseconds(5);
  }
  ASSERT_TRUE(maps.AllDecoded());
  EXPECT_EQ(textures.GetLightMap(1), maps.GetEntries().at(1).texture.get());
  // The map that is not needed is not published: looking up its id gives the set's texture 1
  // instead.
  EXPECT_EQ(textures.GetLightMap(2), textures.GetTexture(1));

  CMatTransform camera;
  camera.SetLookAt(CMatVector3(0, 2, -20), CMatVector3(0, 2, 0), CMatVector3(0, 1, 0));
  m_view->SetClipRange(0.1f, 100.0f);
  m_view->SetPerspective(camera, 1.2f);
  m_view->UpdateFrustum();
  CScnList list(8);
  // The light time animates the wave: at pi/2 the high state.
  list.Begin(*m_view, kPi / 2, 0.0f);
  level.CollectVisible(list, true, nullptr);
  // The near lamp is 23 units in front of the camera, while the far one at x = 5000 is well
  // outside the 100-unit clip range and is culled.
  ASSERT_EQ(list.GetLights().size(), 1u);
  EXPECT_EQ(list.GetLights()[0].Word, 1u);
  EXPECT_FLOAT_EQ(list.GetLights()[0].Range, 4.0f * 3.0f);
}

}  // namespace light_scene_test
