// The effects runtime over a system layer in memory: effect files read or
// refused whole, the runtime's resources, and what effects do over time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "code_shared/base/random_source.h"
#include "platform/smx/effect_file.h"
#include "platform/smx/runtime.h"
#include "platform/smx/smx.h"
#include "tests/platform/smx/recording_layer.h"
#include "tools/effect/effect_writer.h"

namespace smx_test {

// One effect with each element kind, in an order the tests index by: 0 a textured render element,
// 1 a looping sound with two names, 2 a light, 3 an untextured spark. The windows differ so that a
// test can step time past the end of one while another is still open.
Smx::EffectDescription Sample() {
  Smx::EffectDescription effect;
  effect.duration = 1.0f;
  Smx::ElementDescription render;
  render.kind = Smx::ElementKind::Render;
  render.end = 0.5f;
  render.render.renderKind = 1;
  render.render.burst = 2;
  render.render.particleLimit = 4;
  render.render.texture = "fx\\smoke.dds";
  effect.elements.push_back(render);
  Smx::ElementDescription sound;
  sound.kind = Smx::ElementKind::Sound;
  sound.start = 0.25f;
  sound.end = 0.75f;
  sound.sound.names = {"a.wav", "b.wav"};
  sound.sound.values = {2.0f, 3.0f};
  sound.sound.loop = 1;
  effect.elements.push_back(sound);
  Smx::ElementDescription light;
  light.kind = Smx::ElementKind::PointLight;
  light.end = 1.0f;
  light.offset[1] = 2.0f;
  light.light.rangeStart = 4.0f;
  light.light.rangeEnd = 2.0f;
  effect.elements.push_back(light);
  // Copies the first render element, including its window and limits, so kind and texture are the
  // only differences between the two.
  Smx::ElementDescription spark = render;
  spark.render.renderKind = 4;
  spark.render.texture.clear();
  effect.elements.push_back(spark);
  return effect;
}

// Copies bytes because the offsets used in these files, such as 14, are not aligned for a 32-bit
// store.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

TEST(EffectFile, ReadsWhatTheKitWrites) {
  const std::vector<uint8_t> bytes = Kit::Effect::WriteEffect(Sample());
  Smx::EffectDescription read;
  std::string error;
  ASSERT_TRUE(Smx::ReadEffect(bytes.data(), bytes.size(), read, error)) << error;
  ASSERT_EQ(read.elements.size(), 4u);
  EXPECT_EQ(read.elements[0].render.texture, "fx\\smoke.dds");
  EXPECT_EQ(read.elements[1].sound.names[1], "b.wav");
  EXPECT_FLOAT_EQ(read.elements[2].light.rangeStart, 4.0f);
  // Writing the description back must give identical bytes, which covers the fields not compared
  // one by one above.
  EXPECT_EQ(Kit::Effect::WriteEffect(read), bytes);
  // A file of the first version has no repeat setting and runs once.
  Smx::EffectDescription repeating = Sample();
  repeating.repeat = 1;
  // The description asks for repeating but is written as version 1, where the setting has no
  // place. The same object is read into again, and four elements, not eight, show that the old
  // ones were replaced.
  const std::vector<uint8_t> first = Kit::Effect::WriteEffect(repeating, 1);
  ASSERT_TRUE(Smx::ReadEffect(first.data(), first.size(), read, error)) << error;
  EXPECT_EQ(read.repeat, 0);
  EXPECT_EQ(read.elements.size(), 4u);
}

TEST(EffectSource, TheKitReadsTextSourcesAndRefusesWhatTheRuntimeWould) {
  const char* source =
      "duration 0.5  # seconds\n"
      "lit 1\n"
      "element render\n"
      "  window 0 0.25\n"
      "  kind spark\n"
      "  blend additive\n"
      "  limit 12\n"
      "  color 1 1 1 1  1 0 0 0\n"
      "element sound\n"
      "  sound shot.wav 3\n"
      "  distance 1.5 20\n"
      "element light\n"
      "  range 4 1\n";
  Smx::EffectDescription effect;
  std::string error;
  ASSERT_TRUE(Kit::Effect::ParseEffectSource(source, effect, error)) << error;
  EXPECT_EQ(effect.lit, 1);
  ASSERT_EQ(effect.elements.size(), 3u);
  // Words of the text become the numbers of the file format: spark is render kind 4 and additive
  // is blend kind 2.
  EXPECT_EQ(effect.elements[0].render.renderKind, 4);
  EXPECT_EQ(effect.elements[0].render.blendKind, 2);
  EXPECT_EQ(effect.elements[0].render.particleLimit, 12);
  EXPECT_FLOAT_EQ(effect.elements[0].render.colorEnd[0], 1.0f);
  EXPECT_EQ(effect.elements[1].sound.names, std::vector<std::string>{"shot.wav"});
  EXPECT_FLOAT_EQ(effect.elements[2].light.rangeEnd, 1.0f);
  // In order: a missing value, an element setting before any element, an unknown element kind, a
  // render setting inside a light, a limit of zero, and one value too many.
  const char* bad[] = {
      "lit\n",         "window 0 1\n", "element smoke\n", "element light\n limit 3\n", "element render\n limit 0\n",
      "duration 1 2\n"};
  for (const char* text : bad) EXPECT_FALSE(Kit::Effect::ParseEffectSource(text, effect, error)) << text;
}

// Damages a good file in one place per case, either by patching bytes or by writing a description
// the reader must not accept. The patched offsets follow the file layout: duration at 8, the
// repeat setting at 13, the element count at 14 and the first element's kind at 18.
TEST(EffectFile, RefusesDamagedFilesAndKeepsTheDescription) {
  const std::vector<uint8_t> good = Kit::Effect::WriteEffect(Sample());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t nanBits = 0;
  std::memcpy(&nanBits, &nan, 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"magic", good});
  cases.back().bytes[0] ^= 1;
  cases.push_back({"version", Kit::Effect::WriteEffect(Sample(), 3)});
  cases.push_back({"repeat setting", good});
  cases.back().bytes[13] = 2;
  cases.push_back({"count", good});
  PutU32(cases.back().bytes, 14, 65);
  cases.push_back({"fewer elements than counted", good});
  // The file holds four elements, so a count of 5 sends the reader past the end of the data.
  PutU32(cases.back().bytes, 14, 5);
  cases.push_back({"duration", good});
  // NaN fails every ordered comparison, so a plain range check written the wrong way round would
  // let it through.
  PutU32(cases.back().bytes, 8, nanBits);
  cases.push_back({"trailing byte", good});
  cases.back().bytes.push_back(0);
  cases.push_back({"element kind", good});
  cases.back().bytes[18] = 3;
  Smx::EffectDescription limits = Sample();
  // One above the maximum, and 0 below, test both ends of the permitted range.
  limits.elements[0].render.particleLimit = static_cast<uint16_t>(Smx::kMaxParticles + 1);
  cases.push_back({"particle limit", Kit::Effect::WriteEffect(limits)});
  limits.elements[0].render.particleLimit = 0;
  cases.push_back({"no particles", Kit::Effect::WriteEffect(limits)});
  Smx::EffectDescription names = Sample();
  names.elements[0].render.texture = std::string(256, 'x');
  cases.push_back({"long name", Kit::Effect::WriteEffect(names)});
  Smx::EffectDescription life = Sample();
  life.elements[0].render.lifeMin = 0.0f;
  cases.push_back({"life", Kit::Effect::WriteEffect(life)});
  Smx::EffectDescription window = Sample();
  // The sound's window starts at 0.25, so this end lies before its start.
  window.elements[1].end = 0.1f;
  cases.push_back({"window", Kit::Effect::WriteEffect(window)});
  Smx::EffectDescription distances = Sample();
  distances.elements[1].sound.maxDistance = 0.5f;
  cases.push_back({"distances", Kit::Effect::WriteEffect(distances)});
  for (const Case& c : cases) {
    Smx::EffectDescription kept;
    // A marker value: a refused file must leave the caller's description as it was, so the 7 has
    // to survive the failed read.
    kept.duration = 7.0f;
    std::string error;
    EXPECT_FALSE(Smx::ReadEffect(c.bytes.data(), c.bytes.size(), kept, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_FLOAT_EQ(kept.duration, 7.0f) << c.name;
  }
  // Every cut of a good file is refused.
  for (size_t size = 0; size < good.size(); ++size) {
    Smx::EffectDescription kept;
    std::string error;
    // Runs from an empty file up to one that lacks just its last byte.
    EXPECT_FALSE(Smx::ReadEffect(good.data(), size, kept, error)) << size;
  }
}

// Gives each test a running manager over the recording layer. Tests destroy their own effects and
// templates; the manager goes last, and the layer must then hold nothing.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    m_manager = SMxManager::Create(&m_layer, 0x37, 1.0f);
    ASSERT_NE(m_manager, nullptr);
  }
  // Runs even when SetUp failed, hence the null check. The count of held resources comes after
  // Destroy and makes every test of this fixture a leak check as well. Resetting the random source
  // keeps one test's generator from reaching the next.
  void TearDown() override {
    if (m_manager != nullptr) m_manager->Destroy();
    EXPECT_EQ(m_layer.Held(), 0u);
    BaseSetRandomSource(nullptr);
  }
  SMxEffectTemplate* Load(const Smx::EffectDescription& description, FileResponder*& responder) {
    // Responders are kept on the heap for the whole test, so the pointer given to the runtime
    // stays valid when the vector grows.
    m_responders.push_back(std::make_unique<FileResponder>(Kit::Effect::WriteEffect(description)));
    responder = m_responders.back().get();
    return m_manager->LoadTemplate("x.eft", responder);
  }

