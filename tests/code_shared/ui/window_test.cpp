// The window tree: input routing with modal windows, grid navigation,
// hotkeys, visibility, ordering and drawing layers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/input/main.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/window.h"

namespace {

// Builds small window trees, sends them input or draws them, and compares what the windows did
// with expected lines of text. Probe windows override the virtual hooks and append a line for each
// call to this one global journal, so the order of calls across windows can be checked. The
// fixture empties it before each test, and a test empties it again when only later calls matter.
// Children are made with new and belong to the parent they are added to, so their deletion shows
// up in the journal too.
std::vector<std::string> g_journal;

// OnMouse writes its line before it calls the base, so a parent's line comes before those of its
// children. The other hooks only record and do not call the base.
class Probe : public CUIWindow {
 public:
  Probe(const char* name, CUIRect rect, uint32_t flags = 0) : CUIWindow(rect, flags), m_name(name) {}
  // This body runs before the base destructor, which deletes the children, so a parent's line
  // comes before its child's.
  ~Probe() override { g_journal.push_back(m_name + " deleted"); }
  void Draw(CUIDisplay& display) override {
    g_journal.push_back(m_name + " drawn at " + std::to_string(display.GetDepthLayer()));
  }
  void OnVisibilityChanged(bool visible) override { g_journal.push_back(m_name + (visible ? " shown" : " hidden")); }
  bool OnMouse(CUIControls& input, float step) override {
    g_journal.push_back(m_name + " input");
    return CUIWindow::OnMouse(input, step);
  }
  void Activate(bool alternate) override { g_journal.push_back(m_name + (alternate ? " right" : " left")); }
  void PlaySound(int32_t sound) override { g_journal.push_back(m_name + " sound " + std::to_string(sound)); }
  // Returning true marks the message as handled, so one passed up from a child ends here.
  bool OnMessage(int32_t, int32_t message, int32_t parameter) override {
    g_journal.push_back(m_name + " message " + std::to_string(message) + "/" + std::to_string(parameter));
    return true;
  }

 private:
  std::string m_name;
};

class UIWindow : public ::testing::Test {
 protected:
  void SetUp() override { g_journal.clear(); }
  CUIControls Pointer(int x, int y) {
    CUIControls input;
    // The input refers to m_values instead of copying it. The hotkey test relies on this when it
    // changes a key and sends the same input again.
    input.values = m_values;
    input.x = static_cast<int16_t>(x);
    input.y = static_cast<int16_t>(y);
    return input;
  }
  int32_t m_values[CCntrlMain::kValueCount] = {};
};

TEST_F(UIWindow, a_visible_modal_child_takes_all_input_and_only_the_last_one_counts) {
  Probe root("root", CUIRect(0, 0, 100, 100));
  auto* plain = new Probe("plain", CUIRect(0, 0, 100, 100));
  auto* first = new Probe("first", CUIRect(0, 0, 50, 50), UIW_MODAL);
  auto* second = new Probe("second", CUIRect(50, 50, 100, 100), UIW_MODAL);
  root.AddChild(plain);
  root.AddChild(first);
  root.AddChild(second);
  // (10, 10) lies inside plain and first but outside second. Neither of the two is asked, so the
  // call returns false although a window lies under the pointer.
  CUIControls input = Pointer(10, 10);
  EXPECT_FALSE(root.OnMouse(input, 0.0f));
  EXPECT_EQ(g_journal, (std::vector<std::string>{"root input", "second input"}));
  EXPECT_FALSE(root.HasFlag(UIW_HOVERED));     // the parent did not even update its hover flag
  EXPECT_FALSE(second->HasFlag(UIW_HOVERED));  // the pointer is outside it
}

TEST_F(UIWindow, the_first_child_to_use_the_pointer_wins_and_a_click_activates_it) {
  Probe root("root", CUIRect(0, 0, 100, 100), UIW_TRANSPARENT);
  auto* a = new Probe("a", CUIRect(0, 0, 100, 100));
  auto* b = new Probe("b", CUIRect(0, 0, 100, 100));
  root.AddChild(a);
  root.AddChild(b);
  CUIControls input = Pointer(10, 10);
  EXPECT_TRUE(root.OnMouse(input, 0.0f));
  EXPECT_TRUE(a->HasFlag(UIW_HOVERED));
  EXPECT_FALSE(b->HasFlag(UIW_HOVERED));  // saw the input consumed
  EXPECT_TRUE(root.HasFlag(UIW_CHILD_HOVERED));
  EXPECT_FALSE(root.HasFlag(UIW_HOVERED));  // transparent

  g_journal.clear();
  // The flag is set by hand while all input values are zero, so b looks like a window whose right
  // button has just been let go, and that activates it. Hiding a lets the pointer through to b,
  // and the input is made anew because the first call used it up.
  b->SetFlag(UIW_RIGHT_CLICKED, true);
  a->SetFlag(UIW_HIDDEN, true);
  input = Pointer(10, 10);
  EXPECT_TRUE(root.OnMouse(input, 0.0f));
  EXPECT_EQ(g_journal.back(), "b right");
}

TEST_F(UIWindow, hotkeys_fire_on_press_or_release_and_not_when_disabled) {
  Probe root("root", CUIRect(0, 0, 10, 10));
  // The arguments are key, message, sound, press or release, and message parameter: key 30 plays
  // sound 3 and then sends 7/1. A sound of -1 plays nothing.
  root.AddHotkey(30, 7, 3, true, 1);    // on press
  root.AddHotkey(31, 8, -1, false, 2);  // on release
  // A hotkey without a key does not fire: message 9 is absent from the journal even with the value
  // just below KEY_NONE set.
  root.AddHotkey(KEY_NONE, 9, -1, true, 0);
  CUIHotkey pad;
  pad.padButton = 2;
  pad.usePad = 1;
  pad.message = 10;
  root.AddHotkey(pad);
  // A value of 1 means newly pressed and -1 newly released. Hotkeys react to these changes, not to
  // a key being down.
  m_values[30] = 1;
  m_values[31] = -1;
  m_values[KEY_NONE - 1] = 1;
  // Pad values lie in blocks of 24 from 121 on, so this is index 147.
  m_values[121 + 24 + 2] = 1;  // pad 1, button 2
  // The pointer is outside the 10 by 10 root, which shows that hotkeys do not depend on hovering.
  CUIControls input = Pointer(50, 50);
  input.padIndex = 1;
  root.OnMouse(input, 0.0f);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"root input", "root sound 3", "root message 7/1", "root message 8/2",
                                                 "root message 10/0"}));
  g_journal.clear();
  m_values[30] = 2;  // held, not newly pressed
  root.OnMouse(input, 0.0f);
  // The three lines are the input line and messages 8 and 10, whose values are unchanged. Sound 3
  // and message 7 are gone.
  EXPECT_EQ(g_journal.size(), 3u);
  g_journal.clear();
  root.SetEnabled(false, false);
  root.OnMouse(input, 0.0f);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"root input"}));
  // A pad button is returned as 129 plus its number, here 131, and a key as itself. The root is
  // disabled by now, yet its own hotkeys are still found.
  EXPECT_EQ(root.FindHotkey(10), 2 + 129);
  EXPECT_EQ(root.FindHotkey(8), 31);
}

