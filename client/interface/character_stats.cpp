/*
 * Writes a character's values into the named elements of two template-built pages, one with
 * training controls and one with formatted counters. On the stats page SetCharacter picks the
 * character and fills everything, after which each OnMouse call rewrites the values, the training
 * buttons and the finish button from the live character. OnMessage turns button clicks into
 * pending raises or commits them on the character's experience object without touching the
 * elements, so the result shows at the next mouse pass. The statistics page keeps no character:
 * SetStatistics copies the counters, formats them row by row and leaves the texts standing until
 * it is called again.
 */
#include "client/interface/character_stats.h"

#include <algorithm>
#include <cstdio>

#include "client/interface/button_groups.h"
#include "client/interface/desktop.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/world_character.h"

namespace character_stats {

// Ties a trait number to two text ids from different tables: FillTraits looks the name up in the
// main texts and the description in the help texts. The ids don't follow the trait number
// throughout (21 has name 767, 22 has 772), hence a table and not an offset.
struct CTraitTexts {
  int32_t trait;
  int32_t name;
  int32_t description;
};

// Searched in order up to the closing row.
constexpr CTraitTexts kTraitTexts[] = {
    {0, 746, 644},  {1, 747, 645},    {2, 748, 646},  {3, 749, 647},  {4, 750, 648},  {5, 751, 649},  {6, 752, 650},
    {7, 753, 651},  {8, 754, 652},    {9, 755, 653},  {10, 756, 654}, {11, 757, 655}, {12, 758, 656}, {13, 759, 657},
    {14, 760, 658}, {15, 761, 659},   {16, 762, 660}, {17, 763, 661}, {18, 764, 662}, {19, 765, 663}, {20, 766, 664},
    {21, 767, 665}, {22, 772, 670},   {23, 780, 678}, {24, 781, 679}, {25, 773, 671}, {26, 775, 673}, {27, 771, 669},
    {28, 768, 666}, {29, 769, 667},   {30, 777, 675}, {31, 770, 668}, {32, 774, 672}, {33, 776, 674}, {34, 778, 676},
    {35, 779, 677}, {-1, 1360, 1296},
};

// Experience totals, shifted by one against the level: GetExperienceThreshold reads entry level +
// 1. A change in the number of entries must go along with the clamp there, whose upper bound 10 is
// the last index.
constexpr int32_t kThresholds[11] = {0, 0, 500, 1300, 2500, 4300, 7000, 10000, 13500, 18000, 23000};
// Has to equal the 42 in FormatRow's parameter, which is a reference to an array of exactly that
// size; with another value the call in SetStatistics doesn't compile.
constexpr uint32_t kStatisticCounters = 42;

// The format must consume exactly one int. FillValues uses "%d" for wounds and "%+d" for pending
// points, where 2 becomes "+2". Output beyond 63 characters would be cut off, not overrun the
// buffer.
std::string Printed(const char* format, int32_t a) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, a);
  return buffer;
}

// The second number is printed as given, not summed here; FormatRow passes the total itself.
// Pair(3, 5) gives "3 (5)".
std::string Pair(uint32_t a, uint32_t b) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%d (%d)", static_cast<int32_t>(a), static_cast<int32_t>(b));
  return buffer;
}

// 100 x a / b in single precision, truncated; 0 for a zero divisor.
std::string Percent(uint32_t a, uint32_t b) {
  // The cast drops the fraction and doesn't round: 2 of 3 gives 66, not 67. There is no upper
  // limit, so a larger than b prints more than 100 %.
  const int32_t value = b == 0 ? 0 : static_cast<int32_t>(static_cast<float>(a) / static_cast<float>(b) * 100.0f);
  return std::to_string(value) + " %";
}

// Can't fail: an unknown trait ends on the closing row, so the caller gets its texts 1360 and
// 1296. The loop has no other bound, so the row with -1 must stay last. The reference points into
// the constant table and remains valid.
const CTraitTexts& Find(int32_t trait) {
  const CTraitTexts* row = kTraitTexts;
  while (row->trait != -1 && row->trait != trait) ++row;
  return *row;
}

}  // namespace character_stats

