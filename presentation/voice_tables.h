#pragma once

#include <cstdint>
#include <string>

namespace Game::KS {

// One row of a speech table: the name that goes into the file names, and how
// many numbered files the row has.
struct CSpeechRow {
  const char* name;
  int32_t count;
};

// Line kinds of a mercenary's voice, by kind number. Kinds 2 and 45 share a
// name: kind 45 is the first of kind 2's files on its own.
inline constexpr int32_t kVoiceLineKindCount = 56;
extern const CSpeechRow kVoiceLineKinds[kVoiceLineKindCount];

// Quest line slots: slot 0 holds the numbered dialogue lines, slots 1 to 6
// one named file each.
inline constexpr int32_t kQuestSlotCount = 7;
extern const char* const kQuestSlotNames[kQuestSlotCount];

// Shout groups of the other speaking characters.
inline constexpr int32_t kShoutGroupCount = 10;
extern const CSpeechRow kShoutGroups[kShoutGroupCount];

// The strategic map's announcements.
inline constexpr int32_t kNarratorGroupCount = 11;
extern const CSpeechRow kNarratorGroups[kNarratorGroupCount];

// Tutorial speech: the name is the file-name prefix of the group.
inline constexpr int32_t kTutorialGroupCount = 4;
extern const CSpeechRow kTutorialGroups[kTutorialGroupCount];

// File names below the voice root, each formatted into 256 characters: a
// longer name is cut there, and its file is then not found.
// "<root>pc<id>/pc_<id>_<kind>_<i>.wav"
std::string VoiceLineFileName(const std::string& root, int32_t voiceId, const char* kind, int32_t number);
// "<root>pc<id>/quest_<quest>_<line>.wav"
std::string QuestLineFileName(const std::string& root, int32_t voiceId, int32_t quest, int32_t line);
// "<root>pc<id>/quest_<quest>_<slot name>.wav"
std::string QuestSlotFileName(const std::string& root, int32_t voiceId, int32_t quest, const char* slot);
// "<root>npc/npc_<id>_<group>_<i>.wav"
std::string ShoutFileName(const std::string& root, int32_t voiceId, const char* group, int32_t number);
// "<root>narrator/<group>_<i>.wav"
std::string NarratorFileName(const std::string& root, const char* group, int32_t number);
// "<root>tutorial/tutorial_<prefix><i>.wav"
std::string TutorialFileName(const std::string& root, const char* prefix, int32_t number);

}  // namespace Game::KS
