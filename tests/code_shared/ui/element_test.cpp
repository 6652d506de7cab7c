// Buttons frame by frame, tooltips with key names, fades, drag and drop, and
// the desktop's registries, key names, sounds, grid input and projection.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "code_shared/display/view.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/input/main.h"
#include "code_shared/math/vector3.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/drag_drop.h"
#include "code_shared/ui/element.h"
#include "code_shared/ui/element_style.h"
#include "tests/code_shared/display/recorder_display.h"

namespace {

// A desktop that records sounds, tooltips and messages instead of playing them.
class RecordingDesktop : public CUIDesktop {
 public:
  RecordingDesktop() : CUIDesktop(CUIRect(0, 0, 640, 480), 100, 100, 10, 10) {}
  void PlaySound(int32_t sound) override { journal.push_back("sound " + std::to_string(sound)); }
  bool ShowToolTip(const std::u16string& text) override {
    tip = text;
    return true;
  }
  // Also notes whether the watched window was checked at the moment the message arrived, which is
  // how a test sees the order of flipping and sending.
  bool OnMessage(int32_t action, int32_t message, int32_t) override {
    journal.push_back("message " + std::to_string(action) + "/" + std::to_string(message) +
                      (checkedAtMessage != nullptr && checkedAtMessage->HasFlag(UIW_CHECKED) ? " checked" : ""));
    return true;
  }
  std::vector<std::string> journal;
  std::u16string tip;
  // Null unless a test sets it; then no checked state is journaled.
  CUIWindow* checkedAtMessage = nullptr;
};

class UIButtons : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    m_desktop = std::make_unique<RecordingDesktop>();
    m_style = m_desktop->AddFontStyle("plain", "none");
    // Sound number 100 + slot lets a journal entry name its slot: "sound 103" is slot 3.
    for (int slot = 0; slot < 14; ++slot) m_style->Sounds[static_cast<size_t>(slot)] = 100 + slot;
    m_button = new CUIWindowTextButton(CUIRect(10, 10, 50, 30), m_style, 42, 0);
    m_desktop->AddChild(m_button);
    // The controls read this array in place, so a test writes a value and the next update sees it.
    m_desktop->GetControls().values = m_values;
  }
  void TearDown() override {
    // The desktop goes first, while the device it was created on still exists.
    m_desktop.reset();
    RecorderDisplay::TearDown();
  }
  // One frame with the pointer at (x, y) and the left button as given.
  void Frame(int x, int y, bool left, bool right = false) {
    m_values[CCntrlMain::kCursorX] = x;
    m_values[CCntrlMain::kCursorY] = y;
    m_values[CUIControls::kMouseLeft] = left ? 1 : 0;
    m_values[CUIControls::kMouseRight] = right ? 1 : 0;
    // Buttons react to changes between updates, so a click takes several calls of Frame, not one.
    m_desktop->Update(0.1f);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // Swapping empties the journal, so each check sees only the events since the previous Take.
    out.swap(m_desktop->journal);
    return out;
  }

  int32_t m_values[CCntrlMain::kValueCount] = {};
  std::unique_ptr<RecordingDesktop> m_desktop;
  CUIElementStyle* m_style = nullptr;
  CUIWindowTextButton* m_button = nullptr;
};

// Slot 0 sounds on entering, 2 on the press, 3 on the release and 1 on leaving. The message goes
// out on release, after its sound.
TEST_F(UIButtons, hover_press_and_release_inside_click_once) {
  Frame(20, 20, false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"sound 100"}));  // hover begins
  EXPECT_TRUE(m_button->HasFlag(UIW_HOVER_ENTERED));
  Frame(20, 20, true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"sound 102"}));
  EXPECT_TRUE(m_button->HasFlag(UIW_PRESSED));
  Frame(20, 20, true);  // held: nothing new
  EXPECT_TRUE(Take().empty());
  Frame(20, 20, false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"sound 103", "message 0/42"}));
  Frame(100, 100, false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"sound 101"}));  // hover ends
}

