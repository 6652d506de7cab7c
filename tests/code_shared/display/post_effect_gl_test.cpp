// Post effects on the headless GL device, run by a screen view's post-effect
// pass; expected pixels come from the effects' formulas.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/post_effect_glow.h"
#include "code_shared/display/post_effect_grading.h"
#include "code_shared/display/post_effect_overlay.h"
#include "code_shared/display/post_effect_sequence.h"
#include "code_shared/display/post_render.h"
#include "code_shared/display/view.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/shader_variants_compile.h"
#include "tests/code_shared/display/texture_fixtures.h"
#include "tools/pfx/pfx_writer.h"

namespace post_effect_gl_tests {

namespace pfx = Kit::Pfx;
constexpr uint32_t kSize = 32;

struct SequencePostRender : CDspPostRender {
  std::vector<CDspPostEffectSequence*> sequences;
  void CollectPostEffects(std::vector<CDspPostEffect*>& effects) override {
    for (CDspPostEffectSequence* s : sequences) s->CollectActiveEffects(effects);
  }
};

class PostEffectGl : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/kst_postfx_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    folder_ = templ;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    SetDirect3DFactory(GlDirect3DCreate9);
    ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
    CDspDisplaySettings settings;
    settings.width = kSize;
    settings.height = kSize;
    ASSERT_TRUE(Main()->CreateDevice(settings)) << "no GL device";
    ASSERT_TRUE(Main()->BeginFrame());
    view_ = Main()->CreateScreenView(0, 0xFFFFFFFFu);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    sequences_.clear();
    delete view_;
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  static CDspMainDX9* Main() { return static_cast<CDspMainDX9*>(CDspMain::Instance); }

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // A running sequence of the entries, each with one key over the whole run.
  CDspPostEffectSequence& Start(std::vector<pfx::Entry> entries, float step) {
    pfx::Sequence s;
    s.duration = 100.0f;
    s.entries = std::move(entries);
    const auto bytes = pfx::WriteSequence(s);
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    sequences_.push_back(std::make_unique<CDspPostEffectSequence>(stream));
    CDspPostEffectSequence& seq = *sequences_.back();
    EXPECT_TRUE(seq.IsLoaded()) << seq.GetError();
    seq.Start();
    seq.Update(step, nullptr);
    return seq;
  }

  // Clears the screen view to `clear`, ends it with the sequences as its post
  // render and reads the frame back (0xRRGGBB).
  std::vector<uint32_t> Run(uint32_t clear) {
    SequencePostRender post;
    for (auto& s : sequences_) post.sequences.push_back(s.get());
    EXPECT_TRUE(view_->Begin(1, true, true));
    view_->Clear(3, clear);
    view_->End(&post, true);
    std::vector<uint32_t> pixels = ReadDeviceBackBuffer(Main()->GetDeviceObject());
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
  }