TEST_F(UIWindow, a_disabled_window_passes_the_pointer_to_its_children) {
  Probe root("root", CUIRect(0, 0, 100, 100), UIW_DISABLED);
  auto* child = new Probe("child", CUIRect(0, 0, 10, 10));
  child->AddHotkey(5, 1, -1, true, 0);
  root.AddChild(child);
  m_values[5] = 1;
  CUIControls input = Pointer(5, 5);
  EXPECT_TRUE(root.OnMouse(input, 0.0f));
  EXPECT_TRUE(child->HasFlag(UIW_HOVERED));
  EXPECT_EQ(g_journal.back(), "child message 1/0");
  child->SetEnabled(false, false);
  EXPECT_EQ(root.FindHotkey(1), KEY_NONE);  // disabled children are skipped
}

TEST_F(UIWindow, grid_navigation_wraps_to_the_cells_present_and_steps_over_hidden_cells) {
  Probe grid("grid", CUIRect(0, 0, 1, 1), UIW_GRID | UIW_WRAP_HORIZONTAL | UIW_WRAP_VERTICAL);
  for (int column = 2; column <= 4; ++column) {
    auto* cell = new Probe("cell", CUIRect(0, 0, 1, 1));
    cell->SetGridCell(static_cast<int16_t>(column), 1);
    grid.AddChild(cell);
  }
  auto* hidden = new Probe("hidden", CUIRect(0, 0, 1, 1), UIW_HIDDEN);
  hidden->SetGridCell(3, 2);
  grid.AddChild(hidden);

  CUIControls input = Pointer(5, 1);
  // In mode 1, x and y hold a grid cell instead of a position in pixels.
  input.mode = 1;
  EXPECT_TRUE(grid.HitTest(input));  // a grid passes the hit test anywhere
  grid.OnMouse(input, 0.0f);
  EXPECT_EQ(input.x, 2);  // past the last column: the smallest present, not 0
  EXPECT_EQ(input.y, 1);

  input = Pointer(3, 2);
  input.mode = 1;
  // The input stands on the hidden cell (3, 2), and 4 is the bit for down. Row 3 has no cell, so
  // the move goes on to row 1.
  input.pressedDirections = 4;
  grid.OnMouse(input, 0.0f);
  EXPECT_EQ(input.x, 3);  // moved a row, not sideways; then wrapped to row 1
  EXPECT_EQ(input.y, 1);
  // Left and right are the cells (2, 1) and (4, 1). Vertical wrapping sets the up and down bits as
  // well, though the only other cell in the column is hidden.
  EXPECT_EQ(grid.GetNeighbourMask(3, 1), 15);
}