TEST_F(UIButtons, a_press_on_the_entering_frame_and_a_release_outside_never_click) {
  // A pointer arriving with the button already down starts neither hover nor press; the hover
  // sound waits for the frame in which the button is up.
  Frame(20, 20, true);  // enters pressed
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(m_button->HasFlag(UIW_PRESSED));
  Frame(20, 20, false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"sound 100"}));
  Frame(20, 20, true);
  Take();
  // Leaving gives up the press: only the hover-end sound plays, with neither release sound nor
  // message.
  Frame(100, 100, false);  // released outside
  EXPECT_EQ(Take(), (std::vector<std::string>{"sound 101"}));
}

// A disabled button still tracks hover, but its press uses slot 7 in place of slot 2, and the
// release is silent and sends nothing.
TEST_F(UIButtons, a_disabled_button_sounds_its_press_never_clicks_and_shows_its_tooltip) {
  m_button->SetEnabled(false, false);
  m_button->SetToolTip(u"Quit");
  Frame(20, 20, false);
  EXPECT_EQ(m_desktop->tip, u"Quit");
  Take();
  Frame(20, 20, true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"sound 107"}));
  Frame(20, 20, false);
  EXPECT_TRUE(Take().empty());
}

TEST_F(UIButtons, the_tooltip_names_the_key_bound_to_the_message) {
  m_button->SetToolTip(u"Back ");
  // Key 48 is Escape and 42 is the message the button sends. That match is what appends the key's
  // name to the tooltip text.
  m_desktop->AddHotkey(48, 42, -1, false, 0);
  Frame(20, 20, false);
  EXPECT_EQ(m_desktop->tip, u"Back Escape");
  m_button->SetAltToolTip(u"Leave ");
  // The option flag chooses the alternate text; the key name is appended to it as before. The
  // pointer has not moved, so the tip is evidently refreshed while hovering.
  m_button->SetOptionFlag(UIE_ALT_TOOLTIP, true);
  Frame(20, 20, false);
  EXPECT_EQ(m_desktop->tip, u"Leave Escape");
}

// A left click sends action 0 and a right click action 1, both with message 42. The flip comes
// before the left click's message, so a handler reads the new state. The right click leaves the
// state alone, so the button is still checked.
TEST_F(UIButtons, a_toggle_flips_before_its_message_and_a_right_click_sends_the_alternate) {
  m_button->SetOptionFlag(UIE_TOGGLE, true);
  m_desktop->checkedAtMessage = m_button;
  Frame(20, 20, false);
  Frame(20, 20, true);
  Take();
  Frame(20, 20, false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"sound 103", "message 0/42 checked"}));
  m_button->SetFlag(UIW_RIGHT_CLICK, true);
  Frame(20, 20, false, true);
  Frame(20, 20, false, false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"message 1/42 checked"}));
}

class Slot : public CUIDragDropContainer {
 public:
  Slot(int32_t kind, std::vector<std::string>& journal) : CUIDragDropContainer(kind, true, true), m_journal(journal) {}
  // Accepts everything, which leaves the comparison of kinds as the only thing that can refuse a
  // drop.
  bool CanAccept(CUIDragDropItem&) override { return true; }
  void Drop(CUIDragDropItem& item, CUIDragDropContainer&) override {
    m_journal.push_back("drop " + std::to_string(item.Value));
  }
  bool CanStartDrag() override { return true; }
  CUIDragDropItem* CreateDragItem() override {
    struct Item : CUIDragDropItem {
      using CUIDragDropItem::CUIDragDropItem;
      void Draw(CUIDisplay&) override {}
    };
    // The item takes its kind from the slot it leaves and is allocated here for the caller. The
    // value 7 identifies it in the journal.
    auto* item = new Item(Kind);
    item->Value = 7;
    return item;
  }
  bool StartDrag(CUIDragDropItem&) override { return true; }
  void OnDragEnd() override { m_journal.push_back("end " + std::to_string(Kind)); }
  void OnDropped() override { m_journal.push_back("dropped"); }

 private:
  std::vector<std::string>& m_journal;
};

