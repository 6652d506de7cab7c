/*
 * Collects the processor's vendor and feature bits and picks the interface language, keeping all
 * of it in one heap record. The constructor reads the identification registers, reduces them to
 * two flag sets, then maps the environment's locale in two steps: language code to primary number,
 * primary number to language id. The record exists from Create until Destroy. Neither takes a
 * lock, so they must not run at the same time as each other or as a reader.
 */
#include "code_shared/base/system_info.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace base_system_info {

CBaseSystemInfo* g_instance = nullptr;

// Windows primary language numbers of the POSIX language codes we know.
// Korean is listed so that it maps to its own number, which the language
// table does not hold.
struct LocaleLanguage {
  const char* m_code;
  uint8_t m_primaryLanguage;
};
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"en", 0x09}, {"c", 0x09},  {"posix", 0x09}, {"ja", 0x11}, {"de", 0x07}, {"fr", 0x0C}, {"es", 0x0A},
    {"pt", 0x16}, {"it", 0x10}, {"pl", 0x15},    {"ru", 0x19}, {"zh", 0x04}, {"ko", 0x12}, {"cs", 0x05},
};

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

// The locale part is not terminated, so its length is passed and must equal the code's: "d" does
// not match "de". Only the locale side is folded to lower case, so the table codes must be lower
// case.
bool SameLanguageCode(const char* locale, size_t length, const char* code) {
  if (std::strlen(code) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = locale[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != code[i]) return false;
  }
  return true;
}

void ReadCpuid(CBaseSystemInfo& info, CBaseCpuidLeaves& leaves) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return;
  leaves.m_maxStandardLeaf = eax;
  // The vendor name comes in the order EBX, EDX, ECX. It fills 12 of the 16 zeroed bytes, so it
  // stays terminated.
  std::memcpy(info.m_vendor, &ebx, 4);
  std::memcpy(info.m_vendor + 4, &edx, 4);
  std::memcpy(info.m_vendor + 8, &ecx, 4);
  if (leaves.m_maxStandardLeaf >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    leaves.m_standardEdx = edx;
    leaves.m_standardEcx = ecx;
  }
  leaves.m_maxExtendedLeaf = __get_cpuid_max(0x80000000u, nullptr);
  if (leaves.m_maxExtendedLeaf > 0x80000000u && __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0) {
    leaves.m_extendedEdx = edx;
  }
#else
  (void)info;
  (void)leaves;
#endif
}

}  // namespace base_system_info

CBaseSystemInfo::CBaseSystemInfo() {
  CBaseCpuidLeaves leaves;
  base_system_info::ReadCpuid(*this, leaves);
  // Every x86-64 operating system saves the SSE state, so SSE needs no probe
  // beyond the identification bit.
  ComputeFeatures(leaves, m_featuresA, m_featuresB);
  m_language = LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

void CBaseSystemInfo::Create() {
  if (base_system_info::g_instance == nullptr) base_system_info::g_instance = new CBaseSystemInfo();
}

void CBaseSystemInfo::Destroy() {
  delete base_system_info::g_instance;
  base_system_info::g_instance = nullptr;
}

CBaseSystemInfo* CBaseSystemInfo::Instance() { return base_system_info::g_instance; }

void CBaseSystemInfo::ComputeFeatures(const CBaseCpuidLeaves& leaves, uint8_t& featuresA, uint8_t& featuresB) {
  featuresA = 0;
  featuresB = 0;
  if (leaves.m_maxStandardLeaf >= 1) {
    const uint32_t edx = leaves.m_standardEdx;
    if (edx & (1u << 0)) featuresA |= kFeatureFpu;
    if (edx & (1u << 4)) featuresA |= kFeatureTsc;
    if (edx & (1u << 23)) featuresA |= kFeatureMmx;
    if (edx & (1u << 15)) featuresA |= kFeatureCmov;
    // SSE brings the MMX extensions with it, so one bit sets both flags; the extended leaf below
    // can set the second without SSE.
    if (edx & (1u << 25)) featuresA |= kFeatureSse | kFeatureMmxExtensions;
    if (edx & (1u << 19)) featuresB |= kFeatureClflush;
    if (edx & (1u << 26)) featuresB |= kFeatureSse2;
    if (leaves.m_standardEcx & (1u << 0)) featuresB |= kFeatureSse3;
  }
  if (leaves.m_maxExtendedLeaf > 0x80000000u) {
    const uint32_t edx = leaves.m_extendedEdx;
    if (edx & (1u << 31)) featuresA |= kFeature3DNow;
    if (edx & (1u << 30)) featuresA |= kFeature3DNowExtensions;
    if (edx & (1u << 22)) featuresA |= kFeatureMmxExtensions;
  }
}

// Ids follow table order: 0x04 gives 9. Two entries hold 0x00, so 0 gives 10 and never 11.
// Korean's 0x12 is in no entry and ends at 0.
int32_t CBaseSystemInfo::LanguageFromPrimaryNumber(uint8_t primaryLanguage) {
  for (int32_t id = 0; id < kBaseLanguageCount; ++id) {
    if (kBaseLanguages[id].m_primaryLanguage == primaryLanguage) return id;
  }
  return 0;
}

int32_t CBaseSystemInfo::LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  using namespace base_system_info;
  // The first non-empty variable decides alone: "xx" in LC_ALL gives 0 even when LANG names a
  // known language.
  const char* locale = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : IsSet(lang) ? lang : nullptr;
  if (locale == nullptr) return 0;
  // "de_DE.UTF-8@euro": the language is the part before territory, code set
  // and modifier.
  const size_t length = std::strcspn(locale, "_.@");
  for (const LocaleLanguage& entry : kLocaleLanguages) {
    if (SameLanguageCode(locale, length, entry.m_code)) return LanguageFromPrimaryNumber(entry.m_primaryLanguage);
  }
  return 0;
}