namespace Client::Interface {

int32_t GetTraitNameTextId(int32_t trait) { return character_stats::Find(trait).name; }
int32_t GetTraitDescriptionTextId(int32_t trait) { return character_stats::Find(trait).description; }

// The fill methods address elements as the start of a block plus k from 0 to 4. The five
// attributes and the five skills must therefore keep the same order in each of their blocks
// (value, train, untrain, wound, pending); swapping two names in one block would pair a value with
// another one's button.
const char* const CPlayerCharacterStats::kNames[kCount] = {"CD_Health",
                                                           "CD_Health_Wound",
                                                           "CD_Stamina",
                                                           "CD_Morale",
                                                           "CD_Agility",
                                                           "CD_Dexterity",
                                                           "CD_Strength",
                                                           "CD_Wisdom",
                                                           "CD_Perception",
                                                           "CD_Medical",
                                                           "CD_Explosives",
                                                           "CD_Markmanship",
                                                           "CD_Stealth",
                                                           "CD_Mechanical",
                                                           "CD_Level",
                                                           "CD_Experience",
                                                           "CD_TrainingPoints",
                                                           "CD_ShowTrait1",
                                                           "CD_ShowTrait2",
                                                           "CD_ShowTrait3",
                                                           "CD_Tooltip_Trait1",
                                                           "CD_Tooltip_Trait2",
                                                           "CD_Tooltip_Trait3",
                                                           "CD_TrainFinish",
                                                           "CD_AttTrain_Agility",
                                                           "CD_AttTrain_Dexterity",
                                                           "CD_AttTrain_Strength",
                                                           "CD_AttTrain_Wisdom",
                                                           "CD_AttTrain_Perception",
                                                           "CD_SkillTrain_Medical",
                                                           "CD_SkillTrain_Explosives",
                                                           "CD_SkillTrain_Marksmanship",
                                                           "CD_SkillTrain_Stealth",
                                                           "CD_SkillTrain_Mechanical",
                                                           "CD_AttTrain_Agility_Minus",
                                                           "CD_AttTrain_Dexterity_Minus",
                                                           "CD_AttTrain_Strength_Minus",
                                                           "CD_AttTrain_Wisdom_Minus",
                                                           "CD_AttTrain_Perception_Minus",
                                                           "CD_SkillTrain_Medical_Minus",
                                                           "CD_SkillTrain_Explosives_Minus",
                                                           "CD_SkillTrain_Marksmanship_Minus",
                                                           "CD_SkillTrain_Stealth_Minus",
                                                           "CD_SkillTrain_Mechanical_Minus",
                                                           "CD_Agility_Wound",
                                                           "CD_Dexterity_Wound",
                                                           "CD_Strength_Wound",
                                                           "CD_Wisdom_Wound",
                                                           "CD_Perception_Wound",
                                                           "CD_Agility_Train",
                                                           "CD_Dexterity_Train",
                                                           "CD_Strength_Train",
                                                           "CD_Wisdom_Train",
                                                           "CD_Perception_Train",
                                                           "CD_Medical_Train",
                                                           "CD_Explosives_Train",
                                                           "CD_Markmanship_Train",
                                                           "CD_Stealth_Train",
                                                           "CD_Mechanical_Train",
                                                           "CD_TabContainer"};

// Applying the template passes this object as the visitor, so RegisterButton can be called while
// the constructor still runs; the members it uses are initialised before that. Without a desktop
// or templates no layout is applied.
CPlayerCharacterStats::CPlayerCharacterStats(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem*, uint8_t layer)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, kCount, kNames), m_desktop(desktop) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(kTemplate, *this, this, layer);
}

// A button is both bound to its element index, so that it can be enabled or hidden later, and
// added to the desktop's button groups under its template name.
void CPlayerCharacterStats::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButton(name, button);
  if (m_desktop != nullptr) m_desktop->GetButtonGroups().AddButton(name, button);
}

