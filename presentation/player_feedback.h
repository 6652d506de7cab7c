#pragma once

// The small display above a character's head: a status icon, numbers that
// float up (damage, healing, experience), a health bar, the progress of a
// timed action, a short success or failure marker and a line of text. The
// character presentation owns one per character, feeds it and updates it
// every frame; the game system draws all of them after the world.
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"
#include "presentation/player_feedback_sink.h"

class CDspView;
class CUIDesktop;
class CUITemplates;

namespace Game::KS {

class CPlayerFeedback {
 public:
  // Floating event kinds.
  enum : int32_t {
    kDamageHostile = 0,
    kDamageFriendly = 1,
    kHealingHostile = 2,
    kHealingFriendly = 3,
    kDefaultText = 4,
    kExperience = 5,
    kFree = 6,
  };
  // Progress kinds the character presentation adds.
  enum : int32_t {
    kProgressHeal = 0,
    kProgressRepair = 1,
    kProgressMineWork = 2,
    kProgressLockPick = 3,
    kProgressExplosives = 4,
    kProgressMinePlanting = 5,
    kProgressCrowbar = 6,
    kProgressKey = 7,
  };
  enum : int32_t { kMarkerSuccess = 0, kMarkerFailure = 1, kMarkerNone = 2 };

  static constexpr float kBarSeconds = 4.8f;
  static constexpr float kFloatSeconds = 3.5f;
  static constexpr float kRevealSpacing = 0.65f;
  static constexpr float kMarkerSeconds = 2.5f;

  struct FloatingEvent {
    int32_t kind = kFree;
    int32_t value = 0;
    int32_t order = 0;
    float age = 0.0f;
    uint32_t flags = 0;
  };
  struct ProgressEvent {
    int32_t kind = 0;
    float elapsed = 0.0f;
    float duration = 0.0f;
  };

  // `relation` is the character's side's relation to the player's
  // (0 friendly, 1 neutral, 2 hostile).
  CPlayerFeedback(bool own, int32_t relation);

  // The health fraction; a change below 0.001 is ignored. A hostile
  // character's bar shows for 4.8 s after each change.
  void SetBarValue(float value);
  // A timed action's progress; friendly characters only.
  void AddEvent(int32_t kind, float duration);
  void AddDamage(int32_t value, uint32_t flags);
  void AddHealing(int32_t value, uint32_t flags);
  // Own characters only.
  void AddExperience(int32_t value);
  void AddDefaultText();
  // Friendly characters only.
  void ShowStateMarker(int32_t marker);
  // Ends the front progress event when it has that kind and shows the
  // failure marker; friendly characters only.
  void FinishEvent(int32_t kind);
  void SetText(const std::u16string& text, float duration);
  // Icon kinds 1 to 5 are quest and trade marks; kind 0 with an index shows
  // that cell of the world-map icon sheet.
  void SetIcon(int32_t kind, int32_t index) {
    m_iconKind = kind;
    m_iconIndex = index;
  }
  void SetWorldPosition(const CMatVector3& position) { m_position = position; }
  // `timeStep` moves the timeline; `clockStep` the pulse and the text fade.
  void Update(float timeStep, float clockStep);

  bool IsOwn() const { return m_own != 0; }
  int32_t GetRelation() const { return m_relation; }
  float GetClock() const { return m_clock; }
  float GetBarValue() const { return m_barValue; }
  float GetBarTimer() const { return m_barTimer; }
  float GetBarAlpha() const { return m_barAlpha; }
  float GetTextAlpha() const { return m_textAlpha; }
  const std::u16string& GetText() const { return m_text; }
  int32_t GetStateMarker() const { return m_stateMarker; }
  float GetStateMarkerCountdown() const { return m_markerCountdown; }
  int32_t GetFirstHiddenOrder() const { return m_firstHidden; }
  const std::vector<FloatingEvent>& GetFloatingEvents() const { return m_floating; }
  const std::deque<ProgressEvent>& GetProgressEvents() const { return m_progress; }
  const CMatVector3& GetWorldPosition() const { return m_position; }
  bool IsRevealed(const FloatingEvent& event) const {
    return event.kind != kFree && m_firstHidden >= 0 && event.order < m_firstHidden;
  }
  // The point above the head the display hangs from.
  CMatVector3 GetAnchorPoint() const;
  // The top of a floating number's row, in pixels, for the anchor's y and
  // the number's age: it rises 25 pixels a second from 10 above the anchor.
  static int32_t FloatingRowTop(int32_t anchorY, float age) { return anchorY - static_cast<int32_t>(age * 25.0f) - 10; }

 private:
  friend bool DrawPlayerFeedbackDisplay(CPlayerFeedback& feedback, CUIDesktop& desktop, const CUITemplates& templates,
                                        const CDspView& view, bool showBars);

  void AddFloating(int32_t kind, int32_t value, uint32_t flags);

  int32_t m_own;
  int32_t m_relation;
  float m_clock = 0.0f;
  float m_textTimer = -1.0f;
  float m_textAlpha = 0.0f;
  uint8_t m_textChanged = 0;
  std::u16string m_text;
  int32_t m_iconKind = 0;
  int32_t m_iconIndex = -1;
  float m_barValue = 1.0f;
  int32_t m_nextOrder = 1;
  int32_t m_firstHidden = -1;
  float m_revealCountdown = -1.0f;
  float m_barTimer = -1.0f;
  float m_barAlpha = -1.0f;
  int32_t m_stateMarker = kMarkerNone;
  float m_markerCountdown = kMarkerSeconds;
  CMatVector3 m_position;
  std::vector<FloatingEvent> m_floating;
  std::deque<ProgressEvent> m_progress;
};

// The text of the default-text floating event, process-wide ("<FILL ME>"
// until the interface sets it).
void SetFeedbackDefaultText(const std::u16string& text);
const std::u16string& GetFeedbackDefaultText();

// Queues the display of one character on the desktop's interface display
// with the style "PlayerFeedbackDisplay" and the templates' images; an
// image the templates lack is left out. False, with nothing queued, when
// the point above the head is off the desktop. `showBars` (plan mode)
// shows every health bar.
bool DrawPlayerFeedbackDisplay(CPlayerFeedback& feedback, CUIDesktop& desktop, const CUITemplates& templates,
                               const CDspView& view, bool showBars);

// The feedback display as a character presentation tells it what happens:
// what the character reports goes to the display the game system draws.
class CPlayerFeedbackDisplay final : public CPlayerFeedbackSink {
 public:
  CPlayerFeedbackDisplay(bool own, int32_t relation) : m_feedback(own, relation) {}
  void SetBarValue(float value) override { m_feedback.SetBarValue(value); }
  void AddEvent(int32_t progressKind, float duration) override { m_feedback.AddEvent(progressKind, duration); }
  void FinishEvent(int32_t progressKind) override { m_feedback.FinishEvent(progressKind); }
  void SetStateMarker(int32_t marker) override { m_feedback.ShowStateMarker(marker); }
  void AddFloatingEvent(int32_t kind, int32_t first, int32_t second) override;
  void SetPosition(const CMatVector3& point) override { m_feedback.SetWorldPosition(point); }
  void SetMarker(int32_t kind, int32_t squad) override { m_feedback.SetIcon(kind, squad); }
  void Update(float dt, float realDt) override { m_feedback.Update(dt, realDt); }
  CPlayerFeedback& GetFeedback() { return m_feedback; }
  const CPlayerFeedback& GetFeedback() const { return m_feedback; }

 private:
  CPlayerFeedback m_feedback;
};

}  // namespace Game::KS