  RecordingLayer m_layer;
  SMxManager* m_manager = nullptr;
  std::vector<std::unique_ptr<FileResponder>> m_responders;
};

// Create can fail after it has already made some resources. With shaders refused it must return
// null and give back whatever it took, so the held count is checked straight after. An unknown
// version and a null layer are refused as well.
TEST(RuntimeStart, RefusedShadersOrAnUnknownVersionLeaveNoRuntimeAndNothingHeld) {
  RecordingLayer layer;
  layer.refuseShaders = true;
  EXPECT_EQ(SMxManager::Create(&layer, 0, 1.0f), nullptr);
  EXPECT_EQ(layer.Held(), 0u);
  layer.refuseShaders = false;
  EXPECT_EQ(SMxManager::Create(&layer, 0, 2.0f), nullptr);
  EXPECT_EQ(SMxManager::Create(nullptr, 0, 1.0f), nullptr);
  EXPECT_EQ(layer.Held(), 0u);
}

TEST_F(Runtime, TemplatesPreloadSoundsAndMakeOneRenderTemplatePerRenderElement) {
  FileResponder* responder = nullptr;
  SMxEffectTemplate* effectTemplate = Load(Sample(), responder);
  ASSERT_NE(effectTemplate, nullptr);
  EXPECT_EQ(responder->sounds.names, (std::vector<std::string>{"a.wav", "b.wav"}));
  // Two of the four elements are render elements, so only they ask for a template.
  ASSERT_EQ(responder->renderTemplates.size(), 2u);
  const SMxMaterialDescription& textured = responder->renderTemplates[0]->GetMaterialDescription();
  // Each particle is a quad of two triangles, and the limit of 4 particles gives 8.
  EXPECT_EQ(textured.primitiveCount, 8u);
  EXPECT_EQ(textured.blendKind, 1);
  ASSERT_EQ(textured.textureCount, 1u);
  // The material carries the layer's handle, which leads back to the name the texture was loaded
  // under.
  EXPECT_EQ(m_layer.textures.at(textured.textures[0].texture), "fx\\smoke.dds");
  EXPECT_EQ(responder->renderTemplates[1]->GetMaterialDescription().textureCount, 0u);

  CountingEffectResponder effects;
  SMxEffect* effect = effectTemplate->CreateEffect(&effects);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effects.renderKinds, (std::vector<int>{1, 4}));
  // These are the indices the file responder returned from CreateRenderTemplate, passed on
  // unchanged.
  EXPECT_EQ(effects.renderTemplates, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(effects.soundElements.size(), 1u);
  EXPECT_EQ(effects.lights.size(), 1u);
  EXPECT_EQ(effect->GetLightCount(), Smx::kAcceptedLights);
  // The template may go before its effects.
  effectTemplate->Destroy();
  // Advancing after the template is destroyed shows that the effect keeps what it needs from it.
  effect->Advance(0.1f);
  effect->Destroy();
}