// Level 1 reads entry 2 and gives 500, level 2 gives 1300. The clamp keeps odd levels inside the
// table: from level 9 upwards the result stays 23000, and below 0 it is 0.
int32_t CPlayerCharacterStats::GetExperienceThreshold(int32_t level) {
  return character_stats::kThresholds[std::clamp(level + 1, 0, 10)];
}

// The pointer is kept and read again on each OnMouse, so the character must outlive its stay here
// or be replaced first. With null the fill methods return at once: the old texts remain and just
// the finish button is hidden.
void CPlayerCharacterStats::SetCharacter(Logic::KS::CWorldCharacter* character) {
  m_character = character;
  FillValues();
  FillTraining();
  FillTraits();
  m_elements.SetVisible(kTrainFinish, character != nullptr && character->GetExperience().HasPendingPoints());
}

// Refreshing before the base class handles the input picks up changes from an earlier OnMessage or
// from elsewhere in the game. Traits are left out, so a changed trait list needs a new
// SetCharacter.
bool CPlayerCharacterStats::OnMouse(CUIControls& input, float timeStep) {
  FillValues();
  FillTraining();
  m_elements.SetVisible(kTrainFinish, m_character != nullptr && m_character->GetExperience().HasPendingPoints());
  return CUIWindow::OnMouse(input, timeStep);
}

void CPlayerCharacterStats::FillValues() {
  if (m_character == nullptr) return;
  using Logic::KS::CWorldCharacter;
  const CWorldCharacter& c = *m_character;
  const int32_t healthMaximum = c.GetPoolMaximum(0);
  // Rounded before the comparison below, so the second health number appears when the figures as
  // displayed differ, not for a fraction that can't be seen.
  const int32_t health = CWorldCharacter::Round(c.GetHealth());
  m_elements.SetNumber(kHealth, healthMaximum, "");
  // The plain health element carries the maximum, while the wound element carries the current
  // health and is hidden at full health.
  m_elements.SetNumber(kHealthWound, health, "");
  m_elements.SetVisible(kHealthWound, health < healthMaximum);
  m_elements.SetNumberPair(kStamina, CWorldCharacter::Round(c.GetEnergy()), c.GetPoolMaximum(1), "");
  const int32_t morale = c.GetMorale();
  // Morale serves as an offset into a run of consecutive text ids and, below, into a run of colour
  // gradients. Both runs need an entry for each value GetMorale can return.
  m_elements.SetText(kMorale, m_desktop->GetText(CDesktop::kMainTexts, kMoraleText + morale));
  if (m_desktop->GetTemplates() != nullptr)
    m_elements.SetStateColor(kMorale, 1, m_desktop->GetTemplates()->GetColorGradient(kMoraleColor + morale));
  const Logic::KS::CWorldCharacterExperience& experience = c.GetExperience();
  // One pass handles attribute k and skill k together. Skills have two numberings: GetAttribute
  // counts them from 5, GetPendingSkill from 0. For k = 2 the skill's value is attribute 7, but
  // its pending points are skill 2.
  for (uint32_t k = 0; k < 5; ++k) {
    const auto i = static_cast<int32_t>(k);
    m_elements.SetNumber(kAgility + k, c.GetAttribute(i), "");
    // The penalty comes as a positive amount and is shown negated: 3 prints "-3". At 0 the text is
    // still written, but the element is hidden.
    const int32_t wound = c.GetWoundPenalty(i);
    m_elements.SetTextAnsi(kAttWound + k, character_stats::Printed("%d", -wound));
    m_elements.SetVisible(kAttWound + k, wound != 0);
    const int32_t pending = experience.GetPendingAttribute(i);
    m_elements.SetTextAnsi(kAttPending + k, character_stats::Printed("%+d", pending));
    m_elements.SetVisible(kAttPending + k, pending != 0);
    m_elements.SetNumber(kMedical + k, c.GetAttribute(5 + i), "");
    const int32_t skillPending = experience.GetPendingSkill(i);
    m_elements.SetTextAnsi(kSkillPending + k, character_stats::Printed("%+d", skillPending));
    m_elements.SetVisible(kSkillPending + k, skillPending != 0);
  }
  m_elements.SetNumber(kLevel, experience.GetLevel(), "");
  // Shows the experience so far against the threshold for the current level; at level 1 with 320
  // points the pair is 320 and 500.
  m_elements.SetNumberPair(kExperience, static_cast<int32_t>(experience.GetExperience()),
                           GetExperienceThreshold(experience.GetLevel()), "");
  m_elements.SetNumber(kTrainingPoints, experience.GetFreePoints(), "");
}