// The first pass offers a container of kind 2 to an item of kind 1: no drop is journaled, yet the
// source still hears that the drag ended. The second pass uses kind 1 and gets the drop before the
// end. "end 1" must come from the source in the first pass, since the other slot would write "end
// 2".
TEST_F(UIButtons, a_drop_lands_only_on_a_container_of_the_items_kind) {
  std::vector<std::string> journal;
  Slot source(1, journal), same(1, journal), other(2, journal);
  auto* target = new CUIWindowTextButton(CUIRect(100, 10, 140, 30), m_style, 0, 0);
  m_desktop->AddChild(target);
  m_button->SetDragDropContainer(&source);
  EXPECT_TRUE(m_button->HasFlag(UIW_DRAG_SOURCE));

  for (CUIDragDropContainer* where :
       {static_cast<CUIDragDropContainer*>(&other), static_cast<CUIDragDropContainer*>(&same)}) {
    journal.clear();
    target->SetDragDropContainer(where);
    // The pointer has to hover with the button up first, as a press on the entering frame does not
    // count.
    Frame(20, 20, false);
    Frame(20, 20, true);  // the press starts the drag
    ASSERT_TRUE(m_desktop->GetControls().Dragging());
    EXPECT_TRUE(m_button->HasFlag(UIW_DRAGGING));
    Frame(120, 20, true);   // over the target
    Frame(120, 20, false);  // released there
    if (where == &other) EXPECT_EQ(journal, (std::vector<std::string>{"end 1"}));
    else EXPECT_EQ(journal, (std::vector<std::string>{"drop 7", "dropped", "end 1"}));
    EXPECT_FALSE(m_desktop->GetControls().Dragging());
    // The dragging flag is cleared by hand and the pointer moved off both buttons, so the second
    // pass starts from the same state as the first.
    m_button->SetFlag(UIW_DRAGGING, false);
    Frame(300, 300, false);
  }
}

TEST(UIWindowFade, a_finished_fade_out_keeps_its_last_alpha_and_reports_hidden) {
  CUIWindow window(CUIRect(), 0);
  window.AddChild(new CUIWindow(CUIRect(), 0));
  CUIWindowFade fade;
  fade.StartFadeOut(1.0f, 0, 1.0f);
  EXPECT_TRUE(fade.Update(0.75f, window));
  const float alpha = window.GetAlpha();
  EXPECT_LT(alpha, 1.0f);
  EXPECT_EQ(window.GetChildren().front()->GetAlpha(), alpha);
  // 0.75 + 0.5 = 1.25 runs past the end. Update returns false without writing an alpha of zero, so
  // the caller must hide the window on that result or it stays partly visible.
  EXPECT_FALSE(fade.Update(0.5f, window));
  EXPECT_EQ(window.GetAlpha(), alpha);
  fade.StartFadeIn(1.0f, 0, 1.0f);
  // A fade-in behaves differently at its end: even a step far past it returns true and sets the
  // alpha to exactly 1.
  EXPECT_TRUE(fade.Update(2.0f, window));
  EXPECT_EQ(window.GetAlpha(), 1.0f);
}

