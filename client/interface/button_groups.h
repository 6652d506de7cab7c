#pragma once
// Desktop-wide groups of buttons that share a template element name. A
// button with a long tooltip shows it until one button of its group has
// shown its tooltip for more than 7 seconds; from then on the whole group
// shows the short tooltips. The groups' times live in the interface state
// file from one run to the next.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamIn;
class CBaseStreamOut;
class CUIWindowButtonElement;

namespace Client::Interface {

class CDesktop;

struct CButtonGroup {
  std::vector<CUIWindowButtonElement*> buttons;
  float toolTipTime = 0.0f;
  // Set for a group read from the state file until it has been handled.
  bool pendingApply = false;
};

class CButtonGroups {
 public:
  // Seconds a group's tooltips may be shown before they turn short.
  static constexpr float kLongToolTipSeconds = 7.0f;

  explicit CButtonGroups(CDesktop* desktop) : m_desktop(desktop) {}
  ~CButtonGroups();
  CButtonGroups(const CButtonGroups&) = delete;
  CButtonGroups& operator=(const CButtonGroups&) = delete;

  void AddButton(const std::string& groupName, CUIWindowButtonElement* button);
  void OnToolTip(const std::u16string& text);
  void Reset();
  void Clear();
  // The group count, then per group in name order: name, tooltip time.
  void Write(CBaseStreamOut& stream) const;
  // Replaces the groups by the stored ones. False, with no group left, when
  // the records are cut short or hold more than the stream can.
  bool Read(CBaseStreamIn& stream);

  const std::map<std::string, std::unique_ptr<CButtonGroup>>& GetGroups() const { return m_groups; }
  CButtonGroup* FindGroup(const std::string& name) const;

 private:
  CDesktop* m_desktop;
  std::map<std::string, std::unique_ptr<CButtonGroup>> m_groups;
  std::u16string m_lastToolTip;
};

}  // namespace Client::Interface