// Raising is checked against the character as well as the experience object, while the minus
// buttons depend just on pending points. Once CommitPending has taken the points over, nothing is
// pending and the minus buttons go grey.
void CPlayerCharacterStats::FillTraining() {
  if (m_character == nullptr) return;
  const Logic::KS::CWorldCharacterExperience& experience = m_character->GetExperience();
  for (uint32_t k = 0; k < 5; ++k) {
    const auto i = static_cast<int32_t>(k);
    m_elements.SetEnabled(kAttTrain + k, experience.CanRaiseAttribute(i, *m_character));
    m_elements.SetEnabled(kAttUntrain + k, experience.HasPendingAttribute(i));
    m_elements.SetEnabled(kSkillTrain + k, experience.CanRaiseSkill(i, *m_character));
    m_elements.SetEnabled(kSkillUntrain + k, experience.HasPendingSkill(i));
  }
}

void CPlayerCharacterStats::FillTraits() {
  if (m_character == nullptr) return;
  // All three places are hidden first, because the next loop touches just as many as the character
  // has traits. Otherwise a character with one trait would still show the second and third of the
  // one before.
  for (uint32_t k = 0; k < 3; ++k) {
    m_elements.SetVisible(kShowTrait1 + k, false);
    m_elements.SetVisible(kTooltipTrait1 + k, false);
  }
  const std::vector<int32_t>& traits = m_character->GetDefinition().traits;
  // The page has three places: a fourth trait and later ones are not shown, and a shorter list
  // ends the loop early.
  for (uint32_t k = 0; k < 3 && k < traits.size(); ++k) {
    m_elements.SetText(kShowTrait1 + k, m_desktop->GetText(CDesktop::kMainTexts, GetTraitNameTextId(traits[k])));
    m_elements.SetToolTip(kTooltipTrait1 + k,
                          m_desktop->GetText(CDesktop::kHelpTexts, GetTraitDescriptionTextId(traits[k])));
    m_elements.SetVisible(kShowTrait1 + k, true);
    m_elements.SetVisible(kTooltipTrait1 + k, true);
  }
}

// The finish message commits and then still goes on to the base class, as do messages outside the
// training range. Messages inside the range are consumed here, even when they have no effect.
bool CPlayerCharacterStats::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == kFinishMessage) {
    if (m_character != nullptr) m_character->GetExperience().CommitPending(*m_character);
    return CUIWindow::OnMessage(action, message, parameter);
  }
  if (message < kTrainAttribute || message > kLastMessage) return CUIWindow::OnMessage(action, message, parameter);
  // The last digit selects the attribute or skill, and the rest selects the action. This works as
  // long as the four base messages are multiples of ten: base + 3 gives k = 3 and leaves the base
  // for the switch. Digits 5 to 9 name nothing and are swallowed.
  const int32_t k = message % 10;
  if (m_character == nullptr || k > 4) return true;
  Logic::KS::CWorldCharacterExperience& experience = m_character->GetExperience();
  // Raising needs the character for its conditions, lowering doesn't. Any base in the range
  // without a case of its own falls to the default and lowers a skill, so a new group of messages
  // needs its own case.
  switch (message - k) {
    case kTrainAttribute: experience.RaiseAttribute(k, *m_character); break;
    case kTrainSkill: experience.RaiseSkill(k, *m_character); break;
    case kUntrainAttribute: experience.LowerAttribute(k); break;
    default: experience.LowerSkill(k); break;
  }
  return true;
}

