#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Logic::KS {

class CCatalogue;

// Attribute and skill indices of the first ten values; Detect follows them.
inline constexpr int32_t kCharacterAttributeCount = 10;
inline constexpr int32_t kDefinitionStatCount = 11;
inline constexpr int32_t kDefinitionStatDetect = 10;
inline constexpr int32_t kDefinitionAppearanceCount = 7;  // Cap, Head, Glasses, Torso, Vest, Legs, Feet
inline constexpr size_t kDefinitionMaxTraits = 3;
inline constexpr int32_t kTraitCount = 36;

enum ERelatedPerson : int32_t {
  kRelatedHated0 = 0,
  kRelatedHated1,
  kRelatedDisliked0,
  kRelatedDisliked1,
  kRelatedLiked0,
  kRelatedLiked1,
  kRelatedPersonCount,
};

// One person of the campaign as "characters.txt" describes them. Read-only
// after reading, apart from the hiring price and equipment value that the
// catalogue computes once the item records exist.
class CCharacterDefinition {
 public:
  CCharacterDefinition(std::string name, int32_t side) : name(std::move(name)), side(side) {}

  // Sum of the values of the starting items the catalogue knows (ammunition
  // as a full box), then hiring price = HiringFee + that sum.
  void ComputeEquipmentValue(const CCatalogue& catalogue);
  bool IsHireable() const { return side == 0 && hiringFee > 0; }

  // Agility .. Mechanics, then Detect.
  int32_t stats[kDefinitionStatCount] = {55, 55, 55, 55, 55, 55, 55, 55, 55, 55, 55};
  int32_t hiringPrice = 0;
  int32_t equipmentValue = 0;
  int32_t hiringFee = 0;
  int32_t hiringDeathRate = 0;
  int32_t hiringReputation = 0;
  int32_t voiceType = -1;
  int32_t portrait = -1;
  int32_t facialAnimType = 0;
  int32_t textIndex = -1;
  int32_t eyeColor = 0;
  int32_t rejectAnswer = -1;
  // Cap, Head, Glasses, Torso, Vest, Legs, Feet.
  int32_t appearance[kDefinitionAppearanceCount] = {-1, -1, -1, -1, -1, -1, -1};
  int32_t xpForKilling = 100;
  int32_t level = 1;
  int32_t unlockTrader = 0;
  int32_t traderMoney = 0;
  int32_t recruitAchievement = -1;  // the file's value minus 1
  std::string name;
  int32_t npcType = 0;
  int32_t gender = 0;
  int32_t skinColor = 0;
  int32_t side = 0;
  std::string relatedPersons[kRelatedPersonCount];
  std::vector<int32_t> traits;  // at most three; -1 for a word not in the trait table
  std::vector<int16_t> startingItems;
  std::vector<int32_t> attachments;
  std::vector<int16_t> traderGoods;
};

// A problem found in "characters.txt"; the entry or line it names was skipped.
struct CCharacterFileIssue {
  int32_t line = 0;
  std::string message;
};

using CCharacterDefinitionMap = std::map<std::string, std::unique_ptr<CCharacterDefinition>>;

// Reads the text of "characters.txt" into `definitions` (a later entry of a
// name replaces the earlier one). Malformed entries and lines are skipped
// and, when `issues` is given, listed there; the reader never fails as a
// whole. Answers the number of entries read.
int32_t ReadCharacterDefinitions(const std::string& text, CCharacterDefinitionMap& definitions,
                                 std::vector<CCharacterFileIssue>* issues);

// The trait code of a word of the `Trait` key (any case), or -1.
int32_t LookupTraitCode(const std::string& word);

}  // namespace Logic::KS
