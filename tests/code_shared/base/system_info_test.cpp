/*
 * Checks how the system record picks an interface language and processor features. The first three
 * tests feed tables of inputs to static functions, so they depend neither on the machine nor on
 * its environment. The last one creates the shared record itself, which reads LC_ALL and the
 * processor, and must therefore put the variable back and destroy the record. Languages are plain
 * numbers that index kBaseLanguages.
 */
#include "code_shared/base/system_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace system_info_test {

// The first variable that is neither null nor empty decides alone, in the order of the struct:
// with "pt_BR.UTF-8" before "de_DE.UTF-8" the result is 5, not 2. Case does not matter ("PL_pl"
// gives 7), but the code must have two letters: "deu" gives 0, like any language not recognised
// here.
TEST(SystemInfo, TheLanguageComesFromTheFirstSetLocaleVariable) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    int32_t language;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", 2},  {nullptr, "pt_BR.UTF-8", "de_DE.UTF-8", 5},
      {"fr_FR@euro", "pt_BR", "de_DE", 3},   {"", "", "es_ES.ISO-8859-15", 4},  // empty counts as not set
      {nullptr, nullptr, "en_GB.UTF-8", 0},  {nullptr, nullptr, "ja_JP.eucJP", 1},
      {nullptr, nullptr, "it", 6},           {nullptr, nullptr, "PL_pl", 7},
      {nullptr, nullptr, "ru_RU.KOI8-R", 8}, {nullptr, nullptr, "zh_CN.GB18030", 9},
      {nullptr, nullptr, "cs_CZ.UTF-8", 12}, {nullptr, nullptr, "ko_KR.UTF-8", 0},  // never detected, only chosen later
      {nullptr, nullptr, "C.UTF-8", 0},      {"POSIX", nullptr, nullptr, 0},
      {nullptr, nullptr, "nl_NL.UTF-8", 0},  {nullptr, nullptr, "deu", 0},
      {nullptr, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    // A dash stands for a null pointer, so the trace tells an unset variable from an empty one.
    SCOPED_TRACE(testing::Message() << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
                                    << (c.lang ? c.lang : "-"));
    EXPECT_EQ(CBaseSystemInfo::LanguageFromLocale(c.lcAll, c.lcMessages, c.lang), c.language);
  }
}

TEST(SystemInfo, PrimaryLanguageNumbersMapToTheFirstEqualEntry) {
  const struct {
    uint8_t primary;
    int32_t language;
  } cases[] = {{0x07, 2}, {0x16, 5}, {0x09, 0}, {0x11, 1}, {0x04, 9}, {0x00, 10}, {0x12, 0}, {0x05, 12}, {0x7F, 0}};
  for (const auto& c : cases) {
    // Without the cast a uint8_t would be printed as a character.
    EXPECT_EQ(CBaseSystemInfo::LanguageFromPrimaryNumber(c.primary), c.language) << int(c.primary);
  }
  EXPECT_STREQ(kBaseLanguages[2].m_upperCode, "GER");
  EXPECT_STREQ(kBaseLanguages[11].m_lowerCode, "kor");
}

TEST(SystemInfo, FeatureBitsFollowTheIdentificationLeaves) {
  using I = CBaseSystemInfo;
  const uint32_t allEdx = 0xFFFFFFFFu;
  const struct {
    const char* what;
    // The first and fourth numbers say how far the others count. With 0 in the first, even words
    // with all bits set yield no feature; the last word is used at 0x80000001 in the fourth, but
    // not at 0x80000000.
    CBaseCpuidLeaves leaves;
    uint8_t a;
    uint8_t b;
  } cases[] = {
      {"nothing reported", {0, allEdx, allEdx, 0, allEdx}, 0, 0},
      {"fpu, tsc, mmx, cmov",
       {1, (1u << 0) | (1u << 4) | (1u << 23) | (1u << 15), 0, 0, 0},
       I::kFeatureFpu | I::kFeatureTsc | I::kFeatureMmx | I::kFeatureCmov,
       0},
      {"sse sets two bits", {1, 1u << 25, 0, 0, 0}, I::kFeatureSse | I::kFeatureMmxExtensions, 0},
      {"set B", {1, (1u << 19) | (1u << 26), 1u, 0, 0}, 0, I::kFeatureClflush | I::kFeatureSse2 | I::kFeatureSse3},
      {"no extended leaves", {1, 0, 0, 0x80000000u, allEdx}, 0, 0},
      {"extended",
       {1, 0, 0, 0x80000001u, (1u << 31) | (1u << 30) | (1u << 22)},
       I::kFeature3DNow | I::kFeature3DNowExtensions | I::kFeatureMmxExtensions,
       0},
  };
  for (const auto& c : cases) {
    // The odd start values show that ComputeFeatures overwrites both results; adding bits to them
    // would leave 0xEE behind.
    uint8_t a = 0xEE, b = 0xEE;
    CBaseSystemInfo::ComputeFeatures(c.leaves, a, b);
    EXPECT_EQ(a, c.a) << c.what;
    EXPECT_EQ(b, c.b) << c.what;
  }
}

TEST(SystemInfo, TheRecordReadsThisProcessorAndTheEnvironmentOnce) {
  const char* saved = std::getenv("LC_ALL");
  // Copied at once, because the pointer from getenv may become invalid with the next setenv.
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  // Expects that no record exists yet: as the second Create shows, an existing one is kept with
  // the language it already has.
  CBaseSystemInfo::Create();
  CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_language, 8);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  CBaseSystemInfo::Create();
  EXPECT_EQ(CBaseSystemInfo::Instance(), info);
  EXPECT_EQ(info->m_language, 8);
#if defined(__x86_64__)
  // The processor identifies its vendor with twelve characters, and SSE and SSE2 belong to every
  // x86-64 processor, so these hold on any such machine.
  EXPECT_EQ(std::strlen(info->m_vendor), 12u);
  EXPECT_TRUE(info->m_featuresA & CBaseSystemInfo::kFeatureSse);
  EXPECT_TRUE(info->m_featuresB & CBaseSystemInfo::kFeatureSse2);
#endif
  CBaseSystemInfo::Destroy();
  EXPECT_EQ(CBaseSystemInfo::Instance(), nullptr);
  if (saved != nullptr) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    // A variable that was not set before is removed again instead of being left empty.
    unsetenv("LC_ALL");
  }
}

}  // namespace system_info_test
