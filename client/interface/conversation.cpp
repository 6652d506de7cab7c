/*
 * Runs the talks shown in the dialog window. An Open method picks a conversation as m_current and
 * calls Begin, which stores the speaker and ends in the derived Reset; quest and recruiting talks
 * then need Start. From there OnMouse feeds time through Update into OnUpdate, a pressed button
 * arrives through OnMessage as OnOption, and RefreshTexts copies the resulting options and texts
 * into the window's elements. PreRender and Draw show the speaker's portrait. When OnOption
 * answers false the window closes; the campaign is changed only by world or logic calls made from
 * the option handlers.
 */
#include "client/interface/conversation.h"

#include <algorithm>
#include <cmath>

#include "client/interface/desktop.h"
#include "client/interface/live_portrait.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/text_util.h"
#include "code_shared/display/redraw.h"
#include "code_shared/ui/templates.h"
#include "presentation/audio_manager.h"
#include "presentation/audio_voice.h"
#include "presentation/system.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"

namespace conversation {

// Each row holds a line's key, the portrait expression that goes with it and two bases in the
// character texts, to which the speaker's id is added. Neighbouring blocks such as 614, 715 and
// 816 lie 101 apart, so an id above 100 would read another line's text. Rows 31 and 32 have no
// second base and must be played with variant -1 or an even one.
constexpr Client::Interface::CDialog::CVoiceLine kVoiceLines[] = {
    {21, 6, {614, 614}},   {31, 8, {3926, 0}},    {32, 8, {3825, 0}},    {23, 8, {1220, 1220}}, {24, 9, {1018, 1018}},
    {25, 9, {715, 715}},   {26, 8, {816, 816}},   {27, 8, {917, 917}},   {28, 9, {1119, 1119}}, {30, 8, {1523, 1624}},
    {33, 9, {1725, 1826}}, {34, 7, {1321, 1422}}, {35, 7, {2430, 2430}}, {36, 9, {2229, 2229}}, {37, 6, {2028, 2028}},
};

constexpr int32_t kRingSound = 12;
constexpr int32_t kCallSound = 9;
constexpr int32_t kHangUpSound = 10;
constexpr int32_t kEarlyHours = 12;
constexpr int32_t kArrivalHours = 36;
constexpr size_t kArrivalBuffer = 512;
constexpr uint8_t kMonitorLayer = 2;
constexpr uint32_t kMonitorBars = 2;
constexpr float kMonitorIntensity = 0.5f;
constexpr float kCallIntensity = 0.35f;

std::u16string Widened(const std::string& text) {
  std::u16string wide;
  WidenString(text, wide);
  return wide;
}

}  // namespace conversation

namespace cv = conversation;

