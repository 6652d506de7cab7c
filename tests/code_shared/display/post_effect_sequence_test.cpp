/*
 * Checks how post effect sequences load, run and write back, using binary data made by the pfx
 * writer. A test fills plain pfx structs, turns them into bytes, reads those through a memory
 * stream and inspects the resulting effects. The sequence tests drive Start and Update and watch
 * times, weights and fired events; the single-effect tests go through DspCreatePostEffect or a
 * constructor and compare derived constants. Writing an effect back and comparing it with the
 * writer's bytes ties reader and writer to one format, so a format change has to reach both. The
 * text source parser is checked last, against the same writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/post_effect_blur.h"
#include "code_shared/display/post_effect_events.h"
#include "code_shared/display/post_effect_glow.h"
#include "code_shared/display/post_effect_grading.h"
#include "code_shared/display/post_effect_overlay.h"
#include "code_shared/display/post_effect_slide_show.h"
#include "code_shared/display/post_effect_sequence.h"
#include "tools/pfx/pfx_writer.h"

namespace post_effect_tests {

namespace pfx = Kit::Pfx;

// A refused file still gives a non-null sequence, so callers have to ask IsLoaded before they
// index entries. The stream is local and often reads a temporary vector, so the sequence can be
// used afterwards only through what its constructor took from the bytes.
std::unique_ptr<CDspPostEffectSequence> Load(const std::vector<uint8_t>& bytes) {
  CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
  return std::make_unique<CDspPostEffectSequence>(stream);
}

// Without events the entry is a bare carrier for keys, which is enough for the tests about weights
// and times.
pfx::Entry EventsEntry(std::vector<pfx::Key> keys, std::vector<pfx::Event> events = {}) {
  return pfx::Entry{pfx::kEventsCode, pfx::WriteEventsPayload(events), std::move(keys)};
}

// Both fades get the same kind and exponent. With the defaults a fade of length f has weight (t /
// f)^2 at t seconds in: half a second into a one second fade gives 0.25.
pfx::Key MakeKey(float start, float length, float fadeIn, float fadeOut, int32_t kind = 1, float exponent = 2.0f) {
  return pfx::Key{start, length, kind, exponent, fadeIn, kind, exponent, fadeOut};
}

// The two vectors grow together, so kinds[i] and texts[i] describe the same event. The text is
// copied into a std::string because the event data is only borrowed for the call.
struct Recorder : CDspPostEffectEventListener {
  std::vector<uint32_t> kinds;
  std::vector<std::string> texts;
  void OnPostEffectEvent(uint32_t kind, const CDspPostEffectEventData& data) override {
    kinds.push_back(kind);
    texts.push_back(data.strings[0]);
  }
};

TEST(PostEffectSequence, VersionOneHasTheDefaultDurationAndNoDurationField) {
  pfx::Sequence s;
  s.version = 1;
  s.duration = 5.0f;  // not written
  s.entries = {EventsEntry({MakeKey(0, 1, 0, 0)})};
  const auto bytes = pfx::WriteSequence(s);
  // Byte 4 is the lowest byte of the entry count here. With a duration field in between, those
  // bytes would belong to the float 5.0 and the count would start at byte 8, as the damage test
  // below relies on.
  ASSERT_EQ(bytes[4], 1u);  // the count follows the version directly
  auto seq = Load(bytes);
  ASSERT_TRUE(seq->IsLoaded()) << seq->GetError();
  EXPECT_EQ(seq->GetDuration(), 100.0f);
  ASSERT_EQ(seq->GetEntries().size(), 1u);
  EXPECT_EQ(seq->GetEntries()[0].effect->GetTypeCode(), 0x65766E74u);
  EXPECT_FALSE(seq->IsRunning());
}

// Runs three entries side by side through one series of updates. The first key covers 2 to 6 with
// one second fades, so time 2.5 gives (0.5 / 1)^2 = 0.25 and time 5.5, half a second before the
// end, gives 0.25 again.
TEST(PostEffectSequence, KeyWeightsFadeInAndOut) {
  pfx::Sequence s;
  s.duration = 20.0f;
  // In the third entry both keys cover 0 to 10. If the second were used, its five second fade
  // would give (1 / 5)^2 = 0.04 at time 1, so the constant weight of 1 proves that the first match
  // is taken.
  s.entries = {EventsEntry({MakeKey(2, 4, 1, 1)}),                          // ease in, t^2
               EventsEntry({MakeKey(1, 8, 0, 0)}),                          // no fades
               EventsEntry({MakeKey(0, 10, 0, 0), MakeKey(0, 10, 5, 5)})};  // first key wins
  auto seq = Load(pfx::WriteSequence(s));
  ASSERT_TRUE(seq->IsLoaded()) << seq->GetError();
  const auto& entries = seq->GetEntries();
  ASSERT_EQ(entries[0].keys[0].fadeInTime, 1.0f);
  ASSERT_EQ(entries[0].keys[0].fadeOutCurve.kind, 1);
  seq->Start();
  // The step is the time added by that update, not an absolute time, so the rows depend on their
  // order.
  struct Step {
    float step, weight0, weight1;
    size_t collected;
  };
  // pfx::Sequence times 1.0, 2.5, 4.0, 5.5, 6.0, 9.0.
  for (const Step& st : {Step{1.0f, 0.0f, 1.0f, 2}, Step{1.5f, 0.25f, 1.0f, 3}, Step{1.5f, 1.0f, 1.0f, 3},
                         Step{1.5f, 0.25f, 1.0f, 3}, Step{0.5f, 0.0f, 1.0f, 2}, Step{3.0f, 0.0f, 0.0f, 1}}) {
    seq->Update(st.step, nullptr);
    EXPECT_FLOAT_EQ(entries[0].effect->GetWeight(), st.weight0) << "time " << seq->GetTime();
    // A key includes its start and excludes its end: the key from 1 to 9 has full weight at time
    // 1.0 and none at 9.0. The steps are sums of halves, which floats hold exactly, so these edges
    // are hit without rounding.
    EXPECT_EQ(entries[1].effect->GetWeight(), st.weight1) << "time " << seq->GetTime();
    EXPECT_EQ(entries[2].effect->GetWeight(), 1.0f) << "time " << seq->GetTime();
    std::vector<CDspPostEffect*> active;
    seq->CollectActiveEffects(active);
    // An effect is collected only while its weight is above 0. At time 6.0 the first key has just
    // ended, which leaves two; at 9.0 the second has ended too, which leaves one.
    EXPECT_EQ(active.size(), st.collected) << "time " << seq->GetTime();
  }
  // Outside its keys an effect keeps ageing.
  EXPECT_FLOAT_EQ(entries[0].effect->GetTime(), 9.0f);
}

// Covers both ways a run can end, in one sequence object, so the second half also shows that
// SetLooping can be switched off during a run.
TEST(PostEffectSequence, LoopingRestartsAndOneShotStops) {
  pfx::Sequence s;
  s.duration = 10.0f;
  s.entries = {EventsEntry({MakeKey(0, 1, 0, 0)})};
  auto seq = Load(pfx::WriteSequence(s));
  CDspPostEffect& effect = *seq->GetEntries()[0].effect;
  seq->SetLooping(true);
  seq->Start();
  seq->Update(9.8f, nullptr);
  // The key ended at 1, so the weight is 0 here; the weight of 1 after the restart can therefore
  // not be left over from before.
  EXPECT_EQ(effect.GetWeight(), 0.0f);
  seq->Start();  // running, before the end: continues
  EXPECT_FLOAT_EQ(seq->GetTime(), 9.8f);
  // The overshoot is dropped from the sequence clock: 10.3 becomes 0, not 0.3. The effect is reset
  // first and then advanced by the whole step, so its own time reads 0.5 while the sequence reads
  // 0.
  seq->Update(0.5f, nullptr);  // 10.3: restarts at 0, effects advanced after the reset
  EXPECT_TRUE(seq->IsRunning());
  EXPECT_EQ(seq->GetTime(), 0.0f);
  EXPECT_EQ(effect.GetTime(), 0.5f);
  EXPECT_EQ(effect.GetWeight(), 1.0f);  // keys evaluated at time 0

  seq->SetLooping(false);
  // Reaching the duration exactly is enough to end the run: the clock stood at 0 and 0 + 10 is not
  // below 10. Without looping the clock and the effect both go back to 0 and nothing stays active.
  seq->Update(10.0f, nullptr);
  EXPECT_FALSE(seq->IsRunning());
  EXPECT_EQ(seq->GetTime(), 0.0f);
  EXPECT_EQ(effect.GetTime(), 0.0f);
  std::vector<CDspPostEffect*> active;
  seq->CollectActiveEffects(active);
  EXPECT_TRUE(active.empty());
  // Start works again after a finished run and begins from 0, so the clock shows just the new
  // step.
  seq->Start();
  seq->Update(0.5f, nullptr);
  EXPECT_TRUE(seq->IsRunning());
  EXPECT_EQ(seq->GetTime(), 0.5f);
}

// Follows three events through one run and a restart. They are stored out of time order (0.4, 0,
// 0.2) so that file order and time order give different results.
TEST(PostEffectEvents, FireOncePerRunInFileOrder) {
  pfx::Event late{0.4f, 3, {}, {}, {"late", ""}};
  pfx::Event zero{0.0f, 0, {1, 2, 3, 4}, {5, 6}, {"shot.wav", "x"}};
  pfx::Event early{0.2f, 12, {}, {}, {"custom", ""}};  // kind outside the table is carried
  pfx::Sequence s;
  s.duration = 1.0f;
  s.entries = {EventsEntry({MakeKey(0, 1, 0, 0)}, {late, zero, early})};
  auto seq = Load(pfx::WriteSequence(s));
  ASSERT_TRUE(seq->IsLoaded()) << seq->GetError();
  Recorder rec;
  seq->SetLooping(true);
  seq->Start();
  seq->Update(0.1f, &rec);  // time 0 fires at the first update
  EXPECT_EQ(rec.kinds, (std::vector<uint32_t>{0}));
  // This update takes the effect to 0.2, where the third event falls due. Had it been marked as
  // fired with nobody listening, the next update could not report it.
  seq->Update(0.1f, nullptr);  // no listener: nothing marked
  // The step from 0.2 to 0.5 delivers kind 3 (time 0.4) before kind 12 (time 0.2), because events
  // that fall due together are walked in stored order.
  seq->Update(0.3f, &rec);     // 0.5: both passed events, file order
  EXPECT_EQ(rec.kinds, (std::vector<uint32_t>{0, 3, 12}));
  // Time 0.8 is past each event, but they have fired in this run already, so the count stays at 3.
  seq->Update(0.3f, &rec);
  EXPECT_EQ(rec.kinds.size(), 3u);
  // The restart clears the fired marks. At effect time 0.3 the events at 0 and 0.2 are due again,
  // while the one at 0.4 is not, so kind 3 is missing from the second round.
  seq->Update(0.3f, &rec);  // 1.1: restart, effect time 0.3: fire again
  EXPECT_EQ(rec.kinds, (std::vector<uint32_t>{0, 3, 12, 0, 12}));
  EXPECT_EQ(rec.texts[1], "late");

  // The cast is unchecked and is correct only because EventsEntry writes the events code for this
  // entry.
  const auto& events = static_cast<const CDspPostEffectEvents&>(*seq->GetEntries()[0].effect);
  std::vector<CDspPostEffectTimedItem> items;
  events.ListTimedItems(items);
  ASSERT_EQ(items.size(), 3u);
  // The items keep the stored order too: kinds 3, 0 and 12. A kind without a name still gets an
  // item, so the list can be matched with the events by index.
  EXPECT_EQ(items[0].label, "Camera FOV");
  EXPECT_EQ(items[1].label, "Play Sound");
  EXPECT_EQ(items[2].label, "Unknown");

  // The kind writes back the payload it read.
  CBaseMemoryStreamOut out;
  events.Write(out);
  const auto expected = pfx::WriteEventsPayload({late, zero, early});
  ASSERT_EQ(out.GetPosition(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()), expected);
}

// Loading is all or nothing. The file has two entries, so a cut late in the data happens after the
// first entry was complete, and the list must still come out empty.
TEST(PostEffectSequence, DamagedFilesAreRefusedWhole) {
  pfx::Sequence good;
  good.entries = {EventsEntry({MakeKey(0, 1, 0, 0)}, {pfx::Event{0.0f, 1, {}, {}, {"a", "b"}}}),
                  EventsEntry({MakeKey(0, 1, 0, 0), MakeKey(2, 1, 0, 0)})};
  const auto bytes = pfx::WriteSequence(good);
  // Confirms that the undamaged bytes load, otherwise the refusals below would prove nothing.
  ASSERT_TRUE(Load(bytes)->IsLoaded());
  // Tries each length shorter than the file, including 0, so a read that misses its end check at
  // one field shows up at that size.
  for (size_t size = 0; size < bytes.size(); ++size) {
    auto seq = Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(size)));
    EXPECT_FALSE(seq->IsLoaded()) << "cut at " << size;
    EXPECT_TRUE(seq->GetEntries().empty());
  }
  // Overwrites four bytes, lowest first, in a fresh copy, so each case carries exactly one damage.
  // The offset must leave four bytes inside the file, since nothing checks it.
  auto patched = [&](size_t offset, uint32_t value) {
    auto b = bytes;
    for (int k = 0; k < 4; ++k) b[offset + k] = uint8_t(value >> (8 * k));
    return b;
  };
  for (const auto& bad :
       {patched(0, 0), patched(0, 3), patched(8, 0xFFFFFFFF), patched(12, 0x626C7571), patched(20, 0x10000000)}) {
    // The first two cases put the versions 0 and 3 at offset 0. The third sets the entry count at
    // offset 8 to the largest 32-bit value, which must be refused rather than used as a size to
    // allocate.
    auto seq = Load(bad);
    EXPECT_FALSE(seq->IsLoaded());
    EXPECT_TRUE(seq->GetEntries().empty());
    // An empty sequence runs on harmlessly.
    seq->Start();
    seq->Update(0.1f, nullptr);
    std::vector<CDspPostEffect*> active;
    seq->CollectActiveEffects(active);
    EXPECT_TRUE(active.empty());
  }
}

// Sends each payload through the factory and compares what the effect writes with the expected
// bytes. The colour matrix is read in versions 1 and 2 but written as 2, so a version 1 file
// changes when it is saved.
TEST(PostEffectGrading, PayloadVersionsAndWriteBack) {
  pfx::ColorMatrix off;
  off.rows[1][3] = 0.25f;
  const auto v1 = pfx::WriteColorMatrixPayload(off, 1);
  const auto v2 = pfx::WriteColorMatrixPayload(off, 2);
  // The 48 bytes are three rows of four floats, after a four byte version. The layer flag takes
  // four bytes in version 1 and one in version 2. With the flag off nothing follows it, so the
  // layers are stored only when they are on.
  EXPECT_EQ(v1.size(), 4u + 48u + 4u);
  EXPECT_EQ(v2.size(), 4u + 48u + 1u);
  pfx::ColorMatrix on = off;
  on.layersOn = true;
  // Only layer 1 is changed; layer 0 keeps the defaults of the pfx struct, which the scrolling
  // checks at the end use.
  on.layers[1] = pfx::ColorMatrixLayer{"dust.dds", false, 2.0f, 3.0f, 0.5f, 1.5707964f};
  const float color[4] = {0.9f, 0.8f, 0.7f, 0.5f};
  struct Case {
    uint32_t code;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> written;  // empty: refused
  };
  const Case cases[] = {
      {pfx::kColorMatrixCode, v1, v2},
      {pfx::kColorMatrixCode, v2, v2},
      {pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(on, 1), pfx::WriteColorMatrixPayload(on, 2)},
      {pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(on, 3), {}},
      {pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(on, 0), {}},
      {pfx::kGammaRampCode, pfx::WriteGammaRampPayload(color, "ramp.dds"),
       pfx::WriteGammaRampPayload(color, "ramp.dds")},
      {pfx::kGammaRampCode, pfx::WriteGammaRampPayload(color, "ramp.dds", 2), {}},
  };
  for (const Case& c : cases) {
    CBaseMemoryStreamIn stream(c.payload.data(), uint32_t(c.payload.size()), false, false);
    std::unique_ptr<CDspPostEffect> effect = DspCreatePostEffect(c.code, stream);
    // An empty written list doubles as the sign for a refusal, so a null effect is required
    // exactly there. The assertion ends the test on a mismatch, before a null pointer could be
    // used.
    ASSERT_EQ(effect != nullptr, !c.written.empty());
    if (!effect) continue;
    EXPECT_EQ(effect->GetFlags(), CDspPostEffect::kDrawsQuad);
    CBaseMemoryStreamOut out;
    effect->Write(out);
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()), c.written);
  }
  // Layer constants scroll along the direction: angle pi/2 goes towards -v.
  const auto bytes = pfx::WriteColorMatrixPayload(on);
  CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
  CDspPostEffectColorMatrix matrix(stream);
  ASSERT_TRUE(matrix.GetLayersOn());
  EXPECT_EQ(matrix.GetLayer(0).name, "black.dds");
  // Four seconds at speed 0.5 give a distance of 2. Angle pi/2 puts it all on v: cos is 0 and -sin
  // is -1, so the constant is (2, 3, 0, -2), with the two scales in front.
  matrix.Advance(4.0f, 1.0f, nullptr);
  float layer[4];
  matrix.GetLayerConstant(1, layer);
  EXPECT_FLOAT_EQ(layer[0], 2.0f);
  EXPECT_FLOAT_EQ(layer[1], 3.0f);
  // The float nearest to pi/2 has a cosine of about -4e-8 rather than 0, which is why this one
  // needs a tolerance.
  EXPECT_NEAR(layer[2], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(layer[3], -2.0f);
  matrix.GetLayerConstant(0, layer);  // speed 1, angle 0: along +u
  EXPECT_FLOAT_EQ(layer[2], 4.0f);
  EXPECT_EQ(layer[3], 0.0f);
}

// Reads square and directional blurs in the versions that carry them, then checks kernel, mask and
// the bytes written back.
TEST(PostEffectBlur, PayloadVersionsKernelsAndLimits) {
  pfx::Blur square;
  square.passes = 2;
  square.spread[0] = 0.5f;
  pfx::Blur line = square;
  line.directional = true;
  line.angle = 1.5707964f;
  line.maskOn = true;
  line.mask = "mask.dds";
  // Names the payload version to write and what the loader must make of it; for refused versions
  // the last two fields are not looked at.
  struct Case {
    pfx::Blur blur;
    uint32_t version;
    bool loads, directional;
    float spread;
  };
  const Case cases[] = {
      {square, 1, true, false, 0.0f},                               // no spread and no direction before version 2
      {square, 2, true, false, 0.5f}, {line, 3, true, true, 0.5f},  // mask flag as four bytes, directional as one
      {line, 4, true, true, 0.5f},    {line, 5, false, false, 0.0f}, {line, 0, false, false, 0.0f},
  };
  for (const Case& c : cases) {
    const auto payload = pfx::WriteBlurPayload(c.blur, c.version);
    CBaseMemoryStreamIn stream(payload.data(), uint32_t(payload.size()), false, false);
    std::unique_ptr<CDspPostEffect> effect = DspCreatePostEffect(pfx::kBlurCode, stream);
    ASSERT_EQ(effect != nullptr, c.loads) << "version " << c.version;
    if (!effect) continue;
    // The reader must use up the payload exactly. A flag read with the wrong width for its version
    // would leave bytes over or run past the end.
    EXPECT_TRUE(stream.IsEnd()) << "version " << c.version;
    const auto& blur = static_cast<const CDspPostEffectBlur&>(*effect);
    EXPECT_EQ(blur.IsDirectional(), c.directional);
    EXPECT_EQ(blur.GetSpread()[0], c.spread);
    EXPECT_EQ(blur.HasMask(), c.blur.maskOn);
    // The fourth value of a tap is its weight. The weights add up to 1, so the blur keeps the
    // overall brightness.
    float sum = 0.0f;
    for (const auto& tap : blur.GetKernel()) sum += tap[3];
    EXPECT_FLOAT_EQ(sum, 1.0f);
    if (c.directional) {
      // Angle pi/2: the taps lie along -y.
      EXPECT_NEAR(blur.GetKernel()[1][0], 0.0f, 1e-6f);
      EXPECT_FLOAT_EQ(blur.GetKernel()[1][1], -0.3f);
      EXPECT_FLOAT_EQ(blur.GetKernel()[7][1], -1.2f);
    } else {
      EXPECT_EQ(blur.GetKernel()[0][0], -1.0f);
      EXPECT_EQ(blur.GetKernel()[0][1], 1.0f);
      EXPECT_EQ(blur.GetKernel()[8][3], 0.25f);
    }
    CBaseMemoryStreamOut out;
    effect->Write(out);
    // Saving produces version 4 whatever was read. Fields the old version could not store come
    // back as 0, so they are cleared in the expected struct before it is written.
    pfx::Blur written = c.blur;
    if (c.version < 2) written.spread[0] = 0.0f;
    // The comma makes this one statement, so the condition governs both assignments.
    if (c.version < 3) written.directional = false, written.angle = 0.0f;
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()),
              pfx::WriteBlurPayload(written, 4));
  }
  // Sizes and pass counts that would exhaust the machine are refused.
  for (auto damage : {+[](pfx::Blur& b) { b.width = 0; }, +[](pfx::Blur& b) { b.height = 100000; },
                      +[](pfx::Blur& b) { b.passes = 0x7FFFFFFF; }}) {
    pfx::Blur bad = square;
    // The unary plus on each captureless lambda turns it into a plain function pointer; without it
    // the three closures would have different types and could not share the list.
    damage(bad);
    const auto payload = pfx::WriteBlurPayload(bad);
    CBaseMemoryStreamIn stream(payload.data(), uint32_t(payload.size()), false, false);
    EXPECT_EQ(DspCreatePostEffect(pfx::kBlurCode, stream), nullptr);
  }
}

// Width and height differ on purpose, so a kernel that mixed up the two axes would fail.
TEST(PostEffectGlow, PayloadVersionsKernelsAndThreshold) {
  pfx::Glow glow;
  glow.width = 64;
  glow.height = 32;
  glow.reserved = true;
  glow.threshold[0] = 0.5f;
  glow.threshold[2] = 0.75f;
  for (uint32_t version : {1u, 2u, 3u, 4u}) {
    const auto payload = pfx::WriteGlowPayload(glow, version);
    CBaseMemoryStreamIn stream(payload.data(), uint32_t(payload.size()), false, false);
    std::unique_ptr<CDspPostEffect> effect = DspCreatePostEffect(pfx::kGlowCode, stream);
    ASSERT_EQ(effect != nullptr, version <= 3) << "version " << version;
    if (!effect) continue;
    EXPECT_TRUE(stream.IsEnd());
    const auto& g = static_cast<const CDspPostEffectGlow&>(*effect);
    float scale[4], bias[4];
    // The threshold becomes scale = 1 / (1 - t) and bias = -t / (1 - t), which maps t to 0 and
    // keeps 1 at 1. For 0.5 that is 2 and -1, for 0.75 it is 4 and -3.
    g.GetScaleBias(scale, bias);
    if (version == 1) {  // no threshold: a plain filtered copy
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(scale[k], 1.0f);
        EXPECT_EQ(bias[k], 0.0f);
      }
    } else {
      EXPECT_FLOAT_EQ(scale[0], 2.0f);
      EXPECT_FLOAT_EQ(bias[0], -1.0f);
      EXPECT_FLOAT_EQ(scale[2], 4.0f);
      EXPECT_FLOAT_EQ(bias[2], -3.0f);
    }
    // Offsets are given in texels and divided by the size: 1.25 texels are 1.25 / 64 across but
    // 1.25 / 32 down.
    EXPECT_FLOAT_EQ(g.GetFirstKernel()[0][0], -1.25f / 64);
    EXPECT_FLOAT_EQ(g.GetFirstKernel()[0][1], 1.25f / 32);
    EXPECT_FLOAT_EQ(g.GetSecondKernel()[5][0], 1.5f / 64);
    EXPECT_EQ(g.GetSecondKernel()[8][3], 0.25f);
    CBaseMemoryStreamOut out;
    effect->Write(out);
    pfx::Glow written = glow;
    // Version 1 has no threshold, so the rewritten version 3 payload holds zeros, matching the
    // scale of 1 and bias of 0 above.
    if (version < 2) written.threshold[0] = written.threshold[2] = 0.0f;
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()),
              pfx::WriteGlowPayload(written, 3));
  }
  for (auto damage : {+[](pfx::Glow& g) { g.width = 0; }, +[](pfx::Glow& g) { g.threshold[1] = 1.0f; },
                      +[](pfx::Glow& g) { g.passes = 1 << 30; }}) {
    pfx::Glow bad = glow;
    // A threshold of 1 would make 1 - t zero and the scale infinite, so the loader has to refuse
    // it, like a zero width or a huge pass count.
    damage(bad);
    const auto payload = pfx::WriteGlowPayload(bad);
    CBaseMemoryStreamIn stream(payload.data(), uint32_t(payload.size()), false, false);
    EXPECT_EQ(DspCreatePostEffect(pfx::kGlowCode, stream), nullptr);
  }
}

// The fades are fractions of the duration. Slide a runs from 1 to 5, so 0.25 and 0.5 mean that it
// fades in until 2 and fades out from 3.
TEST(PostEffectSlideShow, WindowsFadesAndAngles) {
  pfx::Slide a;
  a.texture = "a.dds";
  a.start = 1.0f;
  a.duration = 4.0f;
  a.from.fade = 0.25f;  // one second in
  a.to.fade = 0.5f;     // two seconds out
  a.from.color[3] = 0.8f;
  a.to.color[3] = 0.8f;
  a.from.angle = 3.0f;
  a.to.angle = -3.0f;
  a.to.x = 2.0f;
  pfx::Slide b;  // no fades, alpha falling to 0
  b.start = 0.0f;
  b.duration = 2.0f;
  b.to.color[3] = 0.0f;
  const auto payload = pfx::WriteSlideShowPayload({a, b});
  CBaseMemoryStreamIn stream(payload.data(), uint32_t(payload.size()), false, false);
  CDspPostEffectSlideShow show(stream);
  ASSERT_FALSE(stream.HasFailed());
  ASSERT_EQ(show.GetSlides().size(), 2u);
  const auto& slide = show.GetSlides()[0];
  // At 1.5 the fade in is half done, 0.5 * 0.8 = 0.4; at 4.0 one of the two fade out seconds is
  // left, again 0.4. These fades are linear, unlike the squared key fades. The effect weight
  // multiplies the alpha, and a weight of 0 means the slide is not drawn, as at both ends of the
  // window.
  struct Case {
    float time, weight;
    bool drawn;
    float alpha;
  };
  for (const Case& c :
       {Case{1.0f, 1, false, 0}, Case{5.0f, 1, false, 0}, Case{1.5f, 1, true, 0.4f}, Case{2.0f, 1, true, 0.8f},
        Case{4.0f, 1, true, 0.4f}, Case{2.0f, 0.5f, true, 0.4f}, Case{2.0f, 0.0f, false, 0}}) {
    CDspPostEffectSlideShow::State state;
    // The state is read only when the call returns true, so its contents after false are not
    // relied on.
    EXPECT_EQ(CDspPostEffectSlideShow::EvaluateSlide(slide, c.time, c.weight, state), c.drawn) << "time " << c.time;
    if (c.drawn) {
      EXPECT_NEAR(state.color[3], c.alpha, 1e-5f) << "time " << c.time;
    }
  }
  CDspPostEffectSlideShow::State state;
  // Time 3.0 is the middle of the window, so x lies halfway to 2. The angles 3 and -3 are 6 apart
  // through 0 but only about 0.283 through pi, so the midpoint is near 3.1416. Its sign may be
  // either, hence the absolute value below.
  ASSERT_TRUE(CDspPostEffectSlideShow::EvaluateSlide(slide, 3.0f, 1.0f, state));
  EXPECT_FLOAT_EQ(state.x, 1.0f);
  // Halfway from 3 to -3 the shorter way passes pi, not 0.
  EXPECT_GT(std::fabs(state.angle), 3.1f);
  // No fades: the interpolated alpha; at the end of the window it is gone.
  ASSERT_TRUE(CDspPostEffectSlideShow::EvaluateSlide(show.GetSlides()[1], 0.5f, 1.0f, state));
  EXPECT_FLOAT_EQ(state.color[3], 0.75f);

  std::vector<CDspPostEffectTimedItem> items;
  show.ListTimedItems(items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "a.dds");
  EXPECT_EQ(items[0].length, 4.0f);
  CBaseMemoryStreamOut out;
  show.Write(out);
  EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()), payload);

  for (const auto& bad : {pfx::WriteSlideShowPayload({a}, 2), [&] {
                            auto p = pfx::WriteSlideShowPayload({a});
                            // Byte 4 is the low byte of the slide count, right after the four byte
                            // version.
                            p[4] = 200;  // more slides than the data holds
                            return p;
                          }()}) {
    CBaseMemoryStreamIn badStream(bad.data(), uint32_t(bad.size()), false, false);
    EXPECT_EQ(DspCreatePostEffect(pfx::kSlideShowCode, badStream), nullptr);
  }
}

namespace {

// Returns null both when the factory refuses the payload and when it makes another type. The cast
// comes before the release, so on failure the first pointer still owns the effect and frees it.
std::unique_ptr<CDspPostEffectOverlay> LoadOverlay(const std::vector<uint8_t>& payload) {
  CBaseMemoryStreamIn stream(payload.data(), uint32_t(payload.size()), false, false);
  auto effect = DspCreatePostEffect(pfx::kOverlayCode, stream);
  auto* overlay = dynamic_cast<CDspPostEffectOverlay*>(effect.get());
  if (overlay == nullptr) return nullptr;
  effect.release();
  return std::unique_ptr<CDspPostEffectOverlay>(overlay);
}

}  // namespace

// Repeats the spawn with a second generator in the same start state and compares particle by
// particle. The order of the draws is part of the contract: adding, dropping or swapping one
// shifts every value after it.
TEST(PostEffectOverlay, SpawnDrawsInOrderFromItsOwnGenerator) {
  pfx::Overlay o;
  o.grid[0] = 4.0f;
  o.grid[1] = 3.0f;
  o.centre[0] = 0.4f;
  o.centre[1] = 0.6f;
  o.positionSpread = 0.1f;
  o.baseCount = 3;
  o.extraCount = 5;
  o.life = 2.0f;
  o.lifeSpread = 1.0f;
  o.fade = 1.0f;
  o.fadeSpread = 0.5f;
  o.size[0] = 0.2f;
  o.size[1] = 0.1f;
  o.sizeSpread = 0.3f;
  o.rotation = 0.5f;
  o.rotationSpread = 0.2f;
  o.growthTime[0] = 2.0f;
  o.growthTime[1] = 4.0f;
  o.growthSpread[0] = 0.5f;
  o.growthSpread[1] = 0.25f;
  o.travelTime = 3.0f;
  o.travelTimeSpread = 1.0f;
  o.direction = 1.0f;
  o.directionSpread = 0.4f;
  const auto payload = pfx::WriteOverlayPayload(o);
  auto overlay = LoadOverlay(payload);
  ASSERT_NE(overlay, nullptr);

  CBaseSimpleRandom random(1, 0xEA8965F5u);
  // The count takes the first draw, before any particle does.
  const int32_t count = 3 + random.Range(0, 5);
  const auto& particles = overlay->GetParticles();
  // Has to stop the test on a mismatch, because from a wrong count onwards the loop would compare
  // unrelated draws.
  ASSERT_EQ(int32_t(particles.size()), count);
  for (const auto& p : particles) {
    const float x = 0.4f + 2.0f * random.NextSignedFloat() * 0.1f;
    const float y = 0.6f + 2.0f * random.NextSignedFloat() * 0.1f;
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    // One factor serves both sizes, so a particle keeps its 2 to 1 shape at any size.
    const float factor = 1.0f + 2.0f * random.NextSignedFloat() * 0.3f;
    EXPECT_FLOAT_EQ(p.sizeX, 0.2f * factor);
    EXPECT_FLOAT_EQ(p.sizeY, 0.1f * factor);
    // Picks an image cell in a grid of 4 by 3. The draw is scaled by the cell count less one and
    // rounded to the nearest cell: cu = 1.6 becomes cell 2 and origin 2 * 0.25 = 0.5. The last
    // cell, 3, starts at 0.75, so a cell never reaches past the image.
    const float cu = random.NextFloat() * 3.0f, cv = random.NextFloat() * 2.0f;
    EXPECT_FLOAT_EQ(p.cellOriginU, float(int(cu) + (cu - int(cu) >= 0.5f)) * 0.25f);
    EXPECT_FLOAT_EQ(p.cellOriginV, float(int(cv) + (cv - int(cv) >= 0.5f)) / 3.0f);
    EXPECT_FLOAT_EQ(p.cellSizeU, 0.25f);
    // Life and fade take the signed draw without the factor 2 used for position, size and the
    // angles, and are held at 0 or above.
    EXPECT_FLOAT_EQ(p.life, std::max(0.0f, 2.0f + random.NextSignedFloat() * 1.0f));
    EXPECT_FLOAT_EQ(p.fade, std::max(0.0f, 1.0f + random.NextSignedFloat() * 0.5f));
    // One draw drives both growth times: u = 0.5 gives 2 * 1.25 = 2.5 and 4 * 1.125 = 4.5.
    const float u = random.NextFloat();
    EXPECT_FLOAT_EQ(p.growthX, 2.0f * (1.0f + u * 0.5f));
    EXPECT_FLOAT_EQ(p.growthY, 4.0f * (1.0f + u * 0.25f));
    EXPECT_EQ(p.drawX, x);
    EXPECT_EQ(p.drawSizeY, p.sizeY);
    const float angle = 0.5f + 2.0f * random.NextSignedFloat() * 0.2f;
    EXPECT_FLOAT_EQ(p.rotation[0], std::cos(angle));
    EXPECT_FLOAT_EQ(p.rotation[1], std::sin(angle));
    EXPECT_FLOAT_EQ(p.rotation[2], -std::sin(angle));
    // Direction is drawn before travel time, although the source fields come the other way round.
    EXPECT_FLOAT_EQ(p.direction, 1.0f + 2.0f * random.NextSignedFloat() * 0.4f);
    EXPECT_FLOAT_EQ(p.travelTime, 3.0f + 2.0f * random.NextSignedFloat() * 1.0f);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.alpha, 1.0f);
    EXPECT_EQ(p.scaleX, 1.0f);
  }

  CBaseMemoryStreamOut out;
  // Writing returns the stored settings, not the spawned particles, so the payload comes back
  // unchanged.
  overlay->Write(out);
  EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()), payload);
  // Version 1 keeps the flag in four bytes; other versions and short data fail.
  o.secondImage = true;
  auto old = LoadOverlay(pfx::WriteOverlayPayload(o, 1));
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->IsSecondImageOn());
  EXPECT_EQ(old->GetCount(CDspPostEffectOverlay::ExtraCount), 5u);
  EXPECT_EQ(old->GetImage(1), nullptr);  // no images were named
  auto shortPayload = payload;
  shortPayload.pop_back();
  for (const auto& bad : {pfx::WriteOverlayPayload(o, 3), shortPayload}) {
    CBaseMemoryStreamIn badStream(bad.data(), uint32_t(bad.size()), false, false);
    EXPECT_EQ(DspCreatePostEffect(pfx::kOverlayCode, badStream), nullptr);
  }
  // No counts: nothing spawns. Huge counts are held to the limit.
  o.baseCount = 0;
  o.extraCount = 0;
  EXPECT_TRUE(LoadOverlay(pfx::WriteOverlayPayload(o))->GetParticles().empty());
  // The base count alone is beyond the limit. The size must equal the limit exactly, so the count
  // is cut down instead of the file being refused.
  o.baseCount = 0xFFFFFFFFu;
  EXPECT_EQ(LoadOverlay(pfx::WriteOverlayPayload(o))->GetParticles().size(), CDspPostEffectOverlay::kMaxParticles);
}

// With no spreads the three particles are equal and the expected values can be worked out by hand.
TEST(PostEffectOverlay, AgeingMovesGrowsFadesAndRemoves) {
  // Three particles alike but for nothing random: spreads are 0.
  pfx::Overlay o;
  o.baseCount = 3;
  o.size[0] = 0.3f;
  o.size[1] = 0.4f;  // length 0.5
  o.life = 1.0f;
  o.fade = 2.0f;
  o.growthTime[0] = 4.0f;
  o.travelTime = 2.0f;
  o.direction = 0.5f;
  auto overlay = LoadOverlay(pfx::WriteOverlayPayload(o));
  ASSERT_NE(overlay, nullptr);
  ASSERT_EQ(overlay->GetParticles().size(), 3u);
  // At age 2 the particle is one second into its two second fade, so alpha is 0.5, and its width
  // has grown by 2 / 4 to 1.5. It has used its whole travel time and moved by its diagonal, 0.5,
  // along an angle of 0.5 measured from straight up, which is why y uses minus cos.
  overlay->Advance(2.0f, 1.0f, nullptr);
  for (const auto& p : overlay->GetParticles()) {
    EXPECT_FLOAT_EQ(p.x, 0.5f + std::sin(0.5f) * 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0.5f - std::cos(0.5f) * 0.5f);
    EXPECT_FLOAT_EQ(p.alpha, 0.5f);
    EXPECT_FLOAT_EQ(p.scaleX, 1.5f);
    EXPECT_EQ(p.scaleY, 1.0f);  // no growth time
    EXPECT_EQ(p.drawX, 0.5f);   // until prepared
  }
  // The draw fields are a copy that Advance leaves alone; PrepareSource brings them up to the
  // moved position.
  overlay->PrepareSource(nullptr, nullptr);
  EXPECT_EQ(overlay->GetParticles()[0].drawX, overlay->GetParticles()[0].x);
  overlay->Advance(1.0f, 1.0f, nullptr);  // age 3 = life + fade
  EXPECT_TRUE(overlay->GetParticles().empty());

  // Fade 0 and travel time 0: opaque and still until life, removed then.
  o.fade = 0.0f;
  o.travelTime = 0.0f;
  overlay = LoadOverlay(pfx::WriteOverlayPayload(o));
  // Both zero times must be handled apart, since they would otherwise be divisors. At age 1.0 the
  // particle goes at once: life + fade is 1.
  overlay->Advance(0.5f, 1.0f, nullptr);
  ASSERT_EQ(overlay->GetParticles().size(), 3u);
  EXPECT_EQ(overlay->GetParticles()[2].alpha, 1.0f);
  EXPECT_EQ(overlay->GetParticles()[2].x, 0.5f);
  overlay->Advance(0.5f, 1.0f, nullptr);
  EXPECT_TRUE(overlay->GetParticles().empty());
}

// Modes 1 and 3 multiply the colour by its alpha: 0.8 * 0.5 = 0.4. Modes 4 and 6 leave it alone
// and put the alpha into the adjustment, mode 4 in the last channel only and mode 6 in all four.
// Mode 5 does neither. The alpha of the colour itself stays 0.5 in each row.
TEST(PostEffect, BlendModeColourAdjustment) {
  const float rgba[4] = {0.8f, 0.4f, 0.2f, 0.5f};
  struct Case {
    int32_t mode;
    float color[4], adjust[4];
  };
  for (const Case& c :
       {Case{1, {0.4f, 0.2f, 0.1f, 0.5f}, {1, 1, 1, 1}}, Case{3, {0.4f, 0.2f, 0.1f, 0.5f}, {1, 1, 1, 1}},
        Case{4, {0.8f, 0.4f, 0.2f, 0.5f}, {1, 1, 1, 0.5f}}, Case{6, {0.8f, 0.4f, 0.2f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        Case{5, {0.8f, 0.4f, 0.2f, 0.5f}, {1, 1, 1, 1}}}) {
    float color[4], adjust[4];
    DspPostEffectBlendColors(c.mode, rgba, color, adjust);
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(color[k], c.color[k]) << "mode " << c.mode;
      EXPECT_FLOAT_EQ(adjust[k], c.adjust[k]) << "mode " << c.mode;
    }
  }
}

// Takes a text through parser, writer and loader. A # starts a comment that runs to the end of the
// line, and a lone - stands for an empty string.
TEST(PostEffectKit, TextSourceBuildsTheSequence) {
  pfx::Sequence s;
  std::string error;
  ASSERT_TRUE(
      pfx::ParseSequenceSource("duration 3 # seconds\neffect events\nkey 0 3 1 2 0.5 2 2 0.5\n"
                               "event 0.5 0 1 0 0 0 0 0 click.wav -\n",
                               s, error))
      << error;
  auto seq = Load(pfx::WriteSequence(s));
  ASSERT_TRUE(seq->IsLoaded()) << seq->GetError();
  EXPECT_EQ(seq->GetDuration(), 3.0f);
  const auto& events = static_cast<const CDspPostEffectEvents&>(*seq->GetEntries()[0].effect).GetEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data.strings[0], "click.wav");
  EXPECT_EQ(events[0].data.strings[1], "");
  // The error names the line, counted from 1, and quotes its text, so both are part of what
  // callers see.
  EXPECT_FALSE(pfx::ParseSequenceSource("effect sparkle\n", s, error));
  EXPECT_EQ(error, "line 1: cannot read \"effect sparkle\"");
}

// Every field a source line names lands in the effect: the loaded effect
// writes back what the writer makes of the same values.
TEST(PostEffectKit, TextSourceGivesGlowOverlayAndSlidesEveryField) {
  pfx::Sequence s;
  std::string error;
  ASSERT_TRUE(pfx::ParseSequenceSource(
      "effect glow 3 4 0.9 0.8 0.7 0.6 64 32 0.5 0.25 0.125\n"
      "effect overlay 2 4 2 sparks.tga -\n"
      "particles 0.4 0.6 0.1 5 3 1.5 0.25 0.75 0.5 0.2 0.1 0.3 0.7 0.2 1.25 2.5 0.5 0.25 4 1 1.5 0.4\n"
      "effect overlay 1 1 1 a.tga b.tga\n"
      "particles 0 0 0 1 0 1 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0\n"
      "effect slideshow\n"
      "slide flare.tga 1 0.5 2 3 0.1 0.2 0.5 1 0.9 0.8 0.7 0.25 -3 0.3 0.4 2 0.5 0.6 0.4 0 0.5\n"
      "slide - 5 0 1 0 0 0 1 1 1 1 1 0 0 0 0 1 1 1 1 1 0\n",
      s, error))
      << error;
  pfx::Glow glow;
  // The fixed false has no number in the source line; the line's last three numbers are the
  // thresholds.
  glow = {3, 4, {0.9f, 0.8f, 0.7f, 0.6f}, 64, 32, false, {0.5f, 0.25f, 0.125f}};
  pfx::Overlay sparks;
  sparks.scale = 2;
  sparks.grid[0] = 4;
  sparks.grid[1] = 2;
  sparks.images[0] = "sparks.tga";
  const float p[22] = {0.4f, 0.6f, 0.1f, 5,     3,    1.5f, 0.25f, 0.75f, 0.5f, 0.2f, 0.1f,
                       0.3f, 0.7f, 0.2f, 1.25f, 2.5f, 0.5f, 0.25f, 4,     1,    1.5f, 0.4f};
  // Lists the targets in the order of the numbers on a particles line. The two null slots are the
  // counts, which are integers and so cannot be reached through a float pointer; they are set by
  // hand below.
  float* fields[] = {&sparks.centre[0],
                     &sparks.centre[1],
                     &sparks.positionSpread,
                     nullptr,
                     nullptr,
                     &sparks.life,
                     &sparks.lifeSpread,
                     &sparks.fade,
                     &sparks.fadeSpread,
                     &sparks.size[0],
                     &sparks.size[1],
                     &sparks.sizeSpread,
                     &sparks.rotation,
                     &sparks.rotationSpread,
                     &sparks.growthTime[0],
                     &sparks.growthTime[1],
                     &sparks.growthSpread[0],
                     &sparks.growthSpread[1],
                     &sparks.travelTime,
                     &sparks.travelTimeSpread,
                     &sparks.direction,
                     &sparks.directionSpread};
  for (int k = 0; k < 22; ++k)
    if (fields[k] != nullptr) *fields[k] = p[k];
  sparks.baseCount = 5;
  sparks.extraCount = 3;
  // Naming a second image is what switches the flag on; the - in the first overlay leaves it off.
  // Fields not set here must have defaults equal to the line's numbers, such as a count of 1 and a
  // life of 1.
  pfx::Overlay tinted;
  tinted.images[0] = "a.tga";
  tinted.images[1] = "b.tga";
  tinted.secondImage = true;
  tinted.size[0] = tinted.size[1] = 1;
  tinted.centre[0] = tinted.centre[1] = 0;
  // The numbers on a slide line follow the member order of the struct: the timing first, then nine
  // values for the start state and nine for the end state.
  pfx::Slide flare{"flare.tga",
                   1,
                   0.5f,
                   2,
                   {3, 0.1f, 0.2f, 0.5f, {1, 0.9f, 0.8f, 0.7f}, 0.25f},
                   {-3, 0.3f, 0.4f, 2, {0.5f, 0.6f, 0.4f, 0}, 0.5f}};
  pfx::Slide blank{"", 5, 0, 1, {0, 0, 0, 1, {1, 1, 1, 1}, 0}, {0, 0, 0, 1, {1, 1, 1, 1}, 0}};
  const std::vector<uint8_t> expected[] = {pfx::WriteGlowPayload(glow), pfx::WriteOverlayPayload(sparks),
                                           pfx::WriteOverlayPayload(tinted),
                                           pfx::WriteSlideShowPayload({flare, blank})};
  auto seq = Load(pfx::WriteSequence(s));
  ASSERT_TRUE(seq->IsLoaded()) << seq->GetError();
  // Eight source lines make four effects: a particles line fills the overlay above it, and both
  // slide lines join one slide show.
  ASSERT_EQ(seq->GetEntries().size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    CBaseMemoryStreamOut out;
    seq->GetEntries()[k].effect->Write(out);
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()), expected[k])
        << "effect " << k;
  }
  // The glow line is one number short. Then come a particles line with no overlay before it, one
  // with too few numbers and a slide without its end state. The last slide is complete but follows
  // a glow, so it has no slide show to join.
  for (const char* bad : {"effect glow 3 4 0.9 0.8 0.7 0.6 64 32 0.5 0.25\n", "particles 0 0\n",
                          "effect overlay 2 4 2 sparks.tga -\nparticles 0 0 0 1\n",
                          "effect slideshow\nslide a.tga 1 0 1 0 0 0 1 1 1 1 1 0\n",
                          "effect glow 1 1 1 1 1 1 8 8 0 0 0\nslide a.tga 1 0 1 0 0 0 1 1 1 1 1 0 0 0 0 1 1 1 1 1 0\n"})
    EXPECT_FALSE(pfx::ParseSequenceSource(bad, s, error)) << bad;
}

}  // namespace post_effect_tests
