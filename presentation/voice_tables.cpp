/*
 * Holds the fixed tables of speech names and file counts, and builds the path of a single sound
 * file. The tables supply the name part of a path; the functions add the root, ids and number
 * around it. No function checks its numbers against the tables or looks at the disk, so a path can
 * name a file that does not exist.
 */
#include "presentation/voice_tables.h"

#include <cstdio>

namespace Game::KS {

// A row's position is its kind number, so a row put in the middle renumbers those after it:
// "clicked" is 0, "hit" is 6. With fewer rows than the declared size, the rest would silently get
// null names and zero counts.
const CSpeechRow kVoiceLineKinds[kVoiceLineKindCount] = {
    {"clicked", 7},
    {"dying", 1},
    {"enemy_spotted", 4},
    {"item_spotted", 2},
    {"sound_noticed", 1},
    {"mine_spotted", 2},
    {"hit", 4},
    {"laugh", 1},
    {"acknowledged", 7},
    {"outofammo", 1},
    {"attack_error", 2},
    {"target_down", 5},
    {"target_down_critical", 1},
    {"wounded", 1},
    {"levelup", 1},
    {"bleeding", 2},
    {"stunned", 1},
    {"item_low", 1},
    {"jammed", 2},
    {"door_locked", 1},
    {"hiring_away", 1},
    {"hiring_hello", 1},
    {"hiring_accepted", 1},
    {"hiring_repeat", 1},
    {"hiring_no_funds", 1},
    {"hiring_idle", 1},
    {"hiring_idle_impatient", 1},
    {"hiring_idle_abort", 1},
    {"hiring_complete", 1},
    {"hiring_decline", 2},
    {"hiring_decline_hated", 2},
    {"hiring_decline_reputation", 1},
    {"hiring_decline_deathrate", 1},
    {"hiring_accept_hated", 2},
    {"hiring_accept_buddy", 2},
    {"recruit_accept", 1},
    {"recruit_decline", 1},
    {"recruit_request", 1},
    {"arrival", 1},
    {"energy_low", 2},
    {"clear_almost", 1},
    {"clear_good", 1},
    {"clear_medium", 1},
    {"clear_bad", 1},
    {"enemy_outnumbered", 1},
    {"enemy_spotted", 1},
    {"health_low", 3},
    {"check_done", 1},
    {"check_skilltoolow", 3},
    {"check_fail", 1},
    {"buddy_died", 2},
    {"buddy_praise", 2},
    {"hated_arrives", 2},
    {"hated_joins", 2},
    {"end_kill", 1},
    {"end_outro", 1},
};

// The index is the slot number: slot 4 of quest 3 for voice 7 gives "pc007/quest_03_solved.wav"
// below the root.
const char* const kQuestSlotNames[kQuestSlotCount] = {"", "active", "end_1", "end_2", "solved", "bye", "noitems"};

const CSpeechRow kShoutGroups[kShoutGroupCount] = {
    {"backup", 1},   {"critical_on_enemy", 1}, {"critical_condition", 3}, {"hear_enemy", 2},    {"hit_by_enemy", 3},
    {"is_dying", 3}, {"prevent_alert", 2},     {"spot_enemy", 9},         {"throw_grenade", 1}, {"recruited", 5},
};

// The names carry "map_" themselves; NarratorFileName adds only folder, number and extension, as
// in "narrator/map_squad_exhausted_02.wav".
const CSpeechRow kNarratorGroups[kNarratorGroupCount] = {
    {"map_reinforcements_arrived", 1},
    {"map_shoporder_arrived", 1},
    {"map_squad_exhausted", 2},
    {"map_squad_movement_complete", 1},
    {"map_squad_under_attack", 1},
    {"map_squad_wounded", 1},
    {"map_warning_enemy_attacks_location", 1},
    {"map_warning_enemy_near_location", 1},
    {"map_warning_enemy_spotted", 1},
    {"map_warning_money_low", 1},
    {"map_warning_no_airport", 1},
};

// A trailing underscore belongs to the name because TutorialFileName puts nothing between prefix
// and number: "right_" with 4 gives "tutorial_right_04.wav".
const CSpeechRow kTutorialGroups[kTutorialGroupCount] = {
    {"", 14},
    {"right_", 11},
    {"wrong_", 3},
    {"too_slow_", 1},
};

namespace voice_tables {

// Counts the terminating null, so snprintf keeps at most 255 characters of a name.
constexpr size_t kNameSize = 256;

}  // namespace voice_tables

// The precision pads with zeros but never cuts digits: voice 7, kind "hit", number 2 gives
// "pc007/pc_007_hit_02.wav", while number 100 keeps all three digits.
std::string VoiceLineFileName(const std::string& root, int32_t voiceId, const char* kind, int32_t number) {
  char name[voice_tables::kNameSize];
  std::snprintf(name, sizeof(name), "%spc%3.3d/pc_%3.3d_%s_%2.2d.wav", root.c_str(), voiceId, voiceId, kind, number);
  return name;
}

std::string QuestLineFileName(const std::string& root, int32_t voiceId, int32_t quest, int32_t line) {
  char name[voice_tables::kNameSize];
  std::snprintf(name, sizeof(name), "%spc%3.3d/quest_%2.2d_%2.2d.wav", root.c_str(), voiceId, quest, line);
  return name;
}

std::string QuestSlotFileName(const std::string& root, int32_t voiceId, int32_t quest, const char* slot) {
  char name[voice_tables::kNameSize];
  std::snprintf(name, sizeof(name), "%spc%3.3d/quest_%2.2d_%s.wav", root.c_str(), voiceId, quest, slot);
  return name;
}

// The voices share one "npc" folder, so the id stands only in the file name.
std::string ShoutFileName(const std::string& root, int32_t voiceId, const char* group, int32_t number) {
  char name[voice_tables::kNameSize];
  std::snprintf(name, sizeof(name), "%snpc/npc_%3.3d_%s_%2.2d.wav", root.c_str(), voiceId, group, number);
  return name;
}

std::string NarratorFileName(const std::string& root, const char* group, int32_t number) {
  char name[voice_tables::kNameSize];
  std::snprintf(name, sizeof(name), "%snarrator/%s_%2.2d.wav", root.c_str(), group, number);
  return name;
}

std::string TutorialFileName(const std::string& root, const char* prefix, int32_t number) {
  char name[voice_tables::kNameSize];
  std::snprintf(name, sizeof(name), "%stutorial/tutorial_%s%2.2d.wav", root.c_str(), prefix, number);
  return name;
}

}  // namespace Game::KS
