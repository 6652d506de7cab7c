/*
 * Carries statistics and achievements from the campaign rules to the online layer. The constructor
 * starts the layer and registers the name tables; after that each call looks the layer up again
 * and does without it when it is absent. SetStatInt is the main path: it sets the value, stores,
 * and lets CheckAchievements unlock what follows, while AddStatInt reads the old value and goes
 * the same way. Since the grenade check reads values back, a value must be set before it is
 * checked.
 */
#include "client/statistics_adaptor.h"

#include "code_shared/network/main.h"
#include "code_shared/network/main_settings.h"
#include "code_shared/network/managers.h"
#include "code_shared/network/variable_value.h"

namespace Client {

namespace statistics_adaptor_detail {

// A statistic whose new value unlocks an achievement once it is at least 1.
struct CStatisticRule {
  int32_t statistic;
  int32_t achievement;
};

// Both numbers are ids from the tables below: {7, 2} unlocks ACH_JACKTHERIPPER on the first of
// MELEEKILLS. A grenade statistic (3 to 6) added here would have no effect, since
// CheckAchievements returns before it reaches these rules.
constexpr CStatisticRule kStatisticRules[] = {
    {7, 2}, {8, 4}, {10, 9}, {11, 11}, {12, 12}, {13, 13}, {15, 16}, {24, 25},
};

// The four grenade statistics, read back in this order; all at least 1
// unlock the grenade-variety achievement.
constexpr int32_t kGrenadeStatistics[] = {3, 5, 4, 6};
constexpr int32_t kGrenadeVarietyAchievement = 5;

Network::CProfile* PrimaryProfile(Network::CMain& main) {
  Network::CProfileManager* profiles = main.GetProfileManager();
  return profiles != nullptr ? profiles->GetPrimaryProfile() : nullptr;
}

Network::Statistic::CManager* Statistics() {
  Network::CMain* main = Network::CMain::GetInstance();
  return main != nullptr ? main->GetStatisticManager() : nullptr;
}

// Asked for at every call, so a change of primary profile takes effect with the next one. The
// result may be null and is passed on as it is.
Network::CProfile* Profile() {
  Network::CMain* main = Network::CMain::GetInstance();
  return main != nullptr ? PrimaryProfile(*main) : nullptr;
}

}  // namespace statistics_adaptor_detail

// Find entries by id, not by position: MELEEATTACKS has id 1 but stands seventh. kStatisticCount
// must match the list, because missing entries would be filled with id 0 and a null name and then
// registered.
const CNetwork::CName CNetwork::kStatistics[kStatisticCount] = {
    {0, "ENEMIESKILLED"},      {2, "GRENADESTHROWN"},      {3, "SMOKEGRENADESTHROWN"},
    {4, "STUNGRENADESTHROWN"}, {5, "FRAGGRENADESTHROWN"},  {6, "TEARGASGRENADESTHROWN"},
    {1, "MELEEATTACKS"},       {7, "MELEEKILLS"},          {8, "GRENADEKILLS"},
    {9, "BULLETSFIRED"},       {10, "WALLSBLASTED"},       {11, "MINESPLANTED"},
    {12, "MINESDEFUSED"},      {13, "MINEKILLS"},          {14, "HEALTHRESTORED"},
    {15, "REVIVES"},           {16, "DURABILITYRESTORED"}, {17, "MERCSHIRED_0"},
    {18, "MERCSHIRED_1"},      {19, "MERCSHIRED_2"},       {20, "MERCSHIRED_3"},
    {21, "MONEYLOOTED"},       {22, "LOCKPICKS"},          {23, "CROWBAROPENS"},
    {24, "MILITIARECRUITED"},  {25, "EXPLOSIVESPLANTED"},  {26, "MONEYSPENTSHOP"},
};

// The ids have gaps at 20 and 45, so the 50 entries run up to id 51, and 27 stands before 26. The
// count is no bound for the ids.
const CNetwork::CName CNetwork::kAchievements[kAchievementCount] = {
    {0, "ACH_BLITZ_REBELLION"},
    {1, "ACH_BODYCOUNT"},
    {2, "ACH_JACKTHERIPPER"},
    {3, "ACH_THIS_GUY_LIKES_SLASHER_MOVIES"},
    {4, "ACH_THINGS_THAT_GO_BOOM"},
    {5, "ACH_GRENADE_VARIETY"},
    {6, "ACH_THROWING_ARM"},
    {7, "ACH_INFANTRY_FTW"},
    {8, "ACH_LOTS_OF_LEAD"},
    {9, "ACH_WHERE_THERES_A_WILL"},
    {10, "ACH_BLAST_CORPS"},
    {11, "ACH_FRONT_TOWARDS_ENEMY"},
    {12, "ACH_ITS_ALWAYS_THE_RED_ONE"},
    {13, "ACH_EXPLOSIVE_TRAP"},
    {14, "ACH_ITS_A_TRAP"},
    {15, "ACH_FIELD_DOCTOR"},
    {16, "ACH_YOURE_NOT_DEAD_YET"},
    {17, "ACH_FIELD_MECHANIC"},
    {18, "ACH_UNDYING"},
    {19, "ACH_SQUAD_LEADER"},
    {21, "ACH_SCAVENGER"},
    {22, "ACH_WHO_NEEDS_NOT_A_PENNY"},
    {23, "ACH_GARRET_WOULD_BE_PROUD"},
    {24, "ACH_GORDON_NEVER_DOES_THIS"},
    {25, "ACH_JUST_POINT_AND_SHOOT"},
    {27, "ACH_GETTING_STARTED"},
    {26, "ACH_REBEL_ARMY"},
    {28, "ACH_NEARLY_THERE"},
    {29, "ACH_MINES_AND_MILITARY"},
    {30, "ACH_HIGHER_EDUCATION"},
    {31, "ACH_THE_LOCAL_INDUSTRY"},
    {32, "ACH_A_MUSEUM"},
    {33, "ACH_FUN_FOR_ADULTS"},
    {34, "ACH_SHES_DEAD_MARVEK"},
    {35, "ACH_HAIL_TO_THE_KING"},
    {36, "ACH_THE_EVIL_SCIENTIST"},
    {37, "ACH_FOR_THE_CHILDREN"},
    {38, "ACH_DAHONKO_FLAKES"},
    {39, "ACH_LEAD_THE_LEADER"},
    {40, "ACH_BLOODCAT_EXTINCTION"},
    {41, "ACH_GAINING_TRUST"},
    {42, "ACH_I_DONT_LIKE_THE_DRUGS"},
    {43, "ACH_HUGE_EXPLOSIONS"},
    {44, "ACH_GET_OFF_MY_BEACH"},
    {46, "ACH_DONT_LET_ME_ROT_HERE"},
    {47, "ACH_MOTHER_RUSSIA"},
    {48, "ACH_ALL_YOUR_SAM_ARE_BELONG_TO_US"},
    {49, "ACH_MILITARY_MADNESS"},
    {50, "ACH_A_LITTLE_CRAZY"},
    {51, "ACH_ONIOMANIA"},
};

CNetwork::CNetwork(const std::string& dataRoot, const std::string& userFolder, uint32_t onlineFlag)
    : m_dataRoot(dataRoot), m_userFolder(userFolder) {
  Network::CMainSettings settings;
  settings.applicationId = kApplicationId;
  settings.flags = onlineFlag;
  settings.smallValues = {{0, 7}, {1, 6}, {6, 6}, {2, 10}};
  Network::InitializeMain(settings);

  Network::CMain* main = Network::CMain::GetInstance();
  // Without an instance the object still works as a rules interface; it keeps its folders and has
  // nothing to register with.
  if (main == nullptr) return;
  Network::CProfileManager* profiles = main->GetProfileManager();
  if (profiles != nullptr && profiles->GetPrimaryProfileListenerCount() == 0) {
    // The callback is empty because nothing here holds on to a profile that would need replacing.
    profiles->AddPrimaryProfileListener(this, [] {});
  }
  for (const CName& statistic : kStatistics) {
    main->GetStatisticRegistry().Register(statistic.id, -1, statistic.name, Network::CVariableValue::FromInt32(0));
  }
  for (const CName& achievement : kAchievements) {
    main->GetAchievementRegistry().Register(achievement.id, -1, achievement.name);
  }
}

// May be called again for an achievement that is already unlocked: CheckAchievements compares the
// value with 1 at each set and does not look for the moment it is first reached.
void CNetwork::UnlockAchievement(int32_t achievement) {
  Network::CMain* main = Network::CMain::GetInstance();
  if (main == nullptr || main->GetAchievementManager() == nullptr) return;
  main->GetAchievementManager()->Unlock(statistics_adaptor_detail::PrimaryProfile(*main), achievement);
}

void CNetwork::SetStatFloat(int32_t statistic, float value) {
  Network::Statistic::CManager* statistics = statistics_adaptor_detail::Statistics();
  if (statistics == nullptr) return;
  // The value waits for the next Store, which comes from StoreStats or from a SetStatInt of
  // another statistic than BULLETSFIRED.
  statistics->SetValue(statistics_adaptor_detail::Profile(), statistic, Network::CVariableValue::FromFloat(value));
}

void CNetwork::SetStatInt(int32_t statistic, int32_t value) {
  Network::Statistic::CManager* statistics = statistics_adaptor_detail::Statistics();
  if (statistics == nullptr) return;
  statistics->SetValue(statistics_adaptor_detail::Profile(), statistic, Network::CVariableValue::FromInt32(value));
  // Bullets are counted shot by shot; storing each would flood the service.
  if (statistic == kStatisticBulletsFired) return;
  statistics->Store();
  // Has to follow SetValue, because the grenade check reads this statistic back through
  // GetStatInt.
  CheckAchievements(statistic, value);
}

// Goes through SetStatInt, so an addition also stores and may unlock achievements. Adding 1 to
// 2147483647 gives -2147483648, which is below 1 and unlocks nothing. Without a statistic manager
// the read gives 0 and the set does nothing.
void CNetwork::AddStatInt(int32_t statistic, int32_t delta) {
  // Wraps like the 32-bit value the service keeps, never signed overflow.
  const uint32_t sum = static_cast<uint32_t>(GetStatInt(statistic)) + static_cast<uint32_t>(delta);
  SetStatInt(statistic, static_cast<int32_t>(sum));
}

float CNetwork::GetStatFloat(int32_t statistic) {
  Network::Statistic::CManager* statistics = statistics_adaptor_detail::Statistics();
  if (statistics == nullptr) return 0.0f;
  Network::CVariableValue value;
  statistics->GetValue(statistics_adaptor_detail::Profile(), statistic, value);
  return value.GetFloat();
}

int32_t CNetwork::GetStatInt(int32_t statistic) {
  Network::Statistic::CManager* statistics = statistics_adaptor_detail::Statistics();
  if (statistics == nullptr) return 0;
  Network::CVariableValue value;
  statistics->GetValue(statistics_adaptor_detail::Profile(), statistic, value);
  return value.GetInt32();
}

// Also sends what was set without storing, such as the bullet count and float values.
void CNetwork::StoreStats() {
  Network::Statistic::CManager* statistics = statistics_adaptor_detail::Statistics();
  if (statistics != nullptr) statistics->Store();
}

void CNetwork::CheckAchievements(int32_t statistic, int32_t value) {
  using namespace statistics_adaptor_detail;
  for (int32_t grenade : kGrenadeStatistics) {
    if (statistic != grenade) continue;
    // The value passed is not compared: all four are read back.
    for (int32_t each : kGrenadeStatistics) {
      // One missing kind ends the whole check. If statistics 3, 5, 4 and 6 stand at 1, 1, 0 and 2,
      // the third read returns and nothing is unlocked. No rule is skipped by this, as none names
      // a grenade statistic.
      if (GetStatInt(each) < 1) return;
    }
    UnlockAchievement(kGrenadeVarietyAchievement);
    return;
  }
  for (const CStatisticRule& rule : kStatisticRules) {
    // Zero and negative values unlock nothing, so resetting a statistic is harmless here.
    if (rule.statistic == statistic && value >= 1) UnlockAchievement(rule.achievement);
  }
}

void CNetwork::Update(float timeStep) {
  Network::CMain* main = Network::CMain::GetInstance();
  if (main != nullptr) main->Update(timeStep);
}

// More than a query: while the layer is running, each call requests the shut-down and returns the
// layer's answer, so it must not be used just to look at the state.
bool CNetwork::IsShutdownComplete() {
  if (!Network::IsInitialized()) return true;
  Network::CMain* main = Network::CMain::GetInstance();
  return main == nullptr || main->RequestShutdown();
}

}  // namespace Client
