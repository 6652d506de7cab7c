/*
 * Declares the talks as one base class and three state machines behind a single window. CDialog
 * keeps what the window reads: option and display texts with their visibility, the speaker and the
 * elapsed time. The derived classes supply Reset, OnUpdate and OnOption and write to this state
 * rather than to UI elements. CDialogWindow owns one object of each kind and the two portraits
 * they draw on, and passes time and answers to the one m_current points at.
 */
#pragma once
// Conversations with other characters in one overlay, the dialog window:
// hiring a mercenary over a video call from the laptop, talking about a
// quest in a tactical level, and recruiting a local into a squad. Each kind
// is a small state machine over timed voice lines, two answer buttons and
// three display texts, and ends in one campaign action.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "client/interface/monitor_frame.h"
#include "client/interface/overlay_window.h"
#include "code_shared/ui/element.h"

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Logic::KS {
class CQuestState;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Client::Interface {

class CLivePortrait;
class CLivePortraitBodies;

// Base of the three talks. The desktop, game and portrait pointers are borrowed and have to
// outlive the object. The conversations check game and portrait for null but use the desktop
// unchecked.
class CDialog {
 public:
  static constexpr const char* kNobody = "<nobody>";
  // Indices into m_texts, m_textIds and m_shown; the setters and RefreshTexts count on exactly
  // three.
  enum : int32_t { kName = 0, kSpoken = 1, kStatus = 2 };

  struct CVoiceLine {
    int32_t key;
    int32_t expression;
    int32_t base[2];
  };

  CDialog(CLivePortrait* portrait, CDesktop* desktop, Game::KS::CSystem* game, bool videoCall);
  virtual ~CDialog() = default;

  // Answers whether the conversation goes on.
  virtual bool OnOption(int32_t option) = 0;
  // Called at the end of Begin. As the object is reused, a derived class has to clear its own
  // leftovers from the previous talk here.
  virtual void Reset() = 0;
  bool Update(float timeStep);

  void Begin(const Logic::KS::CWorldCharacter& character);
  void ResetTime() { m_elapsed = 0.0f; }
  void ClearLines();
  void SetOptionText(int32_t index, const std::u16string& text);
  void SetOptionFromText(int32_t index, int32_t textId);
  void SetDisplayText(int32_t index, const std::u16string& text);
  // The display text becomes text `id` of a desktop text table, whose id the
  // conversation keeps (GetDisplayTextId).
  void SetDisplayFromText(int32_t index, int32_t table, int32_t id);
  void SetDisplayVisible(int32_t index, bool visible);
  void SetSpeakerShown(bool shown) { m_speakerShown = shown; }
  void PrepareSpeakerVoice();
  void StopSpeakerVoice();
  // The line's length in seconds; 0 when nothing was played.
  float PlayVoiceLine(int32_t key, int32_t variant);

  static const CVoiceLine* FindVoiceLine(int32_t key);

  const std::string& GetSpeakerName() const { return m_name; }
  int32_t GetSpeakerId() const { return m_speaker; }
  const std::u16string& GetOptionText(int32_t index) const { return m_options[index & 1]; }
  // Unlike the setters, the display getters do not check the index, so it has to be 0 to 2.
  const std::u16string& GetDisplayText(int32_t index) const { return m_texts[static_cast<size_t>(index)]; }
  bool IsDisplayVisible(int32_t index) const { return m_shown[static_cast<size_t>(index)]; }
  // The id of the text a display shows, -1 when it is not a table's text.
  int32_t GetDisplayTextId(int32_t index) const { return m_textIds[static_cast<size_t>(index)]; }
  bool IsSpeakerShown() const { return m_speakerShown; }
  bool IsVideoCall() const { return m_videoCall; }
  float GetElapsed() const { return m_elapsed; }
  CLivePortrait* GetPortrait() const { return m_portrait; }

 protected:
  virtual bool OnUpdate(float timeStep) = 0;
  const std::u16string& Text(int32_t table, int32_t id) const;

  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
  CLivePortrait* m_portrait;
  // Passed to the audio manager and added to the text bases of voice lines; -1 stands for no
  // speaker and turns the voice calls off.
  int32_t m_speaker = -1;
  std::string m_name = kNobody;
  std::u16string m_options[2];
  bool m_speakerShown = false;
  bool m_videoCall;
  float m_elapsed = 0.0f;
  std::array<std::u16string, 3> m_texts;
  std::array<int32_t, 3> m_textIds{-1, -1, -1};
  std::array<bool, 3> m_shown{};
};

// The phase follows the connection from ringing to hang-up, while the step follows the player's
// answers within the talk.
class CDialogHiring : public CDialog {
 public:
  // The values have to stay consecutive and in this order: OnUpdate moves on with m_phase + 1, and
  // SetPhase adds the phase to kStatusBase.
  enum : int32_t { kCalling = 0, kConnecting = 1, kTalking = 2, kEnded = 3 };
  static constexpr float kRingSeconds = 2.5f;
  // Seconds without an answer before the next prompt.
  static constexpr float kIdleSeconds = 11.0f;
  static constexpr float kCloseDelay = 2.5f;
  // Main texts: the status of phase p is 1200 + p; why a hire was refused.
  static constexpr int32_t kStatusBase = 1200;
  enum : int32_t {
    kAccept = 1195,
    kDecline = 1196,
    kHangUp = 1197,
    kGoOn = 1198,
    kArrival = 1206,
    kEarlyArrival = 1207
  };
  enum : int32_t { kNoMoneyText = 1208, kTeamFullText = 1209, kNotOfferedText = 1210 };
  // Keys of rows in kVoiceLines; a key without a row there plays nothing and changes no text.
  enum : int32_t {
    kLineGreeting = 21,
    kLineNoMoney = 24,
    kLineReminder1 = 25,
    kLineReminder2 = 26,
    kLineReminder3 = 27,
    kLineHired = 28,
    kLineConflict = 30,
    kLineProgress = 31,
    kLineDeadMercenaries = 32,
    kLineDisliked = 33,
    kLineLiked = 34
  };

  CDialogHiring(CLivePortrait* portrait, CDesktop* desktop, Game::KS::CSystem* game)
      : CDialog(portrait, desktop, game, true) {}

  bool OnOption(int32_t option) override;
  void Reset() override;
  void SetPhase(int32_t phase);
  // The first entry of the relation list (0 hated, 1 disliked, 2 liked)
  // who is with the player, or -1.
  int32_t FindRelationConflict(int32_t list) const;
  void Hire();
  // Takes the length that PlayVoiceLine returned, so the line has to be started first.
  void EndWithLine(float length);

  int32_t GetPhase() const { return m_phase; }
  int32_t GetStep() const { return m_step; }
  int32_t GetIdleCount() const { return m_idleCount; }
  float GetCountdown() const { return m_countdown; }
  bool IsHired() const { return m_hired; }

 protected:
  bool OnUpdate(float timeStep) override;

 private:
  Logic::KS::CWorldCharacter* FindSpeaker() const;
  void SayRefusal(int32_t text);

  int32_t m_phase = kCalling;
  // 0 awaits the first answer, 1 still has a remark about a disliked person to come, 2 hires on
  // the next press and 3 hangs up on it.
  int32_t m_step = 0;
  int32_t m_idleCount = 0;
  // May be negative, which holds the next prompt back until a long line is over.
  float m_idleTimer = 0.0f;
  float m_countdown = -1.0f;
  // Read on entering kEnded to decide whether the arrival text is shown.
  bool m_hired = false;
};

// Start fixes the outcome, which selects the branch of the talk; the phase then advances within
// that branch.
class CDialogQuest : public CDialog {
 public:
  enum : int32_t { kStart = 0, kPages = 1, kFinal = 2, kDeclined = 3 };
  enum : int32_t { kOffer = 0, kReportAccepted = 1, kReportRefused = 2, kNotFulfilled = 3 };
  // Entries by use: 0 to 5 the spoken pages, 6 final, 7 declined, 8 to 10 the opening of an active
  // quest, 11 the final report, 12 to 17 and 18 to 23 the two buttons of each page, 24 the
  // report's button. The quest number is added, so quest 5 speaks page 2 with text 1480 + 5 =
  // 1485. The bases lie 51 apart, so a number above 50 would read another block.
  static constexpr int32_t kBases[25] = {1174, 1327, 1480, 1633, 1786, 1939, 2143, 2194, 2092, 2245, 2398, 2347, 1225,
                                         1378, 1531, 1684, 1837, 1990, 1276, 1429, 1582, 1735, 1888, 2041, 2296};
  // Indexed by the first argument of PlayQuestLine: 0 pages, 1 not fulfilled, 2 accepted, 3
  // declined, 4 and 5 the report, 6 refused report.
  static constexpr int32_t kLineExpressions[7] = {6, 8, 7, 9, 7, 6, 9};
  static constexpr int32_t kCloseText = 491;
  static constexpr float kStartDelay = 0.2f;

  CDialogQuest(CLivePortrait* portrait, CDesktop* desktop, Game::KS::CSystem* game)
      : CDialog(portrait, desktop, game, false) {}

  bool OnOption(int32_t option) override;
  void Reset() override;
  void Start(const Logic::KS::CQuestState& entry, int32_t targetId);
  void ShowPage(int32_t type);
  float PlayQuestLine(int32_t index, int32_t page);
  void SetOptionFromQuestText(int32_t option, int32_t tableIndex);

  int32_t GetPhase() const { return m_phase; }
  int32_t GetOutcome() const { return m_outcome; }
  int32_t GetPage() const { return m_page; }

 protected:
  bool OnUpdate(float timeStep) override;

 private:
  const std::u16string& QuestText(int32_t tableIndex) const;

  int32_t m_phase = kStart;
  int32_t m_outcome = kOffer;
  int32_t m_page = 0;
  int32_t m_target = -1;
  int32_t m_quest = 0;
  int32_t m_pageCount = 0;
};

// A single offer with one answer, followed by a reply that stays until a last press closes it.
class CDialogRecruiting : public CDialog {
 public:
  enum : int32_t { kStart = 0, kOffered = 1, kDeclined = 2, kAccepted = 3 };
  // Bases in the character texts, 201 apart, to which the text index is added: index 4 gives the
  // offer 2032 and the buttons 2836 and 2635.
  enum : int32_t {
    kOfferBase = 2028,
    kAcceptedBase = 2430,
    kDeclinedBase = 2229,
    kFirstOption = 2832,
    kSecondOption = 2631
  };
  enum : int32_t { kLineAccepted = 35, kLineDeclined = 36, kLineOffer = 37 };
  static constexpr float kStartDelay = 0.4f;

  CDialogRecruiting(CLivePortrait* portrait, CDesktop* desktop, Game::KS::CSystem* game)
      : CDialog(portrait, desktop, game, false) {}

  bool OnOption(int32_t option) override;
  void Reset() override;
  void Start(int32_t textIndex, const std::string& squadName);
  void ShowStep(int32_t type);
  int32_t GetPhase() const { return m_phase; }

 protected:
  bool OnUpdate(float timeStep) override;

 private:
  int32_t m_phase = kStart;
  int32_t m_textIndex = -1;
  // Kept from Start until the closing press, when RecruitCharacter needs it.
  std::string m_squad;
};

class CDialogWindow : public COverlayWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 176;
  static constexpr uint8_t kDepth = 60;
  // The values are positions in kNames, so both lists have to keep the same order. kOption2 must
  // directly follow kOption1, because RefreshTexts adds the option's index to the first.
  enum : uint32_t { kTitle, kPortraitOther, kNameOther, kText, kOption1, kOption2, kStatusText };
  static constexpr const char* kNames[7] = {"DIALOG_Title",   "DIALOG_PortraitOther", "DIALOG_NameOther", "DIALOG_Text",
                                            "DIALOG_Option1", "DIALOG_Option2",       "DIALOG_StatusText"};
  enum : int32_t { kHiring = 0, kQuest = 1, kRecruiting = 2, kNone = 3 };
  static constexpr int32_t kOptionMessage = 590;
  static constexpr int32_t kCloseMessage = 415;
  static constexpr int32_t kCallSize = 170;
  // A call's picture moves only after more than this time, so it shows fewer than six new pictures
  // a second.
  static constexpr float kCallFrameSeconds = 0.17f;
  enum : int32_t { kRingImage = 366, kRingImageOdd = 367 };
  enum : int32_t { kHiringTitle = 1199, kQuestTitle = 490, kRecruitingTitle = 1212 };

  CDialogWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CDialogWindow() override;

  void OpenHiring(const Logic::KS::CWorldCharacter& character);
  void OpenQuest(int32_t targetId, const Logic::KS::CWorldCharacter& character, const Logic::KS::CQuestState& entry);
  void OpenRecruiting(const Logic::KS::CWorldCharacter& character, const std::string& squad);
  void RefreshTexts();

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void Draw(CUIDisplay& display) override;
  void PreRender(float timeStep) override;
  void OnClose() override;

  int32_t GetKind() const { return m_kind; }
  // Null until the first talk is opened; afterwards the latest one, even when the window is
  // closed.
  CDialog* GetConversation() const { return m_current; }
  CDialogHiring& GetHiring() { return *m_hiring; }
  CDialogQuest& GetQuest() { return *m_quest; }
  CDialogRecruiting& GetRecruiting() { return *m_recruiting; }
  CElementList& GetElements() { return m_elements; }
  CLivePortrait& GetCallPortrait() { return *m_callPortrait; }
  // The bodies the portraits draw heads from; null until the game has them.
  void SetBodies(CLivePortraitBodies* bodies) { m_bodies = bodies; }

 private:
  void Prepare(int32_t kind, int32_t title);

  // The portraits are declared before the conversations, which hold raw pointers to them. Members
  // are destroyed in reverse order, so the conversations go first.
  std::unique_ptr<CLivePortrait> m_callPortrait;
  std::unique_ptr<CLivePortrait> m_facePortrait;
  CMonitorFrame m_monitor;
  // Time collected since the call's picture last moved; other talks do not use it.
  float m_renderTimer = 0.0f;
  int32_t m_kind = kNone;
  // Points at one of the three conversations below and owns nothing.
  CDialog* m_current = nullptr;
  std::unique_ptr<CDialogHiring> m_hiring;
  std::unique_ptr<CDialogQuest> m_quest;
  std::unique_ptr<CDialogRecruiting> m_recruiting;
  CLivePortraitBodies* m_bodies = nullptr;
};

}  // namespace Client::Interface