TEST_F(UIButtons, desktop_registries_keep_the_first_entry_and_key_names_read_english) {
  // Names are compared without regard to case, and adding a known name returns the existing style,
  // leaving its pointer valid for the windows that use it.
  EXPECT_EQ(m_desktop->AddFontStyle("PLAIN", "other"), m_style);
  m_desktop->AddTexture("a.dds", "Sky");
  CDspTexture* first = m_desktop->FindTexture("sky");
  m_desktop->AddTexture("b.dds", "SKY");
  EXPECT_EQ(m_desktop->FindTexture("Sky"), first);
  EXPECT_EQ(m_desktop->FindFont("none"), nullptr);
  std::u16string name;
  EXPECT_TRUE(m_desktop->GetKeyName(48, name));
  EXPECT_EQ(name, u"Escape");
  // An unlisted key returns false but still fills in the name, so callers may show it either way.
  // Key 54 is a gap inside the table, not its end.
  struct Case {
    int32_t key;
    const char16_t* name;
    bool listed;
  } cases[] = {{0, u"0", true},
               {10, u"A", true},
               {33, u"X", true},
               // The input system counts Z before Y.
               {34, u"Z", true},
               {35, u"Y", true},
               {47, u"F12", true},
               {53, u".", true},
               {54, u"<unknown>", false},
               {55, u"/", true},
               {100, u"Numpad-Comma", true},
               {102, u"Mouse Left", true},
               {129, u"Gamepad Digital Left", true},
               {144, u"Gamepad Reserved 2", true},
               {217, u"<unknown>", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(m_desktop->GetKeyName(c.key, name), c.listed) << c.key;
    EXPECT_EQ(name, c.name) << c.key;
  }
  // RecordingDesktop overrides PlaySound, so a plain desktop is needed to reach the base version
  // with a negative and an unregistered number.
  CUIDesktop plain(CUIRect(), 1, 1, 1, 1);
  plain.PlaySound(-1);  // nothing registered, nothing happens
  plain.PlaySound(5);
}

TEST_F(UIButtons, grid_input_moves_on_d_pad_release_and_every_20_frames_of_stick) {
  CUIControls& controls = m_desktop->GetControls();
  controls.mode = 1;
  // 15 sets all four direction bits; a cleared bit blocks its direction.
  controls.allowedDirections = 15;
  controls.x = 3;
  controls.y = 3;
  m_values[CUIControls::kPadRight] = 1;  // down: no move yet
  controls.Update();
  EXPECT_EQ(controls.x, 3);
  // Pad values are 1 while down, -1 on release and 0 at rest. Only the release moves the cursor,
  // so holding the button does not repeat.
  m_values[CUIControls::kPadRight] = -1;  // released
  controls.Update();
  EXPECT_EQ(controls.x, 4);
  m_values[CUIControls::kPadRight] = 0;
  m_values[CUIControls::kStickY] = 20000;  // held up
  int moves = 0;
  // 41 updates cover frames 0 to 40, just enough to include the third move.
  for (int frame = 0; frame < 41; ++frame) {
    const int16_t before = controls.y;
    controls.Update();
    moves += controls.y != before ? 1 : 0;
  }
  EXPECT_EQ(moves, 3);  // frames 0, 20 and 40
  controls.allowedDirections = 0;
  m_values[CUIControls::kPadLeft] = -1;
  controls.Update();
  EXPECT_EQ(controls.x, 4);  // masked by the allowed directions
}

TEST_F(UIButtons, world_points_far_outside_the_view_clamp) {
  std::unique_ptr<CDspView> view(Main()->CreateScreenView(0, 0xFFFFFFFFu));
  ASSERT_NE(view, nullptr);
  CDspViewMatrices matrices = view->GetMatrices();
  // With only these diagonal entries set, x and y pass through unchanged and w is 1, so the points
  // below are already in clip space.
  matrices.ViewProjection = CMatMatrix44();
  matrices.ViewProjection.m00 = 1;
  matrices.ViewProjection.m11 = 1;
  matrices.ViewProjection.m33 = 1;
  view->SetViewMatrices(matrices);
  float x = 0, y = 0;
  // On the 640 x 480 desktop x = (0.5 + 1) / 2 * 640 = 480 and y = (1 - 0.5) / 2 * 480 = 120; y is
  // flipped because the screen counts downwards.
  m_desktop->WorldToScreen(*view, CMatVector3(0.5f, 0.5f, 0), x, y);
  EXPECT_FLOAT_EQ(x, 480.0f);
  EXPECT_FLOAT_EQ(y, 120.0f);
  // That flip turns the large negative y into a large positive one, so both coordinates stop at
  // the upper limit of 32000.
  m_desktop->WorldToScreen(*view, CMatVector3(1e9f, -1e9f, 0), x, y);
  EXPECT_EQ(x, 32000.0f);
  EXPECT_EQ(y, 32000.0f);
}

}  // namespace