TEST_F(Runtime, ParticlesDrawLifeThenSpreadFromTheInjectedGenerator) {
  // Returns the top of the 0 to 32767 range on each call, which turns every random choice into its
  // maximum, and counts the calls so that the number of draws can be checked.
  struct Highest : CBaseRandomSource {
    void Srand(uint32_t) override {}
    int32_t Rand() override {
      ++draws;
      return 32767;
    }
    uint32_t Clock() override { return 0; }
    int draws = 0;
  } highest;
  BaseSetRandomSource(&highest);
  Smx::EffectDescription description;
  description.duration = 0.0f;
  Smx::ElementDescription render;
  render.end = 0.1f;
  render.render.burst = 3;
  render.render.particleLimit = 2;  // the third of the burst finds no room
  render.render.lifeMin = 1.0f;
  render.render.lifeMax = 2.0f;
  render.render.velocity[0] = 1.0f;
  render.render.spread[1] = 0.5f;
  description.elements.push_back(render);
  FileResponder* responder = nullptr;
  SMxEffectTemplate* effectTemplate = Load(description, responder);
  ASSERT_NE(effectTemplate, nullptr);
  CountingEffectResponder effects;
  SMxEffect* effect = effectTemplate->CreateEffect(&effects);
  const float position[3] = {0.0f, 0.0f, 0.0f};
  effect->SetPosition(position);
  effect->Advance(0.0f);
  // A particle takes one draw for its life and three for its spread. Two are born, 2 * 4 = 8, and
  // the third of the burst finds no room and must not draw, or the sequence would shift for
  // whatever draws next.
  EXPECT_EQ(highest.draws, 8);
  effect->Advance(1.0f);
  // After one second the corner data start with the position, 1 * 1 along x and 0.5 * 1 along y,
  // followed by the age as a share of the life, 1 / 2 = 0.5.
  const SMxRenderData& data = effects.renders[0]->GetRenderData();
  ASSERT_EQ(data.quadCount, 2u);
  EXPECT_EQ(data.drawCount, 4u);
  // Life 2 (the highest draw), velocity (1 + 0.5, 0 + 0.5, 0 + 0.5) x the spread.
  EXPECT_FLOAT_EQ(data.dynamicVertices[0], 1.0f);
  EXPECT_FLOAT_EQ(data.dynamicVertices[1], 0.5f);
  EXPECT_FLOAT_EQ(data.dynamicVertices[2], 0.0f);
  EXPECT_FLOAT_EQ(data.dynamicVertices[3], 0.5f);
  EXPECT_TRUE(effect->IsAlive(1));
  // Brings the age to 2, the full life, and the window has long closed, so nothing keeps the
  // effect alive.
  effect->Advance(1.0f);
  EXPECT_FALSE(effect->IsAlive(1));
  effect->Destroy();
  effectTemplate->Destroy();
}

