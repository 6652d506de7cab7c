/*
 * Renders small tune sources with Kit::RenderTuneSource and measures the samples instead of
 * comparing recordings. Pitch is judged by zero crossings, loudness by the peak within a time
 * window and length by the sample count. Sources that must fail are matched by how their message
 * begins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/tune/tune_source.h"

namespace tune_source_test {

// A function that returns a value cannot use ASSERT_TRUE, so a failed render is reported and the
// tune returned anyway; callers that index it check its size first or rely on a good source.
Kit::Tune Render(const std::string& source) {
  Kit::Tune tune;
  std::string error;
  EXPECT_TRUE(Kit::RenderTuneSource(source, tune, error)) << error;
  return tune;
}

// The largest magnitude between two times, in seconds.
float Peak(const Kit::Tune& tune, double from, double to) {
  float peak = 0.0f;
  // The window excludes its end, so `to` may equal the tune's length but must not exceed it.
  for (size_t i = static_cast<size_t>(from * tune.m_rate); i < static_cast<size_t>(to * tune.m_rate); ++i) {
    peak = std::max(peak, std::fabs(tune.m_samples[i]));
  }
  return peak;
}

TEST(TuneSource, ANoteSoundsAtItsPitchForItsBeats) {
  // One beat a second; A4 is 440 Hz, so a quarter period in it peaks.
  const Kit::Tune tune = Render("rate 8000\ntempo 60\npart sine 0.5 0 0\nA4:1 - # a rest\n");
  EXPECT_EQ(tune.m_rate, 8000u);
  ASSERT_EQ(tune.m_samples.size(), 16000u);
  int crossings = 0;
  // A sine changes sign twice a period, so 440 periods in the first second give about 880; the
  // ends may add or lose one.
  for (size_t i = 1; i < 8000; ++i) crossings += (tune.m_samples[i - 1] < 0.0f) != (tune.m_samples[i] < 0.0f);
  EXPECT_NEAR(crossings, 880, 2);
  // A period is 8000 / 440 = 18.18 samples, so 5.25 periods land on sample 95, close enough to the
  // crest for the 0.01 tolerance.
  EXPECT_NEAR(tune.m_samples[static_cast<size_t>(8000.0 / 440.0 * 5.25)], 0.5f, 0.01f);
  EXPECT_EQ(Peak(tune, 1.0, 2.0), 0.0f);
}

TEST(TuneSource, SharpsFlatsChordsAndLoopsMakeTheirLengthAndAReleaseWrapsToTheStart) {
  struct Case {
    const char* source;
    double seconds;
  };
  // At tempo 120 a beat is half a second: 2 + 0.5 beats make 1.25 s. Loop 3 plays the one beat
  // before it three times in all, and E4 brings it to 4 s. Parts start together, so the sine's 3 s
  // outlast the noise's 4 x 0.5 s.
  for (const Case& c : {Case{"tempo 120\npart square 0.2 0 0\nF#4+Bb4:2 C5:0.5", 1.25},
                        Case{"tempo 60\npart saw 0.2 0 0\nC4:0.5 D4:0.5\nloop 3\nE4", 4.0},
                        Case{"tempo 60\npart noise 0.2 0 0\nx:0.25 -:0.25\nloop 4\npart sine 0.1 0 0\nC4:3", 3.0}}) {
    // None of these sources sets a rate, so the default of 44100 applies.
    EXPECT_NEAR(static_cast<double>(Render(c.source).m_samples.size()) / 44100.0, c.seconds, 1e-4) << c.source;
  }
  // A release of half a second after a note that ends the tune sounds again
  // at its start, so that the tune loops without a click.
  const Kit::Tune tail = Render("tempo 60\npart triangle 0.5 0 0.5\n- C4");
  EXPECT_GT(Peak(tail, 0.0, 0.45), 0.05f);
  EXPECT_EQ(Peak(tail, 0.5, 1.0), 0.0f);
  EXPECT_GT(Peak(tail, 1.0, 2.0), 0.45f);
}

TEST(TuneSource, WhatCannotBePlayedIsRefusedNamingTheLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  // C4:64 at tempo 20 lasts 64 x 3 = 192 s, within the limit until the loop makes it 1920 s. That
  // message and the ones about missing parts or notes concern the whole tune and name no line.
  const Case cases[] = {
      {"", "no part"},
      {"rate 100\n", "line 1: rate wants"},
      {"part flute 0.5 0 0\n", "line 1: part wants"},
      {"part sine 1.5 0 0\n", "line 1: part wants"},
      {"C4\n", "line 1: notes before"},
      {"part sine 0.5 0 0\ntempo 90\n", "line 2: tempo must come before"},
      {"part sine 0.5 0 0\nH4\n", "line 2: \"H4\" is no note"},
      {"part sine 0.5 0 0\nC9\n", "line 2: \"C9\" is no note"},
      {"part sine 0.5 0 0\nC4:0\n", "line 2: \"C4:0\" is no note"},
      {"part sine 0.5 0 0\nx\n", "line 2: \"x\" is no note"},
      {"part noise 0.5 0 0\nC4\n", "line 2: \"C4\" is no note"},
      {"part sine 0.5 0 0\nC4\nloop 0\n", "line 3: loop wants"},
      {"part sine 0.5 0 0\nC4\nloop 2.5\n", "line 3: loop wants"},
      {"part sine 0.5 0 0\n", "the tune has no notes"},
      {"tempo 20\npart sine 0.5 0 0\nC4:64\nloop 10\n", "the tune lasts longer than 600 s"},
      {"part sine 0.5 0 0\nC4\nloop 1001\n", "line 3: loop wants"},
      {nullptr, "line 3: too many notes"},
  };
  // Each note written once, then repeated past the limit of 100000.
  std::string many = "part sine 0.5 0 0\n";
  // A loop count of 1001 is refused by itself, so it takes 101 notes x 1000 = 101000 to pass the
  // note limit.
  for (int i = 0; i < 101; ++i) many += "C4:0.0625 ";
  many += "\nloop 1000\n";
  for (Case c : cases) {
    // The case is a copy, so the row with a null source can be pointed at the generated text.
    if (c.source == nullptr) c.source = many.c_str();
    Kit::Tune tune;
    std::string error;
    EXPECT_FALSE(Kit::RenderTuneSource(c.source, tune, error)) << c.source;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " gave: " << error;
  }
}

}  // namespace tune_source_test
