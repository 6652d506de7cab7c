/*
 * Checks the list that ties a screen's named elements to numbered slots, and the number formats it
 * writes into them. A window is bound to a slot by name first; after that the setters and getters
 * work by slot index and act on the bound window.
 */
#include "client/interface/element_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "code_shared/base/text_util.h"
#include "code_shared/ui/element.h"

namespace {

// The first and third names are equal on purpose, to show which slot wins when a name occurs
// twice.
constexpr const char* kNames[3] = {"FIRST_Text", "SECOND_Text", "FIRST_Text"};

std::string Narrow(const std::u16string& text) {
  std::string out;
  NarrowString(text, out);
  return out;
}

}  // namespace

TEST(ElementList, binds_by_name_without_regard_to_case_to_the_first_slot) {
  Client::Interface::CElementList list(3, kNames);
  CUIWindowTextView first(CUIRect(0, 0, 10, 10), nullptr);
  CUIWindowTextView second(CUIRect(5, 6, 25, 46), nullptr);
  EXPECT_TRUE(list.BindWindow("first_text", &first));
  EXPECT_TRUE(list.BindWindow("SECOND_TEXT", &second));
  EXPECT_FALSE(list.BindWindow("THIRD_Text", &first));
  EXPECT_EQ(list.GetWindow(0), &first);
  // Slot 2 shares its name with slot 0 but stays unbound, because binding stops at the first
  // match.
  EXPECT_EQ(list.GetWindow(2), nullptr);
  EXPECT_EQ(list.GetRect(1), CUIRect(5, 6, 25, 46));
  // Moving keeps the size: the 20 by 40 view now ends at 120, 240. SetSize below keeps the top
  // left corner instead.
  list.SetPosition(1, 100, 200);
  EXPECT_EQ(list.GetRect(1), CUIRect(100, 200, 120, 240));
  list.SetSize(1, 4, 3);
  EXPECT_EQ(list.GetRect(1), CUIRect(100, 200, 104, 203));
  // Out of range and unbound slots change nothing and answer the defaults.
  for (uint32_t index : {2u, 3u, 1000u}) {
    list.SetText(index, u"x");
    list.SetVisible(index, false);
    EXPECT_EQ(list.GetRect(index), CUIRect(0, 0, 1, 1));
    EXPECT_EQ(list.GetDepth(index), 0);
  }
}

TEST(ElementList, numbers_are_written_as_the_screens_show_them) {
  // The count of 1 limits the list to the first name of the table.
  Client::Interface::CElementList list(1, kNames);
  CUIWindowTextView view(CUIRect(0, 0, 10, 10), nullptr);
  list.BindWindow("FIRST_Text", &view);
  using Client::Interface::CElementList;
  // A null suffix appends nothing. SetGroupedNumber shows zero as a dash and drops even its
  // suffix. For SetDuration, 90061 s is one day (86400), one hour and one minute, with the last
  // second left out.
  const struct {
    std::function<void(CElementList&)> set;
    const char* shown;
  } cases[] = {
      {[](CElementList& l) { l.SetNumber(0, -12, " kg"); }, "-12 kg"},
      {[](CElementList& l) { l.SetSignedNumber(0, 0, nullptr); }, "0"},
      {[](CElementList& l) { l.SetSignedNumber(0, 5, nullptr); }, "+5"},
      {[](CElementList& l) { l.SetSignedNumber(0, -5, "%"); }, "-5%"},
      {[](CElementList& l) { l.SetNumberPair(0, 7, 9, nullptr); }, "7 (9)"},
      {[](CElementList& l) { l.SetFloat(0, 2.5f, nullptr); }, "2.50"},
      {[](CElementList& l) { l.SetGroupedNumber(0, 1234567, " $"); }, "1,234,567 $"},
      {[](CElementList& l) { l.SetGroupedNumber(0, 0, " $"); }, "-"},
      {[](CElementList& l) { l.SetDuration(0, 90061); }, "1 [01:01]"},
  };
  // All cases share one view, so each setter must replace the text left by the one before.
  for (const auto& c : cases) {
    c.set(list);
    EXPECT_EQ(Narrow(view.GetText()), c.shown);
  }
}