TEST_F(Runtime, AnyRateFillsNoMoreThanTheParticleLimit) {
  Smx::EffectDescription description;
  Smx::ElementDescription render;
  render.end = 10.0f;
  // Close to the largest float. Multiplied by a frame time it is far beyond any integer type, so
  // the number of births must be limited before it is converted.
  render.render.rate = 3e38f;
  render.render.particleLimit = 5;
  // Life is shorter than the one-second frame, so each frame clears the old particles and has to
  // fill the limit of 5 afresh.
  render.render.lifeMin = render.render.lifeMax = 0.5f;
  description.elements.push_back(render);
  FileResponder* responder = nullptr;
  SMxEffectTemplate* effectTemplate = Load(description, responder);
  ASSERT_NE(effectTemplate, nullptr);
  CountingEffectResponder effects;
  SMxEffect* effect = effectTemplate->CreateEffect(&effects);
  for (int frame = 0; frame < 4; ++frame) {
    effect->Advance(1.0f);
    EXPECT_EQ(effects.renders[0]->GetRenderData().quadCount, 5u) << frame;
  }
  effect->Destroy();
  effectTemplate->Destroy();
}

TEST_F(Runtime, SoundsStartAndStopWithTheirWindowAndLightsFadeAlongIt) {
  FileResponder* responder = nullptr;
  SMxEffectTemplate* effectTemplate = Load(Sample(), responder);
  CountingEffectResponder effects;
  SMxEffect* effect = effectTemplate->CreateEffect(&effects);
  effect->Advance(0.0f);
  EXPECT_TRUE(effects.plays.empty());
  // Time 0.3 lies inside the sound's window of 0.25 to 0.75. Both names of the element start
  // together, in file order, so the second call carries index 1.
  effect->Advance(0.3f);
  ASSERT_EQ(effects.plays.size(), 2u);
  EXPECT_EQ(effects.plays[1].index, 1u);
  EXPECT_TRUE(effects.plays[1].loop);
  EXPECT_TRUE(effects.soundElements[0]->IsActive());
  EXPECT_EQ(effects.stops, 0);
  // Time 0.8 is past the window. The loops are stopped by a single call, however many sounds the
  // element started.
  effect->Advance(0.5f);
  EXPECT_EQ(effects.stops, 1);
  EXPECT_EQ(effects.plays.size(), 2u);
  EXPECT_FALSE(effects.soundElements[0]->IsActive());
  // The light halfway through its window, above the effect by its offset.
  SMxPointLightElement* light = effects.lights[0];
  EXPECT_TRUE(light->IsActive());
  // The light's window runs from 0 to 1, so at 0.8 the range is 4 - 2 * 0.8 = 2.4.
  EXPECT_FLOAT_EQ(light->GetRange(), 4.0f + (2.0f - 4.0f) * 0.8f);
  float at[3];
  light->GetPosition(at);
  EXPECT_FLOAT_EQ(at[1], 2.0f);
  effect->Destroy();
  effectTemplate->Destroy();
}