namespace Client::Interface {

// ---- the shared conversation state ----

CDialog::CDialog(CLivePortrait* portrait, CDesktop* desktop, Game::KS::CSystem* game, bool videoCall)
    : m_desktop(desktop), m_game(game), m_portrait(portrait), m_videoCall(videoCall) {}

const std::u16string& CDialog::Text(int32_t table, int32_t id) const { return m_desktop->GetText(table, id); }

// m_elapsed grows before OnUpdate runs, so the derived class compares a time that already includes
// this step.
bool CDialog::Update(float timeStep) {
  m_elapsed += timeStep;
  return OnUpdate(timeStep);
}

// The conversation objects are reused, so what the last talk left is wiped first; its old texts
// stay in m_texts but are hidden through m_shown. Reset comes last because the derived class
// builds its opening on the cleared state: the hiring call shows its status text there, and
// clearing m_shown afterwards would hide it again.
void CDialog::Begin(const Logic::KS::CWorldCharacter& character) {
  ClearLines();
  m_shown = {};
  m_speakerShown = false;
  m_elapsed = 0.0f;
  m_speaker = -1;
  m_name = kNobody;
  m_name = character.GetName();
  m_speaker = character.GetDefinition().voiceType;
  if (m_portrait != nullptr) m_portrait->SetCharacter(nullptr, character);
  SetDisplayText(kName, cv::Widened(m_name));
  m_shown[kName] = !m_name.empty();
  Reset();
}

void CDialog::ClearLines() {
  m_options[0].clear();
  m_options[1].clear();
}

// Only the lowest bit of the index counts, so 2 lands on option 0 and 3 on option 1, and no index
// can leave the array.
void CDialog::SetOptionText(int32_t index, const std::u16string& text) { m_options[index & 1] = text; }

void CDialog::SetOptionFromText(int32_t index, int32_t textId) {
  SetOptionText(index, Text(CDesktop::kMainTexts, textId));
}

// Free text has no table id, so -1 is stored to keep GetDisplayTextId from reporting the text
// shown before. Indices outside 0 to 2 are ignored.
void CDialog::SetDisplayText(int32_t index, const std::u16string& text) {
  if (index < 0 || index >= 3) return;
  m_texts[static_cast<size_t>(index)] = text;
  m_textIds[static_cast<size_t>(index)] = -1;
}

void CDialog::SetDisplayFromText(int32_t index, int32_t table, int32_t id) {
  if (index < 0 || index >= 3) return;
  m_texts[static_cast<size_t>(index)] = Text(table, id);
  m_textIds[static_cast<size_t>(index)] = id;
}

void CDialog::SetDisplayVisible(int32_t index, bool visible) {
  if (index >= 0 && index < 3) m_shown[static_cast<size_t>(index)] = visible;
}

// Does nothing without a speaker, game or audio manager, as does StopSpeakerVoice, so callers need
// no checks of their own.
void CDialog::PrepareSpeakerVoice() {
  if (m_speaker != -1 && m_game != nullptr && m_game->GetAudioManager() != nullptr)
    m_game->GetAudioManager()->GetVoice(m_speaker);
}

void CDialog::StopSpeakerVoice() {
  if (m_speaker != -1 && m_game != nullptr && m_game->GetAudioManager() != nullptr)
    m_game->GetAudioManager()->StopVoice(m_speaker);
}

const CDialog::CVoiceLine* CDialog::FindVoiceLine(int32_t key) {
  for (const CVoiceLine& line : cv::kVoiceLines)
    if (line.key == key) return &line;
  return nullptr;
}

// An unknown key or a speaker of -1 returns 0 before anything changes. Otherwise the expression
// and the spoken text are set even when no audio plays, and a negative length is raised to 0 so
// that callers can add delays to it. The call overwrites kSpoken, so a caller that wants another
// text has to set it afterwards.
float CDialog::PlayVoiceLine(int32_t key, int32_t variant) {
  const CVoiceLine* line = FindVoiceLine(key);
  if (line == nullptr || m_speaker == -1) return 0.0f;
  float length = -1.0f;
  if (m_game != nullptr && m_game->GetAudioManager() != nullptr)
    length = m_game->GetAudioManager()->PlayVoice(m_speaker, key, true, variant);
  length = std::max(length, 0.0f);
  if (m_portrait != nullptr) m_portrait->SetExpression(line->expression, length);
  const int32_t base = variant == -1 || variant % 2 == 0 ? line->base[0] : line->base[1];
  SetDisplayFromText(kSpoken, CDesktop::kCharacterTexts, base + m_speaker);
  return length;
}

// ---- hiring ----

void CDialogHiring::Reset() {
  // A negative countdown means none is running; zero would already count as one and end the call
  // on the next update.
  m_countdown = -1.0f;
  m_phase = kCalling;
  m_step = 0;
  m_idleCount = 0;
  m_idleTimer = 0.0f;
  m_hired = false;
  if (m_portrait != nullptr) {
    m_portrait->SetIdleExpression(0);
    m_portrait->SetLightingPreset(2);
  }
  ClearLines();
  SetDisplayFromText(kStatus, CDesktop::kMainTexts, kStatusBase);
  SetDisplayVisible(kStatus, true);
  m_phase = kCalling;
}

// Looks the speaker up by name on each use instead of keeping a pointer, so callers have to handle
// null.
Logic::KS::CWorldCharacter* CDialogHiring::FindSpeaker() const {
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  return world != nullptr ? world->FindCharacter(m_name) : nullptr;
}

// Clearing the options first means a phase offers only the buttons it sets itself: two while
// talking, one after the end, none while ringing. The status id follows the phase, so kEnded shows
// main text 1200 + 3 = 1203.
void CDialogHiring::SetPhase(int32_t phase) {
  ClearLines();
  SetDisplayFromText(kStatus, CDesktop::kMainTexts, kStatusBase + phase);
  switch (phase) {
    case kCalling: SetDisplayVisible(kStatus, true); break;
    case kConnecting: PrepareSpeakerVoice(); break;
    case kTalking:
      SetSpeakerShown(true);
      SetOptionFromText(0, kAccept);
      SetOptionFromText(1, kDecline);
      PlayVoiceLine(kLineGreeting, -1);
      SetDisplayVisible(kStatus, false);
      SetDisplayVisible(kName, true);
      SetDisplayVisible(kSpoken, true);
      break;
    case kEnded: {
      SetDisplayVisible(kStatus, true);
      SetDisplayVisible(kName, false);
      SetDisplayVisible(kSpoken, false);
      if (m_hired) {
        const Logic::KS::CWorld* world = m_desktop->GetWorld();
        const bool early = world != nullptr && world->IsBeforeLanding();
        // Before the landing the wait is a fixed 12 hours. Later it is the time left until noon of
        // the next day: at 14 o'clock, 36 - 14 = 22 hours.
        const int32_t hours =
            early ? cv::kEarlyHours
                  : cv::kArrivalHours - static_cast<int32_t>(world != nullptr ? world->GetTime().GetHourOfDay() : 0);
        const std::u16string name = cv::Widened(m_name);
        SetDisplayText(kSpoken, FormatWide(Text(CDesktop::kMainTexts, early ? kEarlyArrival : kArrival),
                                           {std::u16string_view(name), hours}, cv::kArrivalBuffer));
        SetDisplayVisible(kSpoken, true);
      }
      SetSpeakerShown(false);
      SetOptionFromText(1, kHangUp);
      // With the count above 2, OnOption answers false at once, so the next press closes the
      // window instead of entering the steps again.
      m_idleCount = 3;
      StopSpeakerVoice();
      m_desktop->PlaySound(cv::kHangUpSound);
      break;
    }
    default: break;
  }
  m_phase = phase;
}

bool CDialogHiring::OnUpdate(float timeStep) {
  // Calling and connecting each last 2.5 seconds, so the speaker appears about 5 seconds into the
  // call. Without the clock restart the second wait would be over on the next update.
  if ((m_phase == kCalling || m_phase == kConnecting) && m_elapsed > kRingSeconds) {
    ResetTime();
    SetPhase(m_phase + 1);
  }
  // Step 3 means the closing line has been said, so the player is no longer prompted.
  if (m_phase == kTalking && m_step != 3) {
    m_idleTimer += timeStep;
    if (m_idleTimer > kIdleSeconds) {
      // Silence escalates: two reminders, a third that also takes the buttons away, then the end
      // of the call. An answer given before the third puts the count back to 0.
      ++m_idleCount;
      m_idleTimer = 0.0f;
      if (m_idleCount == 1 || m_idleCount == 2) {
        if (m_idleCount == 2 && m_portrait != nullptr) m_portrait->SetIdleExpression(2);
        const float length = PlayVoiceLine(m_idleCount == 1 ? kLineReminder1 : kLineReminder2, -1);
        // A line longer than the interval pushes the timer below zero so that the next prompt
        // waits for its end: 14 seconds give 11 - 14 = -3, and passing 11 again takes 14 seconds.
        if (length > kIdleSeconds) m_idleTimer = kIdleSeconds - length;
      } else if (m_idleCount == 3) {
        const float length = PlayVoiceLine(kLineReminder3, -1);
        // Makes the limit pass one second after the line ends: a 4 second line gives 11 - 4 - 1 =
        // 6, which leaves 5 seconds.
        m_idleTimer = kIdleSeconds - length - 1.0f;
        ClearLines();
      } else {
        SetPhase(kEnded);
      }
    }
  }
  // Started by EndWithLine or an accepted hire so that the last line can finish before the call
  // hangs up. It goes back to -1 before the phase changes, so it fires once.
  if (m_countdown >= 0.0f) {
    m_countdown -= timeStep;
    if (m_countdown < 0.0f) {
      m_countdown = -1.0f;
      SetPhase(kEnded);
      return false;
    }
  }
  return true;
}

// Each list covers two neighbouring entries of relatedPersons, so list 1 reads entries 2 and 3.
// The result is the position within the pair, because callers pass it on as the variant that picks
// one of a line's two texts. Empty names are skipped; a missing speaker or world, or a list
// outside 0 to 2, gives -1 just like no match.
int32_t CDialogHiring::FindRelationConflict(int32_t list) const {
  const Logic::KS::CWorldCharacter* speaker = FindSpeaker();
  const Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (speaker == nullptr || world == nullptr || list < 0 || list > 2) return -1;
  for (int32_t entry = 0; entry < 2; ++entry) {
    const std::string& name = speaker->GetDefinition().relatedPersons[list * 2 + entry];
    if (!name.empty() && world->GetTroops().HasPlayerFor(name)) return entry;
  }
  return -1;
}

// Step 3 stops the reminders and makes the remaining button hang up, while the countdown ends the
// call 2.5 seconds after the line. A line of length 0 still leaves those 2.5 seconds.
void CDialogHiring::EndWithLine(float length) {
  SetOptionFromText(1, kDecline);
  m_step = 3;
  m_countdown = length + kCloseDelay;
}

// The status text was hidden when the talk began, so it has to be shown again here. The next
// SetPhase replaces it with the phase's own text.
void CDialogHiring::SayRefusal(int32_t text) {
  SetDisplayFromText(kStatus, CDesktop::kMainTexts, text);
  SetDisplayVisible(kStatus, true);
}

// HireCharacter has the last word and can still refuse after the checks in OnOption, for instance
// because the team is full, which is not tested there. Only an accepted hire starts the countdown;
// after a refusal the call waits for the remaining button.
void CDialogHiring::Hire() {
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  Logic::KS::CWorldCharacter* speaker = FindSpeaker();
  // This starting value lets a missing world or speaker fall into the refusal branch below with
  // its matching text.
  Logic::KS::CWorld::EHireAnswer answer = Logic::KS::CWorld::kHireNotOffered;
  if (world != nullptr && speaker != nullptr)
    answer = world->HireCharacter(*speaker, Logic::KS::CWorld::GetHiringPrice(speaker->GetDefinition()));
  if (answer == Logic::KS::CWorld::kHireAccepted) {
    m_countdown = PlayVoiceLine(kLineHired, -1) + kCloseDelay;
    m_desktop->StopSound(cv::kHangUpSound);
    // Only a hire that happened is announced when the call ends.
    m_hired = true;
  } else {
    PlayVoiceLine(kLineNoMoney, -1);
    SayRefusal(answer == Logic::KS::CWorld::kHireTeamFull  ? kTeamFullText
               : answer == Logic::KS::CWorld::kHireNoMoney ? kNoMoneyText
                                                           : kNotOfferedText);
  }
  SetOptionFromText(1, kDecline);
  m_step = 3;
}

// Answers are read by step: 0 replies to the greeting, 1 and 2 follow remarks about people with
// the player, and 3 hangs up. Steps 1 and 2 ignore which button was pressed, since only the second
// one is offered there. After the third reminder or the end of the call, a press just closes the
// window.
bool CDialogHiring::OnOption(int32_t option) {
  if (m_idleCount > 2) return false;
  m_idleCount = 0;
  m_idleTimer = 0.0f;
  ClearLines();
  switch (m_step) {
    case 0: {
      if (option != 0) {
        SetPhase(kEnded);
        break;
      }
      const Logic::KS::CWorld* world = m_desktop->GetWorld();
      const Logic::KS::CWorldCharacter* speaker = FindSpeaker();
      if (world == nullptr || speaker == nullptr) {
        EndWithLine(PlayVoiceLine(kLineNoMoney, -1));
        SayRefusal(kNotOfferedText);
        break;
      }
      const Logic::KS::CCharacterDefinition& definition = speaker->GetDefinition();
      int32_t next = 4;
      // The order of the checks decides which reason is heard. Money comes first, with a balance
      // equal to the price being enough, then a hated person; both end the call. A liked or
      // disliked person only adds remarks, and the limits on fallen mercenaries and conquest are
      // looked at when neither is present.
      if (world->GetFinances().GetBalance() < Logic::KS::CWorld::GetHiringPrice(definition)) {
        EndWithLine(PlayVoiceLine(kLineNoMoney, -1));
        SayRefusal(kNoMoneyText);
      } else if (const int32_t hated = FindRelationConflict(0); hated != -1) {
        EndWithLine(PlayVoiceLine(kLineConflict, hated));
      } else {
        const int32_t disliked = FindRelationConflict(1);
        const int32_t liked = FindRelationConflict(2);
        if (liked != -1) {
          PlayVoiceLine(kLineLiked, liked);
          SetOptionFromText(1, kGoOn);
          // If a disliked person is present as well, step 1 is put in between so that the second
          // remark gets its own press before step 2 hires.
          next = disliked == -1 ? 2 : 1;
        } else if (disliked != -1) {
          PlayVoiceLine(kLineDisliked, disliked);
          SetOptionFromText(1, kGoOn);
          next = 2;
        } else if (definition.hiringDeathRate > 0 && definition.hiringDeathRate < world->GetFallenMercenaryCount()) {
          // A limit of 0 switches this check off. A limit of 3 accepts three fallen mercenaries
          // and refuses from the fourth on. The conquest check below is a minimum instead: 40 is
          // met by a percentage of 40 or more.
          EndWithLine(PlayVoiceLine(kLineDeadMercenaries, -1));
        } else if (definition.hiringReputation > 0 && definition.hiringReputation > world->GetConquestPercentage()) {
          EndWithLine(PlayVoiceLine(kLineProgress, -1));
        }
      }
      // A refusal has set step 3 through EndWithLine. Leaving here keeps next, which is still 4,
      // from starting the hire.
      if (m_step == 3) break;
      if (next == 4) {
        Hire();
      } else {
        m_step = next;
      }
      break;
    }
    case 1:
      if (const int32_t disliked = FindRelationConflict(1); disliked != -1) {
        PlayVoiceLine(kLineDisliked, disliked);
        SetOptionFromText(1, kGoOn);
      }
      m_step = 2;
      break;
    case 2: Hire(); break;
    default: SetPhase(kEnded); break;
  }
  return true;
}

// ---- quest ----

void CDialogQuest::Reset() {
  // Page, target and quest number are left to Start, which has to follow Begin before the first
  // update.
  m_phase = kStart;
  m_outcome = kOffer;
  if (m_portrait != nullptr) {
    m_portrait->SetIdleExpression(0);
    m_portrait->SetLightingPreset(3);
  }
}

const std::u16string& CDialogQuest::QuestText(int32_t tableIndex) const {
  return Text(CDesktop::kQuestTexts, kBases[tableIndex] + m_quest);
}

void CDialogQuest::SetOptionFromQuestText(int32_t option, int32_t tableIndex) {
  SetOptionText(option, QuestText(tableIndex));
}

// Unlike PlayVoiceLine, this leaves the spoken text alone, so callers set it themselves. The
// expression changes only when a line really plays.
float CDialogQuest::PlayQuestLine(int32_t index, int32_t page) {
  Game::KS::CAudioManager* audio = m_game != nullptr ? m_game->GetAudioManager() : nullptr;
  Game::KS::CAudioVoice* voice = audio != nullptr && m_speaker != -1 ? audio->FindVoice(m_speaker) : nullptr;
  if (voice == nullptr) return 0.0f;
  const float length = voice->PlayLine(m_quest, index, page);
  if (length <= 0.0f) return 0.0f;
  if (m_portrait != nullptr && index >= 0 && index < 7) m_portrait->SetExpression(kLineExpressions[index], length);
  return length;
}

// Must come after Begin, which supplies the speaker. The quest's state picks the outcome: any
// state but active leads to an offer, active but incomplete to kNotFulfilled, complete to a
// report. The quest's lines are loaded before the first one is played, and the buttons follow once
// OnUpdate has waited kStartDelay.
void CDialogQuest::Start(const Logic::KS::CQuestState& entry, int32_t targetId) {
  m_target = targetId;
  m_phase = kStart;
  m_outcome = kOffer;
  m_page = 0;
  m_quest = entry.GetDefinition().number;
  m_pageCount = entry.GetDefinition().lineCount;
  Game::KS::CAudioManager* audio = m_game != nullptr ? m_game->GetAudioManager() : nullptr;
  if (audio != nullptr && m_speaker != -1) {
    if (Game::KS::CAudioVoice* voice = audio->FindVoice(m_speaker)) voice->LoadQuestLines(m_quest, m_pageCount);
  }
  PrepareSpeakerVoice();
  if (entry.state != Logic::KS::CQuestState::kActive) {
    // An available quest starts with an empty text, which ShowPage replaces with page 0 after the
    // start delay.
    SetDisplayText(kSpoken, entry.state == Logic::KS::CQuestState::kAvailable ? std::u16string() : QuestText(0));
  } else {
    int32_t line = 1, base = 9;
    m_outcome = kNotFulfilled;
    if (entry.complete) {
      m_outcome = kReportAccepted;
      line = 4;
      base = 8;
      Logic::KS::CSystem* logic = m_desktop->GetLogic();
      Logic::KS::CCombat* combat =
          logic != nullptr && logic->GetLevelInstance() != nullptr ? logic->GetLevelInstance()->GetCombat() : nullptr;
      const Logic::KS::CWorld* world = m_desktop->GetWorld();
      const Logic::KS::CWorldCharacter* target = world != nullptr ? world->FindCharacterById(targetId) : nullptr;
      // The report is refused only if the target is found in both the combat and the world and
      // CanReport rejects it. If either lookup fails, the outcome stays kReportAccepted.
      if (combat != nullptr && combat->GetPlayerById(targetId) != nullptr && target != nullptr &&
          !world->GetQuests().CanReport(m_quest, *target)) {
        m_outcome = kReportRefused;
        line = 6;
        base = 10;
      }
    }
    PlayQuestLine(line, 0);
    SetDisplayText(kSpoken, QuestText(base));
  }
  SetDisplayVisible(kSpoken, true);
  SetDisplayVisible(kStatus, false);
  SetSpeakerShown(true);
}

bool CDialogQuest::OnUpdate(float) {
  // Happens once per talk, because each path through ShowPage leaves kStart.
  if (m_phase == kStart && m_elapsed > kStartDelay) {
    ShowPage(kPages);
    ResetTime();
  }
  return true;
}

// An offer runs through its pages to a final or declined text, a report has one page before its
// final text, and the other outcomes, whose text Start has already set, only get a closing button.
// The buttons of page p come from table entries 12 + p and 18 + p, so a quest can have at most six
// pages before the two ranges meet.
void CDialogQuest::ShowPage(int32_t type) {
  ClearLines();
  switch (m_outcome) {
    case kOffer:
      if (type == kPages) {
        SetOptionFromQuestText(0, 12 + m_page);
        SetOptionFromQuestText(1, 18 + m_page);
        PlayQuestLine(0, m_page);
        SetDisplayText(kSpoken, QuestText(m_page));
      } else if (type == kFinal) {
        SetOptionFromText(1, kCloseText);
        PlayQuestLine(2, 0);
        SetDisplayText(kSpoken, QuestText(6));
      } else {
        SetOptionFromText(1, kCloseText);
        PlayQuestLine(3, 0);
        SetDisplayText(kSpoken, QuestText(7));
      }
      m_phase = type;
      break;
    case kReportAccepted:
      if (type == kPages) {
        SetOptionFromQuestText(1, 24);
        m_phase = kPages;
      } else {
        SetOptionFromText(1, kCloseText);
        SetDisplayText(kSpoken, QuestText(11));
        PlayQuestLine(5, 0);
        m_phase = kFinal;
      }
      break;
    default:
      SetOptionFromText(1, kCloseText);
      m_phase = kFinal;
      break;
  }
}

// Accepting the last page only leads to the final text; the quest is activated or completed when
// that text is closed. Refused and unfulfilled reports reach kFinal too but match neither branch,
// and kDeclined closes without touching the campaign.
bool CDialogQuest::OnOption(int32_t option) {
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  if (m_phase == kFinal) {
    if (world != nullptr && m_outcome == kOffer) {
      world->GetQuests().ActivateQuest(m_quest);
    } else if (world != nullptr && m_outcome == kReportAccepted) {
      Logic::KS::CSystem* logic = m_desktop->GetLogic();
      Logic::KS::CCombat* combat =
          logic != nullptr && logic->GetLevelInstance() != nullptr ? logic->GetLevelInstance()->GetCombat() : nullptr;
      // The player is looked up again by id because no pointer is kept during the talk. If the
      // combat no longer has it, CompleteQuest is not called.
      if (Logic::KS::CPlayer* target = combat != nullptr ? combat->GetPlayerById(m_target) : nullptr)
        world->GetQuests().CompleteQuest(m_quest, *target);
    }
    return false;
  }
  if (m_phase == kDeclined) return false;
  switch (m_outcome) {
    case kOffer:
      if (option == 0) {
        // With three pages, the presses on pages 0 and 1 show pages 1 and 2, and the press on page
        // 2 raises m_page to 3 and brings the final text.
        ++m_page;
        ShowPage(m_page < m_pageCount ? kPages : kFinal);
      } else {
        ClearLines();
        SetOptionFromText(1, kCloseText);
        PlayQuestLine(3, 0);
        SetDisplayText(kSpoken, QuestText(7));
        m_phase = kDeclined;
      }
      return true;
    case kReportAccepted: ShowPage(kFinal); return true;
    case kReportRefused: return true;
    default: return false;
  }
}

// ---- recruiting ----

void CDialogRecruiting::Reset() {
  m_phase = kStart;
  if (m_portrait != nullptr) {
    m_portrait->SetIdleExpression(0);
    m_portrait->SetLightingPreset(3);
  }
}

// Needs Begin first, since the voice line belongs to the speaker set there. The buttons appear
// after kStartDelay, when OnUpdate moves on to the offer.
void CDialogRecruiting::Start(int32_t textIndex, const std::string& squadName) {
  m_phase = kStart;
  m_textIndex = textIndex;
  m_squad = squadName;
  SetDisplayText(kSpoken, Text(CDesktop::kCharacterTexts, kOfferBase + textIndex));
  SetDisplayVisible(kSpoken, true);
  SetDisplayVisible(kStatus, false);
  SetSpeakerShown(true);
  PrepareSpeakerVoice();
  PlayVoiceLine(kLineOffer, 0);
}

bool CDialogRecruiting::OnUpdate(float) {
  if (m_phase == kStart && m_elapsed > kStartDelay) {
    ShowStep(kOffered);
    ResetTime();
  }
  return true;
}

void CDialogRecruiting::ShowStep(int32_t type) {
  ClearLines();
  int32_t base = kOfferBase;
  if (type == kOffered) {
    SetOptionText(0, Text(CDesktop::kCharacterTexts, kFirstOption + m_textIndex));
    SetOptionText(1, Text(CDesktop::kCharacterTexts, kSecondOption + m_textIndex));
  } else {
    SetOptionFromText(1, CDialogQuest::kCloseText);
    PlayVoiceLine(type == kDeclined ? kLineDeclined : kLineAccepted, -1);
    base = type == kDeclined ? kDeclinedBase : kAcceptedBase;
  }
  // Has to come after PlayVoiceLine, which writes kSpoken by speaker id, while this talk picks its
  // texts by m_textIndex.
  SetDisplayText(kSpoken, Text(CDesktop::kCharacterTexts, base + m_textIndex));
  m_phase = type;
}

// Accepting shows the reply first; the character joins the squad on the next press, made in
// kAccepted. Presses that come before the offer is up are ignored.
bool CDialogRecruiting::OnOption(int32_t option) {
  switch (m_phase) {
    case kOffered:
      if (option != 0 && option != 1) return true;
      ClearLines();
      SetOptionFromText(1, CDialogQuest::kCloseText);
      PlayVoiceLine(option == 0 ? kLineAccepted : kLineDeclined, 0);
      SetDisplayText(kSpoken,
                     Text(CDesktop::kCharacterTexts, (option == 0 ? kAcceptedBase : kDeclinedBase) + m_textIndex));
      m_phase = option == 0 ? kAccepted : kDeclined;
      return true;
    case kDeclined: return false;
    case kAccepted: {
      Logic::KS::CWorld* world = m_desktop->GetWorld();
      Logic::KS::CSystem* logic = m_desktop->GetLogic();
      Logic::KS::CWorldCharacter* character = world != nullptr ? world->FindCharacter(m_name) : nullptr;
      if (character != nullptr && logic != nullptr) logic->RecruitCharacter(*character, m_squad);
      return false;
    }
    default: return true;
  }
}

// ---- the window ----

CDialogWindow::CDialogWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : COverlayWindow(desktop, rect, game, true), CElementListVisitor(desktop, 7, kNames) {
  // The template supplies the elements, so it has to be applied before the portrait element's
  // rectangle is read below.
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
  const CUIRect face = m_elements.GetRect(kPortraitOther);
  m_callPortrait = std::make_unique<CLivePortrait>(kCallSize, kCallSize);
  m_callPortrait->SetLightingPreset(2);
  m_facePortrait = std::make_unique<CLivePortrait>(face.Width() * 2, face.Height() * 2);
  m_facePortrait->SetLightingPreset(3);
  m_monitor.Init(desktop, face, cv::kMonitorBars, cv::kMonitorIntensity, true);
  m_monitor.SetBarsVisible(true);
  m_hiring = std::make_unique<CDialogHiring>(m_callPortrait.get(), desktop, game);
  m_quest = std::make_unique<CDialogQuest>(m_facePortrait.get(), desktop, game);
  m_recruiting = std::make_unique<CDialogRecruiting>(m_facePortrait.get(), desktop, game);
  CBaseStateReport::Instance().Register(this, "conversation", [this](CBaseStateReport::CLines& lines) {
    // m_current still points at the last talk after the window has closed, so visibility decides
    // whether there is anything to report.
    if (!IsVisible()) return;
    // A talk in a level: its kind (1 quest, 2 recruiting) and phase; a
    // quest's page and outcome.
    if (m_current == m_quest.get()) {
      lines.Add("talk", m_kind, m_quest->GetPhase());
      lines.Add("quest_talk", m_quest->GetPage(), m_quest->GetOutcome());
    }
    if (m_current == m_recruiting.get()) lines.Add("talk", m_kind, m_recruiting->GetPhase());
    if (m_current != m_hiring.get()) return;
    lines.Add("hiring_phase", m_hiring->GetPhase());
    lines.Add("hiring_step", m_hiring->GetStep());
    // What the call says: the status's main text and the spoken line's
    // character text (ids, -1 for none), each with whether it shows.
    lines.Add("hiring_text", m_hiring->GetDisplayTextId(CDialog::kStatus),
              static_cast<int32_t>(m_hiring->IsDisplayVisible(CDialog::kStatus)),
              m_hiring->GetDisplayTextId(CDialog::kSpoken),
              static_cast<int32_t>(m_hiring->IsDisplayVisible(CDialog::kSpoken)));
    // The caller's face: the expression it shows, and how many renders drew
    // the head.
    const CLivePortrait& face = *m_callPortrait;
    lines.Add("call_portrait", face.GetShownExpression(), face.GetHeadCount());
  });
}

// The registered callback holds a pointer to this window and must not outlive it.
CDialogWindow::~CDialogWindow() { CBaseStateReport::Instance().Unregister(this); }

// The portrait starts hidden so that the previous talk's picture does not show before OnMouse or
// PreRender has set a new one.
void CDialogWindow::Prepare(int32_t kind, int32_t title) {
  m_renderTimer = 0.0f;
  m_elements.SetVisible(kPortraitOther, false);
  m_elements.SetText(kTitle, m_desktop->GetText(CDesktop::kMainTexts, title));
  m_kind = kind;
}

void CDialogWindow::OpenHiring(const Logic::KS::CWorldCharacter& character) {
  m_desktop->PlaySound(cv::kRingSound);
  m_desktop->PlaySound(cv::kCallSound);
  Prepare(kHiring, kHiringTitle);
  m_current = m_hiring.get();
  m_hiring->Begin(character);
  RefreshTexts();
}

void CDialogWindow::OpenQuest(int32_t targetId, const Logic::KS::CWorldCharacter& character,
                              const Logic::KS::CQuestState& entry) {
  m_kind = kQuest;
  m_current = m_quest.get();
  m_quest->Begin(character);
  m_quest->Start(entry, targetId);
  Prepare(kQuest, kQuestTitle);
  RefreshTexts();
}

void CDialogWindow::OpenRecruiting(const Logic::KS::CWorldCharacter& character, const std::string& squad) {
  Prepare(kRecruiting, kRecruitingTitle);
  m_current = m_recruiting.get();
  m_recruiting->Begin(character);
  m_recruiting->Start(character.GetDefinition().textIndex, squad);
  RefreshTexts();
}

// An empty option hides its button, which is how the conversations take answers away. The element
// order name, text, status has to match CDialog's display indices 0, 1 and 2.
void CDialogWindow::RefreshTexts() {
  if (m_current == nullptr) return;
  for (int32_t i = 0; i < 2; ++i) {
    const std::u16string& option = m_current->GetOptionText(i);
    const uint32_t element = kOption1 + static_cast<uint32_t>(i);
    m_elements.SetVisible(element, !option.empty());
    if (!option.empty()) m_elements.SetText(element, option);
  }
  const uint32_t elements[3] = {kNameOther, kText, kStatusText};
  for (int32_t i = 0; i < 3; ++i) {
    m_elements.SetText(elements[i], m_current->GetDisplayText(i));
    m_elements.SetVisible(elements[i], m_current->IsDisplayVisible(i));
  }
  if (!m_current->IsSpeakerShown()) m_elements.SetVisible(kPortraitOther, false);
}

bool CDialogWindow::OnMouse(CUIControls& input, float timeStep) {
  const bool result = COverlayWindow::OnMouse(input, timeStep);
  // Conversation time stands still while the window fades, so delays and idle limits count from
  // when the fade is over.
  if (GetFade().State != CUIWindowFade::Idle || m_current == nullptr) return result;
  if (m_current->IsSpeakerShown() && m_current->IsVideoCall() && m_callPortrait->GetTexture() != nullptr) {
    m_monitor.SetIntensity(GetAlpha() * cv::kCallIntensity);
    m_monitor.Update(timeStep, CUIRect(0, 0, m_callPortrait->GetWidth(), m_callPortrait->GetHeight()));
  }
  m_current->Update(timeStep);
  RefreshTexts();
  // Shows the ringing picture before the connection and after the hang-up. It has to follow
  // RefreshTexts, which has just hidden the element.
  if (m_current->IsVideoCall() && !m_current->IsSpeakerShown()) {
    const float t = m_current->GetElapsed();
    // The two pictures alternate every half second: t = 0.6 gives 1 and the odd image, t = 1.2
    // gives 2 and the even one.
    const int32_t image = static_cast<int32_t>(2.0f * t) % 2 == 1 ? kRingImageOdd : kRingImage;
    if (const auto* ring = m_desktop->GetTemplates() != nullptr ? m_desktop->GetTemplates()->FindImage(image) : nullptr)
      m_elements.SetImage(kPortraitOther, ring->texture, ring->source);
    // The two waves add up to at most 1.5 either way, so scaling gives -0.25 to 1.25 and the clamp
    // is needed to keep the unsigned cast valid. m is then at most 26, and the brightest channel,
    // 225 + 26 = 251, still fits a byte.
    const float wave =
        std::clamp((std::sin(0.4f * t) + 0.5f * std::cos(4.71f * t + 1.5707964f)) * 0.5f + 0.5f, 0.0f, 1.0f);
    const auto m = static_cast<uint32_t>(26.0f * wave);
    const CUIColorGradient ringing(4, CUIColor::FromArgb(255, 200 + m, 225 + m, 210 + m),
                                   CUIColor::FromArgb(200, 50, m, 50));
    m_elements.SetStateColor(kPortraitOther, 0, ringing);
    m_elements.SetVisible(kPortraitOther, true);
  }
  return result;
}

void CDialogWindow::PreRender(float timeStep) {
  if (m_current == nullptr) return;
  if (m_current->IsSpeakerShown()) {
    CLivePortrait* portrait = m_current->GetPortrait();
    // A call's picture moves in jerks: at 60 frames a second every eleventh frame advances it by
    // about 0.18 seconds, and those between render with a step of 0. Passing on the collected time
    // keeps the animation at its normal speed.
    if (m_current->IsVideoCall()) {
      // The frame drawn once more keeps the call's picture as it was.
      if (!CDspRedraw::IsActive()) m_renderTimer += timeStep;
      if (m_renderTimer > kCallFrameSeconds) {
        portrait->Render(m_bodies, m_renderTimer);
        m_renderTimer = 0.0f;
      } else {
        portrait->Render(m_bodies, 0.0f);
      }
    } else {
      portrait->Render(m_bodies, timeStep);
    }
    const int32_t width = portrait->GetWidth();
    m_elements.SetImage(kPortraitOther, portrait->GetTexture(), CUIRect(0, 0, width, width));
    // Replaces the ringing gradient that OnMouse may have left on the element.
    m_elements.SetStateColor(kPortraitOther, 0, CUIColorGradient(CUIColor(0xFF808080u)));
  }
  // With no speaker shown, only a video call may keep the element visible, and only if OnMouse has
  // already turned it on for the ringing picture.
  m_elements.SetVisible(
      kPortraitOther,
      m_current->IsSpeakerShown() || (m_current->IsVideoCall() && m_elements.GetWindow(kPortraitOther) != nullptr &&
                                      m_elements.GetWindow(kPortraitOther)->IsVisible()));
}

void CDialogWindow::Draw(CUIDisplay& display) {
  COverlayWindow::Draw(display);
  // The monitor effect lies over the live picture only; the ringing pictures are drawn without it.
  if (m_current != nullptr && m_current->IsVideoCall() && m_current->IsSpeakerShown())
    m_monitor.Render(display, static_cast<uint8_t>(m_elements.GetDepth(kPortraitOther) + cv::kMonitorLayer), nullptr);
}

// The window can close in the middle of a line, so the voice and the call sounds are cut here.
void CDialogWindow::OnClose() {
  m_desktop->StopSound(cv::kCallSound);
  m_desktop->StopSound(cv::kHangUpSound);
  if (m_current != nullptr) m_current->StopSpeakerVoice();
}

// The parameter is the number of the chosen option. A false answer turns into the close message;
// otherwise the texts are refreshed at once, so the new step shows without waiting for the next
// OnMouse.
bool CDialogWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == kOptionMessage) {
    if (m_current != nullptr && !m_current->OnOption(parameter)) CUIWindow::OnMessage(0, kCloseMessage, 0);
    else RefreshTexts();
    return true;
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

}  // namespace Client::Interface