  static void ExpectAll(const std::vector<uint32_t>& pixels, const float rgb[3], int tolerance) {
    ASSERT_EQ(pixels.size(), kSize * kSize);
    int wrong = 0;
    uint32_t sample = 0;
    for (uint32_t p : pixels) {
      const int got[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
      bool ok = true;
      for (int k = 0; k < 3; ++k) ok = ok && std::abs(got[k] - int(std::lround(rgb[k] * 255.0f))) <= tolerance;
      if (!ok) {
        ++wrong;
        sample = p;
      }
    }
    EXPECT_EQ(wrong, 0) << std::hex << "e.g. 0x" << sample << " against " << std::dec << rgb[0] * 255 << ", "
                        << rgb[1] * 255 << ", " << rgb[2] * 255;
  }

  static pfx::Key WholeRun(float fadeIn = 0.0f) { return pfx::Key{0, 100, 0, 1, fadeIn, 0, 1, 0}; }

  // One overlay particle at the centre covering the middle half of the
  // screen, half faded (one second into a two-second fade), of image 0 cut
  // into `columns` cells; the frame cleared to `clear` as it is drawn.
  std::vector<uint32_t> RunOneParticle(pfx::Overlay o, float columns, uint32_t clear,
                                       const CDspPostEffectOverlay*& overlay) {
    o.grid[0] = columns;
    o.size[0] = o.size[1] = 0.5f;
    o.life = 1.0f;
    o.fade = 2.0f;
    CDspPostEffectSequence& seq =
        Start({pfx::Entry{pfx::kOverlayCode, pfx::WriteOverlayPayload(o), {WholeRun()}}}, 2.0f);
    overlay = static_cast<const CDspPostEffectOverlay*>(seq.GetEntries()[0].effect.get());
    EXPECT_EQ(overlay->GetParticles().size(), 1u);
    return Run(clear);
  }

  CDspView* view_ = nullptr;
  std::vector<std::unique_ptr<CDspPostEffectSequence>> sequences_;
  std::filesystem::path folder_, previous_;
};

constexpr uint32_t kFrame = 0xFF336699u;
constexpr float kFrameRgb[3] = {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f};

TEST_F(PostEffectGl, IdentityMatrixLeavesTheFrameUnchanged) {
  Start({pfx::Entry{pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(pfx::ColorMatrix{}), {WholeRun()}}}, 0.5f);
  const auto pixels = Run(kFrame);
  ASSERT_FALSE(pixels.empty());
  for (uint32_t p : pixels) ASSERT_EQ(p, 0x336699u);
}

TEST_F(PostEffectGl, ColourMatrixBlendsByTheKeyWeight) {
  pfx::ColorMatrix m;
  const float rows[3][4] = {{0, 0, 1, 0}, {0.5f, 0.5f, 0, 0.1f}, {0, 0, 0, 0.25f}};  // red from blue, ...
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m.rows[r][c] = rows[r][c];
  // Linear fade-in over 2 s, one second in: weight 0.5.
  CDspPostEffectSequence& seq =
      Start({pfx::Entry{pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(m), {WholeRun(2.0f)}}}, 1.0f);
  ASSERT_FLOAT_EQ(seq.GetEntries()[0].effect->GetWeight(), 0.5f);
  float expected[3];
  for (int r = 0; r < 3; ++r) {
    float graded = rows[r][3];
    for (int c = 0; c < 3; ++c) graded += rows[r][c] * kFrameRgb[c];
    expected[r] = kFrameRgb[r] + (graded - kFrameRgb[r]) * 0.5f;
  }
  ExpectAll(Run(kFrame), expected, 1);
}

TEST_F(PostEffectGl, EffectsChainEachReadingThePreviousResult) {
  pfx::ColorMatrix swap;  // red and blue exchanged
  const float rows[3][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};
  pfx::ColorMatrix half;  // everything halved
  const float halfRows[3][4] = {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      swap.rows[r][c] = rows[r][c];
      half.rows[r][c] = halfRows[r][c];
    }
  }
  Start({pfx::Entry{pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(swap), {WholeRun()}},
         pfx::Entry{pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(half), {WholeRun()}}},
        0.5f);
  const float expected[3] = {kFrameRgb[2] * 0.5f, kFrameRgb[1] * 0.5f, kFrameRgb[0] * 0.5f};
  ExpectAll(Run(kFrame), expected, 1);
}

TEST_F(PostEffectGl, GammaRampLooksEachChannelUpAndFadesByTheColourAlpha) {
  // Two texels per row: red falls from 255 to 0, green and blue rise.
  dsp_texture_test::DdsLayout layout;
  layout.width = 2;
  layout.height = 1;
  WriteFile("ramp.dds", dsp_texture_test::MakeDds(layout, [](uint32_t, uint32_t, uint32_t i) {
              const uint32_t texel = i / 4, channel = i % 4;  // b, g, r, a
              if (channel == 3) return uint8_t(255);
              if (channel == 2) return uint8_t(texel == 0 ? 255 : 0);
              return uint8_t(texel == 0 ? 0 : 255);
            }));
  const float color[4] = {1.0f, 0.5f, 1.0f, 0.8f};
  Start({pfx::Entry{pfx::kGammaRampCode, pfx::WriteGammaRampPayload(color, "ramp.dds"), {WholeRun()}}}, 0.5f);
  float expected[3];
  for (int k = 0; k < 3; ++k) {
    // Linear filtering between the two texel centres at 0.25 and 0.75.
    const float t = std::clamp(2.0f * kFrameRgb[k] - 0.5f, 0.0f, 1.0f);
    const float ramp = k == 0 ? 1.0f - t : t;
    expected[k] = kFrameRgb[k] + (ramp * color[k] - kFrameRgb[k]) * color[3];
  }
  ExpectAll(Run(kFrame), expected, 2);
}

TEST_F(PostEffectGl, LayersAddTheirColourBeforeTheMatrix) {
  dsp_texture_test::DdsLayout layout;
  WriteFile("tint.dds", dsp_texture_test::MakeDds(layout, [](uint32_t, uint32_t, uint32_t i) {
              const uint8_t bgra[4] = {0, 0x20, 0x40, 0xFF};
              return bgra[i % 4];
            }));
  WriteFile("clear.dds", dsp_texture_test::MakeDds(layout, [](uint32_t, uint32_t, uint32_t) { return uint8_t(0); }));
  pfx::ColorMatrix m;
  m.layersOn = true;
  m.layers[0].texture = "tint.dds";
  m.layers[1].texture = "clear.dds";
  m.layers[2].texture = "clear.dds";
  Start({pfx::Entry{pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(m), {WholeRun()}}}, 0.5f);
  const float expected[3] = {kFrameRgb[0] + 0x40 / 255.0f, kFrameRgb[1] + 0x20 / 255.0f, kFrameRgb[2]};
  ExpectAll(Run(kFrame), expected, 1);
}

