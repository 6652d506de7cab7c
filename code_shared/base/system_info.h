#pragma once

#include <cstdint>

// Interface language identifiers (0 to 12) with the codes that name them in
// text tables and the primary language number that start-up detection
// compares.
struct CBaseLanguage {
  const char* m_upperCode;
  const char* m_lowerCode;
  uint8_t m_primaryLanguage;
};
inline constexpr int32_t kBaseLanguageCount = 13;
inline constexpr CBaseLanguage kBaseLanguages[kBaseLanguageCount] = {
    {"ENG", "eng", 0x09}, {"JAP", "jap", 0x11}, {"GER", "ger", 0x07}, {"FRA", "fra", 0x0C}, {"SPA", "spa", 0x0A},
    {"POR", "por", 0x16}, {"ITA", "ita", 0x10}, {"POL", "pol", 0x15}, {"RUS", "rus", 0x19}, {"CHN", "chn", 0x04},
    {"CHN", "chn", 0x00}, {"KOR", "kor", 0x00}, {"CZE", "cze", 0x05},
};

// Processor identification registers of the leaves the features come from.
struct CBaseCpuidLeaves {
  uint32_t m_maxStandardLeaf = 0;  // leaf 0 EAX
  uint32_t m_standardEdx = 0;      // leaf 1
  uint32_t m_standardEcx = 0;      // leaf 1
  uint32_t m_maxExtendedLeaf = 0;  // leaf 0x80000000 EAX
  uint32_t m_extendedEdx = 0;      // leaf 0x80000001
};

// Processor vendor and features, and the interface language. Created once at
// start-up; the language is read directly by the interface and replaced by
// the program entry when the online platform names one.
class CBaseSystemInfo {
 public:
  // Feature set A.
  static constexpr uint8_t kFeatureFpu = 0x01;
  static constexpr uint8_t kFeatureTsc = 0x02;
  static constexpr uint8_t kFeatureMmx = 0x04;
  static constexpr uint8_t kFeatureCmov = 0x08;
  static constexpr uint8_t kFeature3DNow = 0x10;
  static constexpr uint8_t kFeatureSse = 0x20;
  static constexpr uint8_t kFeatureMmxExtensions = 0x40;
  static constexpr uint8_t kFeature3DNowExtensions = 0x80;
  // Feature set B.
  static constexpr uint8_t kFeatureClflush = 0x01;
  static constexpr uint8_t kFeatureSse2 = 0x02;
  static constexpr uint8_t kFeatureSse3 = 0x04;

  // Reads the processor and the language from the environment.
  CBaseSystemInfo();

  // Creates the record once; later calls do nothing.
  static void Create();
  static void Destroy();
  // The record, or null before Create.
  static CBaseSystemInfo* Instance();

  // Feature sets from the identification registers.
  static void ComputeFeatures(const CBaseCpuidLeaves& leaves, uint8_t& featuresA, uint8_t& featuresB);
  // The first language whose primary number equals the given one; 0 if none.
  static int32_t LanguageFromPrimaryNumber(uint8_t primaryLanguage);
  // The language of the first set (non-empty) of LC_ALL, LC_MESSAGES and LANG
  // (each may be null), such as "de_DE.UTF-8"; 0 when none is set or its
  // language is not in the table.
  static int32_t LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);

  int32_t m_language = 0;
  char m_vendor[16] = {};
  uint8_t m_featuresA = 0;
  uint8_t m_featuresB = 0;
};
