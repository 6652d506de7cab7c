/*
 * Keeps a tooltip time per named group of buttons and clears UIE_ALT_TOOLTIP on a group's buttons
 * once that time passes seven seconds. AddButton files buttons under a name, OnToolTip raises the
 * times, and Write and Read carry the names and times, but not the buttons. Since Read replaces
 * the groups, buttons have to be added after it to take part.
 */
#include "client/interface/button_groups.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/ui/element.h"

namespace button_groups {

// A stored group is at least its name length and its time.
constexpr uint64_t kLeastRecordBytes = 8;

}  // namespace button_groups

namespace Client::Interface {

CButtonGroups::~CButtonGroups() = default;

CButtonGroup* CButtonGroups::FindGroup(const std::string& name) const {
  auto it = m_groups.find(name);
  return it != m_groups.end() ? it->second.get() : nullptr;
}

void CButtonGroups::AddButton(const std::string& groupName, CUIWindowButtonElement* button) {
  if (button == nullptr) return;
  if (!button->GetAltToolTip().empty()) button->SetOptionFlag(UIE_ALT_TOOLTIP, true);
  std::unique_ptr<CButtonGroup>& group = m_groups[groupName];
  if (group == nullptr) group = std::make_unique<CButtonGroup>();
  if (std::find(group->buttons.begin(), group->buttons.end(), button) == group->buttons.end())
    group->buttons.push_back(button);
}

void CButtonGroups::OnToolTip(const std::u16string& text) {
  if (text == m_lastToolTip) return;
  m_lastToolTip = text;
  for (auto& entry : m_groups) {
    CButtonGroup& group = *entry.second;
    // A restored group may already stand at 9 seconds; pendingApply lets it through once so that
    // its buttons lose the flag, and after that it is skipped here.
    if (group.toolTipTime >= kLongToolTipSeconds && !group.pendingApply) continue;
    for (const CUIWindowButtonElement* button : group.buttons)
      group.toolTipTime = std::max(group.toolTipTime, button->GetToolTipTime());
    if (group.toolTipTime > kLongToolTipSeconds) {
      for (CUIWindowButtonElement* button : group.buttons) button->SetOptionFlag(UIE_ALT_TOOLTIP, false);
    }
    group.pendingApply = false;
  }
}

void CButtonGroups::Reset() {
  for (auto& entry : m_groups) {
    // The buttons' own times must go back to zero as well, because OnToolTip takes the maximum
    // over them and would otherwise raise the group's time again.
    entry.second->toolTipTime = 0.0f;
    for (CUIWindowButtonElement* button : entry.second->buttons) {
      button->SetToolTipTime(0.0f);
      button->SetOptionFlag(UIE_ALT_TOOLTIP, true);
    }
  }
}

void CButtonGroups::Clear() { m_groups.clear(); }

void CButtonGroups::Write(CBaseStreamOut& stream) const {
  StreamWriteU32(stream, static_cast<uint32_t>(m_groups.size()));
  for (const auto& entry : m_groups) {
    StreamWriteU32(stream, static_cast<uint32_t>(entry.first.size()));
    stream.Write(entry.first.data(), static_cast<uint32_t>(entry.first.size()));
    StreamWriteF32(stream, entry.second->toolTipTime);
  }
}

bool CButtonGroups::Read(CBaseStreamIn& stream) {
  Clear();
  int32_t count = 0;
  StreamReadI32(stream, count);
  if (stream.HasFailed()) return false;
  if (count <= 0) return true;
  const uint64_t left = stream.Remaining();
  // Refuses a count the stream cannot hold before the loop allocates anything: 100 groups need at
  // least 800 bytes. The product is formed in 64 bits, so it cannot overflow.
  if (left != CBaseStreamIn::kUnknownRemaining &&
      static_cast<uint64_t>(count) * button_groups::kLeastRecordBytes > left)
    return false;
  std::map<std::string, std::unique_ptr<CButtonGroup>> groups;
  for (int32_t i = 0; i < count; ++i) {
    std::string name;
    float time = 0.0f;
    StreamReadString(stream, name);
    StreamReadF32(stream, time);
    if (stream.HasFailed()) return false;
    // A NaN would stay for good, since std::max keeps its first argument when the comparison
    // fails.
    if (!std::isfinite(time)) time = 0.0f;
    auto group = std::make_unique<CButtonGroup>();
    group->toolTipTime = time;
    group->pendingApply = true;
    groups[name] = std::move(group);
  }
  m_groups = std::move(groups);
  return true;
}

}  // namespace Client::Interface