TEST_F(Runtime, StopEndsEmissionAndStartRunsTheEffectAgain) {
  FileResponder* responder = nullptr;
  SMxEffectTemplate* effectTemplate = Load(Sample(), responder);
  CountingEffectResponder effects;
  SMxEffect* effect = effectTemplate->CreateEffect(&effects);
  effect->Advance(0.0f);
  effect->Advance(0.3f);
  ASSERT_EQ(effects.plays.size(), 2u);
  // Stopping over a while: sounds stop looping, the light goes out, the
  // particles live on until the time is up.
  effect->Stop(0.5f);
  EXPECT_EQ(effects.stops, 1);
  effect->Advance(0.1f);
  EXPECT_TRUE(effect->IsAlive(1));
  EXPECT_FALSE(effects.lights[0]->IsActive());
  EXPECT_FALSE(effects.soundElements[0]->IsActive());
  // Stopping ends new births but not the two particles of the burst, which go on until the stop
  // time has passed.
  EXPECT_EQ(effects.renders[0]->GetRenderData().quadCount, 2u);
  // Now 0.6 seconds have gone since a stop of 0.5, so the effect ends whatever life its particles
  // had left.
  effect->Advance(0.5f);
  EXPECT_FALSE(effect->IsAlive(1));
  // Started again, it bursts and plays again.
  effect->Start(1, 0.0f);
  EXPECT_TRUE(effect->IsAlive(1));
  effect->Advance(0.0f);
  EXPECT_EQ(effects.renders[0]->GetRenderData().quadCount, 2u);
  effect->Advance(0.3f);
  // Each run plays the two names once, and a second run makes four calls.
  EXPECT_EQ(effects.plays.size(), 4u);
  // Stopping at once ends it with nothing left to draw.
  effect->Stop(0.0f);
  EXPECT_FALSE(effect->IsAlive(1));
  // A stop time of zero clears the particles in the call itself, with no Advance in between.
  EXPECT_EQ(effects.renders[0]->GetRenderData().quadCount, 0u);
  EXPECT_EQ(effects.stops, 2);
  effect->Destroy();
  effectTemplate->Destroy();
}

