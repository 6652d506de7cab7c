/*
 * Checks how groups of buttons swap a long tooltip for a short one, and how the time behind that
 * swap is stored. The tests fill a CButtonGroups through AddButton or Read, drive it with
 * OnToolTip and read the outcome from the buttons' UIE_ALT_TOOLTIP option. Stored builds the
 * expected bytes by hand, so Read and Write are held to a fixed layout and not merely to each
 * other.
 */
#include "client/interface/button_groups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/ui/element.h"

namespace {

using Client::Interface::CButtonGroups;

struct Button {
  Button(const char16_t* longTip) : element(CUIRect(0, 0, 10, 10), nullptr, 1, 0) {
    element.SetToolTip(u"short");
    element.SetAltToolTip(longTip);
  }
  bool ShowsLong() const { return (element.GetOptions() & UIE_ALT_TOOLTIP) != 0; }
  CUIWindowButtonElement element;
};

// Layout: a 32-bit group count, then for each group a 32-bit name length, the name without a
// terminator and a float time. "OLD" therefore takes 4 + 3 + 4 = 11 bytes.
std::vector<uint8_t> Stored(std::initializer_list<std::pair<std::string, float>> groups) {
  CBaseMemoryStreamOut out(64);
  StreamWriteU32(out, static_cast<uint32_t>(groups.size()));
  for (const auto& [name, time] : groups) {
    StreamWriteU32(out, static_cast<uint32_t>(name.size()));
    out.Write(name.data(), static_cast<uint32_t>(name.size()));
    StreamWriteF32(out, time);
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace

TEST(ButtonGroups, a_group_turns_short_once_one_tooltip_was_shown_longer_than_seven_seconds) {
  const std::vector<uint8_t> bytes = Stored({{"OLD", 8.0f}, {"EDGE", 7.0f}});
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CButtonGroups groups(nullptr);
  ASSERT_TRUE(groups.Read(in));
  Button old(u"long"), edge(u"long"), fresh(u"long"), plain(u"");
  groups.AddButton("OLD", &old.element);
  groups.AddButton("EDGE", &edge.element);
  groups.AddButton("FRESH", &fresh.element);
  groups.AddButton("PLAIN", &plain.element);
  EXPECT_TRUE(old.ShowsLong());
  EXPECT_FALSE(plain.ShowsLong()) << "no long tooltip to show";

  groups.OnToolTip(u"anything");
  EXPECT_FALSE(old.ShowsLong()) << "8 s stored: short from the first tooltip on";
  EXPECT_TRUE(edge.ShowsLong()) << "exactly 7 s does not count";
  EXPECT_TRUE(fresh.ShowsLong());

  // The element's time reaches its group only when OnToolTip gets a text different from the last
  // one, so 7.5 s counts from "other" on.
  fresh.element.SetToolTipTime(7.5f);
  groups.OnToolTip(u"anything");
  EXPECT_TRUE(fresh.ShowsLong()) << "the same text again updates nothing";
  groups.OnToolTip(u"other");
  EXPECT_FALSE(fresh.ShowsLong());
  EXPECT_FLOAT_EQ(groups.FindGroup("FRESH")->toolTipTime, 7.5f);

  groups.Reset();
  EXPECT_TRUE(fresh.ShowsLong());
  EXPECT_TRUE(old.ShowsLong());
  EXPECT_EQ(fresh.element.GetToolTipTime(), 0.0f);
}

TEST(ButtonGroups, the_stored_groups_come_back_in_name_order_and_a_cut_record_is_refused) {
  CButtonGroups groups(nullptr);
  Button a(u"x"), b(u"y");
  groups.AddButton("ZETA", &a.element);
  groups.AddButton("ALPHA", &b.element);
  groups.FindGroup("ZETA")->toolTipTime = 3.25f;
  CBaseMemoryStreamOut out(64);
  groups.Write(out);
  const std::vector<uint8_t> written(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  EXPECT_EQ(written, Stored({{"ALPHA", 0.0f}, {"ZETA", 3.25f}}));

  CButtonGroups read(nullptr);
  CBaseMemoryStreamIn in(written.data(), static_cast<uint32_t>(written.size()), false, false);
  ASSERT_TRUE(read.Read(in));
  EXPECT_FLOAT_EQ(read.FindGroup("ZETA")->toolTipTime, 3.25f);
  // Read only marks the group; a stored time changes the buttons at the next OnToolTip, as OLD
  // shows in the test above.
  EXPECT_TRUE(read.FindGroup("ZETA")->pendingApply);

  // Cut inside the last record, and a count the bytes cannot hold.
  for (const std::vector<uint8_t>& bad :
       {std::vector<uint8_t>(written.begin(), written.end() - 2), Stored({{"A", 1.0f}})}) {
    std::vector<uint8_t> bytes = bad;
    // Only the second case is 13 bytes long (4 + 4 + 1 + 4); the cut one has 27. Overwriting the
    // first byte makes the count claim far more than the one record present.
    if (bytes.size() == Stored({{"A", 1.0f}}).size()) bytes[0] = 0xFF;
    CBaseMemoryStreamIn damaged(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CButtonGroups refused(nullptr);
    Button kept(u"x");
    // Added before the read, so the empty list below proves that a refused read also drops the
    // groups already there.
    refused.AddButton("KEPT", &kept.element);
    EXPECT_FALSE(refused.Read(damaged));
    EXPECT_TRUE(refused.GetGroups().empty());
  }
}