TEST_F(UIWindow, neighbour_masks_without_wrapping) {
  CUIWindow grid(CUIRect(), UIW_GRID);
  // The cells form an L, and the mask bits are 1 up, 2 right, 4 down and 8 left. (1, 1) has a cell
  // to its right and one below, so it gets 2 | 4.
  const int cells[3][2] = {{1, 1}, {2, 1}, {1, 2}};
  for (const auto& c : cells) {
    auto* cell = new CUIWindow(CUIRect(), 0);
    cell->SetGridCell(static_cast<int16_t>(c[0]), static_cast<int16_t>(c[1]));
    grid.AddChild(cell);
  }
  EXPECT_EQ(grid.GetNeighbourMask(1, 1), 2 | 4);
  EXPECT_EQ(grid.GetNeighbourMask(2, 1), 8);
  EXPECT_EQ(grid.GetNeighbourMask(1, 2), 1);
}

TEST_F(UIWindow, visibility_ordering_and_removal) {
  Probe root("root", CUIRect());
  auto* a = new Probe("a", CUIRect(), UIW_HIDDEN);
  auto* b = new Probe("b", CUIRect());
  root.AddChild(a);
  root.AddChild(b);
  b->SetVisible(true);  // unchanged: nothing is called
  EXPECT_TRUE(g_journal.empty());
  root.SetChildrenVisible(true);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"a shown", "a shown"}));

  root.AddChild(a);  // already a child: moves to the end
  EXPECT_EQ(root.GetChildren().back(), a);
  EXPECT_EQ(root.GetChildren().size(), 2u);
  // RemoveChild takes b off the list but leaves its parent pointer set. The caller owns b from
  // here on and has to delete it.
  root.RemoveChild(b);
  EXPECT_EQ(b->GetParent(), &root);
  EXPECT_EQ(root.GetChildren().size(), 1u);
  delete b;

  auto* modal = new Probe("modal", CUIRect(), UIW_MODAL | UIW_HIDDEN);
  auto* c = new Probe("c", CUIRect());
  root.AddChild(modal);
  // Adding c puts the modal window second to last, so the order check below can only pass if
  // showing it moves it.
  root.AddChild(c);
  modal->SetFlag(UIW_HOVERED | UIW_CLICKED, true);
  modal->SetVisible(true);
  EXPECT_EQ(root.GetChildren().back(), modal);  // brought to front when shown
  EXPECT_FALSE(modal->HasFlag(UIW_HOVERED | UIW_CLICKED));
}

TEST_F(UIWindow, modal_children_draw_last_each_25_layers_higher) {
  CUIDisplay display(1, 1, 1, 1);
  Probe root("root", CUIRect());
  root.AddChild(new Probe("m1", CUIRect(), UIW_MODAL));
  root.AddChild(new Probe("plain", CUIRect()));
  root.AddChild(new Probe("m2", CUIRect(), UIW_MODAL));
  // The result is the highest layer used: two modal children above 0 give 25 and then 50. Although
  // m1 was added first, plain is drawn before it.
  EXPECT_EQ(root.DrawAll(display, 0), 50);
  EXPECT_EQ(g_journal,
            (std::vector<std::string>{"root drawn at 0", "plain drawn at 0", "m1 drawn at 25", "m2 drawn at 50"}));
  EXPECT_EQ(display.GetDepthLayer(), 0);
  // Near the top the layers stop at 255 instead of wrapping to the bottom.
  g_journal.clear();
  // From 240, m1 would come to 265 and is held at 255. It is entry 2 because the root and plain
  // are drawn first.
  EXPECT_EQ(root.DrawAll(display, 240), 255);
  EXPECT_EQ(g_journal[2], "m1 drawn at 255");
}

TEST_F(UIWindow, destroying_a_window_deletes_its_subtree_and_leaves_its_listener) {
  // Handles message 1 only, so any other goes on to the window's parent.
  struct Listener : CUIWindowListener {
    bool OnMessage(CUIWindow*, int32_t, int32_t message, int32_t) override { return message == 1; }
  } listener;
  CUIWindow root(CUIRect(), 0);
  auto* parent = new Probe("parent", CUIRect());
  parent->AddChild(new Probe("child", CUIRect()));
  root.AddChild(parent);
  // A plain CUIWindow is needed here, since Probe overrides OnMessage and would never ask the
  // listener.
  auto* plain = new CUIWindow(CUIRect(), 0);
  parent->AddChild(plain);
  plain->SetListener(&listener);
  EXPECT_TRUE(plain->OnMessage(0, 1, 0));
  EXPECT_TRUE(plain->OnMessage(0, 2, 0));  // passed on to the parent probe
  EXPECT_EQ(g_journal.back(), "parent message 2/0");
  // Destroy takes the window off its parent's list and deletes it with its subtree, so the
  // pointers parent and plain are dangling afterwards. The listener drops its entry for plain as
  // well.
  parent->Destroy();
  EXPECT_TRUE(root.GetChildren().empty());
  EXPECT_TRUE(listener.GetWindows().empty());
  EXPECT_EQ(g_journal, (std::vector<std::string>{"parent message 2/0", "parent deleted", "child deleted"}));
}

}  // namespace