TEST_F(Runtime, ARepeatingEffectEmitsAgainAfterEachRunUntilStopped) {
  Smx::EffectDescription description = Sample();
  description.repeat = 1;
  FileResponder* responder = nullptr;
  SMxEffectTemplate* effectTemplate = Load(description, responder);
  CountingEffectResponder effects;
  SMxEffect* effect = effectTemplate->CreateEffect(&effects);
  effect->Advance(0.0f);
  effect->Advance(0.3f);
  // Time 0.8 is past the end of the sound's window but still inside the first run of one second.
  effect->Advance(0.5f);
  ASSERT_EQ(effects.plays.size(), 2u);
  EXPECT_EQ(effects.stops, 1);
  // Past the run's second: the first burst has died, a new one is out and
  // the light shines again from the start of its window.
  effect->Advance(0.4f);
  EXPECT_TRUE(effect->IsAlive(1));
  EXPECT_EQ(effects.renders[0]->GetRenderData().quadCount, 2u);
  EXPECT_TRUE(effects.lights[0]->IsActive());
  // Time 1.2 is 0.2 into the second run, so the range is 4 - 2 * 0.2 = 3.6. The tolerance allows
  // for rounding in the summed frame times.
  EXPECT_NEAR(effects.lights[0]->GetRange(), 4.0f + (2.0f - 4.0f) * 0.2f, 1e-4f);
  effect->Advance(0.1f);
  // At 0.3 into the second run the sound's window has opened again and both names have been played
  // once more.
  EXPECT_EQ(effects.plays.size(), 4u);
  // Runs on for minutes, frame by frame.
  for (int frame = 0; frame < 600; ++frame) effect->Advance(0.1f);
  EXPECT_TRUE(effect->IsAlive(1));
  EXPECT_GT(effects.renders[0]->GetRenderData().quadCount, 0u);
  // Stopped, it runs out like any other.
  effect->Stop(2.0f);
  // 25 frames of 0.1 are 2.5 seconds, a little more than the stop time of 2, so an effect that
  // fails to end cannot hang the test.
  for (int frame = 0; frame < 25 && effect->IsAlive(1); ++frame) effect->Advance(0.1f);
  EXPECT_FALSE(effect->IsAlive(1));
  effect->Destroy();
  effectTemplate->Destroy();
}

TEST_F(Runtime, TheCameraGivesTheViewProjectionAndTheSortDistance) {
  // The view moves the world 5 units forward; the projection is the identity.
  const float position[3] = {0.0f, 0.0f, 5.0f};
  const float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The camera is set before the effect advances, since the constants and the sort value read
  // below are worked out from it.
  m_manager->Update(position, orientation, projection);
  Smx::EffectDescription description;
  Smx::ElementDescription render;
  render.end = 1.0f;
  render.render.burst = 1;
  description.elements.push_back(render);
  FileResponder* responder = nullptr;
  SMxEffectTemplate* effectTemplate = Load(description, responder);
  CountingEffectResponder effects;
  SMxEffect* effect = effectTemplate->CreateEffect(&effects);
  effect->Advance(0.0f);
  const SMxRenderData& data = effects.renders[0]->GetRenderData();
  ASSERT_EQ(data.vertexConstantCount, 3u);
  // The records from index 1 on are the ones marked as changing, and the view-projection is the
  // first of them.
  EXPECT_EQ(data.firstChangingVertexConstant, 1u);
  const SMxConstantRecord& viewProjection = data.vertexConstants[1];
  EXPECT_EQ(viewProjection.firstRegister, Smx::kRegisterViewProjection);
  const float point[4] = {1.0f, 2.0f, 3.0f, 1.0f};
  float clip[4] = {};
  for (int j = 0; j < 4; ++j) {
    // The matrix is stored by rows with the translation in the last column: each clip component is
    // a row times the point. With the 5 units of the view, z becomes 3 + 5 = 8.
    for (int k = 0; k < 4; ++k) clip[j] += viewProjection.data[4 * j + k] * point[k];
  }
  EXPECT_FLOAT_EQ(clip[0], 1.0f);
  EXPECT_FLOAT_EQ(clip[2], 8.0f);
  EXPECT_FLOAT_EQ(clip[3], 1.0f);
  // The effect was left at the origin, so its distance along the view is just the camera's offset
  // of 5.
  EXPECT_FLOAT_EQ(effects.renders[0]->GetSortValue(), 5.0f);
  effect->Destroy();
  effectTemplate->Destroy();
}

}  // namespace smx_test