TEST_F(PostEffectGl, BlurSpreadsAnEdgeByTheTentKernelPerPass) {
  struct Case {
    int32_t passes;
    float weight;
    std::vector<float> blueShare;  // columns 13 to 18
  };
  const Case cases[] = {
      {0, 1.0f, {0, 0, 0.25f, 0.75f, 1, 1}},
      {1, 1.0f, {0, 1.0f / 16, 5.0f / 16, 11.0f / 16, 15.0f / 16, 1}},
      {0, 0.5f, {0, 0, 0.125f, 0.375f, 0.5f, 0.5f}},  // blended over the frame by the weight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.passes << " passes, weight " << c.weight);
    sequences_.clear();
    pfx::Blur blur;
    blur.passes = c.passes;
    blur.width = kSize;
    blur.height = kSize;
    // Weight from a linear fade-in of 2 s.
    Start({pfx::Entry{pfx::kBlurCode, pfx::WriteBlurPayload(blur), {WholeRun(c.weight < 1.0f ? 2.0f : 0.0f)}}},
          c.weight < 1.0f ? 1.0f : 0.5f);
    // Left half red, right half blue: blur pixels come from the frame after
    // the first effect reads it; the composite blends over the red-only half.
    SequencePostRender post;
    for (auto& s : sequences_) post.sequences.push_back(s.get());
    ASSERT_TRUE(view_->Begin(1, true, true));
    view_->Clear(3, 0xFFFF0000u);
    const D3DRECT right{16, 0, 32, 32};
    Main()->GetDeviceObject()->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    view_->End(&post, true);
    std::vector<uint32_t> pixels = ReadDeviceBackBuffer(Main()->GetDeviceObject());
    ASSERT_EQ(pixels.size(), kSize * kSize);
    for (uint32_t row : {0u, 15u, 31u}) {
      for (int col = 13; col <= 18; ++col) {
        const float share = c.blueShare[size_t(col - 13)];
        // Where the frame is blue the weighted blend keeps the blue part.
        const float frameBlue = col >= 16 ? 1.0f : 0.0f;
        const float blue = c.weight < 1.0f ? frameBlue + (share / c.weight * 1.0f - frameBlue) * c.weight : share;
        const uint32_t p = pixels[row * kSize + uint32_t(col)];
        EXPECT_NEAR(int(p & 0xFF), blue * 255.0f, 1.5f) << "row " << row << " column " << col;
        EXPECT_NEAR(int(p >> 16 & 0xFF), (1.0f - blue) * 255.0f, 1.5f) << "row " << row << " column " << col;
      }
    }
  }
}

TEST_F(PostEffectGl, EveryVariantOfTheGlowShadersCompiles) {
  ExpectEveryVariantCompiles(Main()->GetDeviceObject(), {
                                                            [] { return new CShdVS_Glow; },
                                                            [] { return new CShdPS_Glow; },
                                                            [] { return new CShdPS_Alpha; },
                                                            [] { return new CShdPS_GlowBlur; },
                                                            [] { return new CShdPS_AddToScreen; },
                                                        });
}

TEST_F(PostEffectGl, GlowAddsWhatLiesAboveTheThreshold) {
  // Frame (0.8, 0.4, 0.2) over threshold 0.5: the bright pass keeps
  // (0.6, 0, 0); tinted by 0.25 in red and added, faded by the weight.
  pfx::Glow glow;
  glow.width = 8;
  glow.height = 8;
  glow.color[0] = 0.25f;
  for (float& t : glow.threshold) t = 0.5f;
  const float frame[3] = {0xCC / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f};
  for (int32_t passes : {0, 3}) {
    for (float weight : {1.0f, 0.5f}) {
      SCOPED_TRACE(testing::Message() << passes << " passes, weight " << weight);
      sequences_.clear();
      glow.passes = passes;
      CDspPostEffectSequence& seq =
          Start({pfx::Entry{pfx::kGlowCode, pfx::WriteGlowPayload(glow), {WholeRun(weight < 1.0f ? 2.0f : 0.0f)}}},
                weight < 1.0f ? 1.0f : 0.5f);
      const float expected[3] = {frame[0] + (frame[0] - 0.5f) / 0.5f * 0.25f * weight, frame[1], frame[2]};
      ExpectAll(Run(0xFFCC6633u), expected, 1);
      EXPECT_EQ(static_cast<const CDspPostEffectGlow&>(*seq.GetEntries()[0].effect).GetPassCounter(), passes);
    }
  }
}

