#pragma once
// The combat HUD's feedback on what happens to the characters: which game
// events become event-log lines (with which picture and colour), and the
// comments that friendly and neutral people give when a squad member
// reaches them, varied so that successive comments of one kind differ.

#include <array>
#include <cstdint>
#include <string>

namespace Logic::KS {
class CPlayer;
class CSystem;
class CWorldCharacter;
class CWorldObjectLocation;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;

// The world location nearest to the character's place in the running
// level, or null.
const Logic::KS::CWorldObjectLocation* NearestWorldLocation(Logic::KS::CSystem& logic,
                                                            const Logic::KS::CPlayer& character);
// The log kind of a character's game event, -1 for an event without a line.
int32_t EventLogKindOfEvent(int32_t eventCode);
// The template image of a log kind's line, -1 for none.
int32_t EventLogImage(int32_t logKind);
// 0, 1 or 2.
int32_t EventLogColorClass(int32_t logKind);

class CCommentPicker {
 public:
  static constexpr int32_t kKinds = 12;
  static constexpr int32_t kVariants = 15;
  static constexpr int32_t kQuestVariants = 5;
  static constexpr int32_t kOwnCommentBase = 3469;
  static constexpr int32_t kQuestComments[2] = {3455, 3462};

  explicit CCommentPicker(CDesktop* desktop) : m_desktop(desktop) {}

  // The character's comment when a squad member reaches it; false when it
  // has none. A quest person with an open quest turns to side 4 and gets a
  // new brain at its place.
  bool PickComment(Logic::KS::CWorldCharacter& character, Logic::KS::CSystem& logic, std::u16string& text);
  // The next text of a kind (0-11) in the plain (0) or second (1) variant.
  std::u16string GetCommentText(int32_t kind, int32_t variant);
  // The next text of quest comment 0 or 1.
  std::u16string GetQuestCommentText(int32_t comment);

  int32_t GetCounter(int32_t index) const { return index >= 0 && index < 26 ? m_counters[index] : 0; }

 private:
  CDesktop* m_desktop;
  std::array<int32_t, 26> m_counters{};
};

}  // namespace Client::Interface