// The position here is the row number FormatRow switches on, which is one less than the number in
// the name: "CD_Statistic_06" is row 5, the first percentage.
const char* const CPlayerCharacterStatistics::kNames[kRows] = {
    "CD_Statistic_01", "CD_Statistic_02", "CD_Statistic_03", "CD_Statistic_04", "CD_Statistic_05", "CD_Statistic_06",
    "CD_Statistic_07", "CD_Statistic_08", "CD_Statistic_09", "CD_Statistic_10", "CD_Statistic_11", "CD_Statistic_12",
    "CD_Statistic_13", "CD_Statistic_14", "CD_Statistic_15", "CD_Statistic_16", "CD_Statistic_17", "CD_Statistic_18",
    "CD_Statistic_19", "CD_Statistic_20", "CD_Statistic_21", "CD_Statistic_22", "CD_Statistic_23"};

CPlayerCharacterStatistics::CPlayerCharacterStatistics(CDesktop* desktop, const CUIRect& rect, uint8_t layer)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, kRows, kNames) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(kTemplate, *this, this, layer);
}

// Maps a row to its text; row numbers and counter numbers are unrelated, so rows can't be filled
// by a plain loop over the counters. It uses nothing but its arguments, and a row without a case
// yields an empty string.
std::string CPlayerCharacterStatistics::FormatRow(uint32_t row, const uint32_t (&c)[42]) {
  namespace cs = character_stats;
  // Counters print as signed numbers, so one above 2147483647 would appear negative.
  auto plain = [](uint32_t value) { return std::to_string(static_cast<int32_t>(value)); };
  switch (row) {
    case 0: return plain(c[36]);
    case 1: return plain(c[0]);
    case 2: return plain(c[1]);
    case 3: return plain(c[6]);
    case 4: return plain(c[7]);
    case 5: return cs::Percent(c[8], c[7]);
    // The divisor is a sum of two counters, not the one from the row before: with c[10] = 3, c[8]
    // = 8 and c[0] = 4 the row reads "25 %".
    case 6: return cs::Percent(c[10], c[8] + c[0]);
    case 7: return plain(c[12]);
    case 8: {
      // An average of c[12] over six counters added up. With c[12] = 50 and a sum of 8 the row
      // reads "6.25"; a sum of 0 skips the division and prints "0.00".
      const uint32_t actions = c[30] + c[28] + c[7] + c[6] + c[1] + c[0];
      char buffer[32];
      std::snprintf(buffer, sizeof(buffer), "%3.2f",
                    actions == 0 ? 0.0 : static_cast<double>(static_cast<float>(c[12]) / static_cast<float>(actions)));
      return buffer;
    }
    case 9: return plain(c[11]);
    case 10: return plain(c[15]);
    case 11: return plain(c[16]);
    case 12: return plain(c[17]);
    case 13: return plain(c[18]);
    // The rows built with Pair show one counter and, in brackets, its sum with the next: c[20] = 3
    // and c[21] = 2 give "3 (5)". The bracket is thus never the second counter by itself.
    case 14: return cs::Pair(c[20], c[20] + c[21]);
    case 15: return plain(c[22]);
    case 16: return cs::Pair(c[23], c[23] + c[24]);
    case 17: return plain(c[25]);
    case 18: return cs::Pair(c[26], c[26] + c[27]);
    case 19: return cs::Pair(c[28], c[28] + c[29]);
    case 20: return cs::Pair(c[30], c[30] + c[31]);
    case 21: return cs::Pair(c[32], c[32] + c[33]);
    case 22: return cs::Pair(c[34], c[34] + c[35]);
    default: return {};
  }
}

// Copies the counters into a local array first, since FormatRow needs several of them for one row.
// Nothing here follows later changes, so the caller has to call again to show new numbers.
void CPlayerCharacterStatistics::SetStatistics(const Logic::KS::CWorldCharacterStatistics& statistics) {
  uint32_t counters[character_stats::kStatisticCounters] = {};
  for (uint32_t i = 0; i < character_stats::kStatisticCounters; ++i)
    counters[i] = static_cast<uint32_t>(statistics.GetCounter(static_cast<int32_t>(i)));
  for (uint32_t row = 0; row < kRows; ++row) {
    m_elements.SetVisible(row, true);
    m_elements.SetTextAnsi(row, FormatRow(row, counters));
  }
}

}  // namespace Client::Interface