TEST_F(PostEffectGl, SlidesBlendInFileOrderWithTheirFades) {
  dsp_texture_test::DdsLayout layout;
  WriteFile("white.dds", dsp_texture_test::MakeDds(layout, [](uint32_t, uint32_t, uint32_t) { return uint8_t(255); }));
  // A red slide at full alpha, then a green one half faded in, both alpha
  // blended over the whole frame; a third slide outside its window.
  pfx::Slide red;
  red.texture = "white.dds";
  red.duration = 10.0f;
  red.from.color[1] = red.from.color[2] = red.to.color[1] = red.to.color[2] = 0.0f;
  pfx::Slide green = red;
  green.from.color[0] = green.to.color[0] = 0.0f;
  green.from.color[1] = green.to.color[1] = 1.0f;
  green.from.fade = 0.2f;  // two seconds in
  pfx::Slide later = red;
  later.start = 5.0f;
  Start({pfx::Entry{pfx::kSlideShowCode, pfx::WriteSlideShowPayload({red, green, later}), {WholeRun()}}}, 1.0f);
  const float expected[3] = {0.5f, 0.5f, 0.0f};
  ExpectAll(Run(kFrame), expected, 1);
}

// Channels off by more than 1 in the square [lo, hi) of the frame against
// `inside` and, with `outside`, elsewhere against it.
int WrongChannels(const std::vector<uint32_t>& pixels, uint32_t lo, uint32_t hi, const float inside[3],
                  const float* outside) {
  int wrong = 0;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      const bool covered = x >= lo && x < hi && y >= lo && y < hi;
      const float* want = covered ? inside : outside;
      if (want == nullptr) continue;
      const uint32_t p = pixels[y * kSize + x];
      const int got[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
      for (int k = 0; k < 3; ++k) wrong += std::abs(got[k] - int(std::lround(want[k] * 255.0f))) > 1;
    }
  }
  return wrong;
}

TEST_F(PostEffectGl, OverlayParticleFadesItsCellOverTheFrame) {
  WriteFile("yellow.dds", dsp_texture_test::MakeDds(dsp_texture_test::DdsLayout{}, [](uint32_t, uint32_t, uint32_t i) {
              return uint8_t(i % 4 == 0 ? 0 : 255);  // b, g, r, a
            }));
  pfx::Overlay o;
  o.images[0] = "yellow.dds";
  const CDspPostEffectOverlay* overlay = nullptr;
  const auto pixels = RunOneParticle(o, 1.0f, kFrame, overlay);
  ASSERT_FLOAT_EQ(overlay->GetParticles()[0].alpha, 0.5f);
  ASSERT_EQ(pixels.size(), kSize * kSize);
  const float inside[3] = {(kFrameRgb[0] + 1.0f) * 0.5f, (kFrameRgb[1] + 1.0f) * 0.5f, kFrameRgb[2] * 0.5f};
  EXPECT_EQ(WrongChannels(pixels, kSize / 4, kSize * 3 / 4, inside, kFrameRgb), 0);
}

TEST_F(PostEffectGl, OverlayWithTheSecondImageTintsItsCellByTheFrame) {
  // A 4 x 4 image, the left half yellow and the right half white, cut into
  // two cells; the particle's cell comes from the spawn. Only the middle of
  // the particle is checked, away from filtering across the cells' border.
  WriteFile("cells.dds", dsp_texture_test::MakeDds(dsp_texture_test::DdsLayout{}, [](uint32_t, uint32_t, uint32_t i) {
              return uint8_t(i % 4 == 0 && i / 4 % 4 < 2 ? 0 : 255);  // b, g, r, a
            }));
  WriteFile("grey.dds", dsp_texture_test::MakeDds(dsp_texture_test::DdsLayout{},
                                                  [](uint32_t, uint32_t, uint32_t) { return uint8_t(128); }));
  pfx::Overlay o;
  o.images[0] = "cells.dds";
  o.images[1] = "grey.dds";
  o.secondImage = true;
  const CDspPostEffectOverlay* overlay = nullptr;
  const auto pixels = RunOneParticle(o, 2.0f, kFrame, overlay);
  ASSERT_EQ(pixels.size(), kSize * kSize);
  ASSERT_NE(overlay->GetImage(1), nullptr);
  const float cellBlue = overlay->GetParticles()[0].cellOriginU == 0.0f ? 0.0f : 1.0f;
  // Over a flat frame any shift reads the same colour: cell x frame.
  const float inside[3] = {kFrameRgb[0], kFrameRgb[1], kFrameRgb[2] * (1.0f + cellBlue) * 0.5f};
  EXPECT_EQ(WrongChannels(pixels, kSize / 2 - 2, kSize / 2 + 2, inside, nullptr), 0);
  EXPECT_EQ(pixels[0], 0x336699u);
}

}  // namespace post_effect_gl_tests
