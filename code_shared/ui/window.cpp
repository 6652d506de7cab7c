/*
 * Runs the window tree: input, messages, visibility, drawing and deletion. Input goes from a
 * parent down to its children in list order, and a window that claims the pointer sets
 * input.consumed, so windows asked later no longer count as hit. Messages, sounds, tooltips and
 * key names travel the other way, up the parent chain. A visible modal child cuts its siblings off
 * from input and is drawn after them. Window and listener point at each other, and SetListener
 * keeps the two sides in step.
 */
#include "code_shared/ui/window.h"

#include <algorithm>

#include "code_shared/ui/display.h"

namespace ui_window {

// With onPress set the state must be exactly 1, so 2 does not fire again. Without it any negative
// state matches; 0 matches neither way.
bool StateMatches(int32_t state, uint8_t onPress) { return onPress != 0 ? state == 1 : state < 0; }

}  // namespace ui_window

CUIWindowListener::~CUIWindowListener() {
  for (CUIWindow* window : m_windows) {
    if (window->GetListener() == this) window->SetListener(nullptr);
  }
}

// Lists a window once, however often it is attached. The window's own listener pointer is not set
// here, so callers should go through SetListener.
void CUIWindowListener::Attach(CUIWindow* window) {
  if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) m_windows.push_back(window);
}

void CUIWindowListener::Detach(CUIWindow* window) {
  auto it = std::find(m_windows.begin(), m_windows.end(), window);
  if (it != m_windows.end()) m_windows.erase(it);
}

CUIWindow::CUIWindow(const CUIRect& rect, uint32_t flags) : m_flags(flags), m_rect(rect) {}

// Does not unlink the window from its parent; Destroy does that first. Deleting a child directly
// would leave a dangling pointer in the parent's list.
CUIWindow::~CUIWindow() {
  DeleteAllChildren();
  if (m_listener != nullptr) m_listener->Detach(this);
}

void CUIWindow::SetListener(CUIWindowListener* listener) {
  if (m_listener == listener) return;
  if (m_listener != nullptr) m_listener->Detach(this);
  m_listener = listener;
  if (listener != nullptr) listener->Attach(this);
}

bool CUIWindow::GetKeyName(int32_t key, std::u16string& name) {
  return m_parent != nullptr && m_parent->GetKeyName(key, name);
}

// The window's own listener is asked first, then the parent repeats the same steps. A listener
// higher up therefore receives the ancestor it is set on as the window, not the one where the
// message began.
bool CUIWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (m_listener != nullptr && m_listener->OnMessage(this, action, message, parameter)) return true;
  return m_parent != nullptr && m_parent->OnMessage(action, message, parameter);
}

void CUIWindow::Draw(CUIDisplay&) {}

void CUIWindow::OnVisibilityChanged(bool) {}

// A grid window counts as hit anywhere, leaving the choice to its children. In mode 1 the input
// position is a cell and must equal this window's cell; otherwise it is a point tested against the
// rectangle.
bool CUIWindow::HitTest(const CUIControls& input) {
  if (HasFlag(UIW_GRID)) return true;
  if (input.mode == 1) return input.x - input.originX == m_cellColumn && input.y - input.originY == m_cellRow;
  return ContainsPoint(input);
}

bool CUIWindow::ContainsPoint(const CUIControls& input) {
  return m_rect.Contains(input.x - input.originX, input.y - input.originY);
}

void CUIWindow::PlaySound(int32_t sound) {
  if (sound != -1 && m_parent != nullptr) m_parent->PlaySound(sound);
}

bool CUIWindow::ShowToolTip(const std::u16string& text) { return m_parent != nullptr && m_parent->ShowToolTip(text); }

void CUIWindow::Activate(bool) {}

int32_t CUIWindow::UpdateChildren() {
  for (CUIWindow* child : m_children) {
    if (!child->IsVisible()) continue;
    const int32_t result = child->UpdateChildren();
    if (result != 0) return result;
  }
  return 0;
}

// Rebuilds the list from nothing, so a child deleted or hidden since the last call is gone from
// it. OnMouse and DrawAll call this before they read m_modal.
void CUIWindow::CollectModalChildren() {
  m_modal.clear();
  for (CUIWindow* child : m_children) {
    if (child->IsVisible() && child->HasFlag(UIW_MODAL)) m_modal.push_back(child);
  }
}

bool CUIWindow::OnMouse(CUIControls& input, float timeStep) {
  const bool inside = input.consumed == 0 && HitTest(input);
  bool active = inside && !HasFlag(UIW_DISABLED);
  // Cleared before the modal return below, so a window behind a modal child does not keep an old
  // hover.
  m_flags &= ~(UIW_HOVERED | UIW_CHILD_HOVERED);

  CollectModalChildren();
  // The last visible modal child gets the input alone: the other children and this window's
  // hotkeys are not reached.
  if (!m_modal.empty()) return m_modal.back()->OnMouse(input, timeStep);

  if (!HasFlag(UIW_TRANSPARENT)) SetFlag(UIW_HOVERED, inside);

  if (active && !m_children.empty() && HasFlag(UIW_GRID) && input.mode == 1) {
    int32_t column = input.x - input.originX;
    int32_t row = input.y - input.originY;
    int32_t minColumn = 30000, maxColumn = -30000, minRow = 30000, maxRow = -30000;
    for (CUIWindow* child : m_children) {
      if (child->HasFlag(UIW_TRANSPARENT)) continue;
      if (child->IsVisible()) {
        minColumn = std::min<int32_t>(minColumn, child->m_cellColumn);
        maxColumn = std::max<int32_t>(maxColumn, child->m_cellColumn);
        minRow = std::min<int32_t>(minRow, child->m_cellRow);
        maxRow = std::max<int32_t>(maxRow, child->m_cellRow);
      } else if (child->m_cellColumn == column && child->m_cellRow == row) {
        // Steps over a hidden cell: with a hidden child at row 2, row 2 becomes 1 when bit 1 of
        // pressedDirections is set, and 3 otherwise.
        row += (input.pressedDirections & 1) != 0 ? -1 : 1;
      }
    }
    if (HasFlag(UIW_WRAP_HORIZONTAL)) {
      if (column < minColumn) column = maxColumn;
      else if (column > maxColumn) column = minColumn;
    }
    // Wraps between the outermost visible rows: with rows 0 to 4, row 5 becomes 0 and row -1
    // becomes 4.
    if (HasFlag(UIW_WRAP_VERTICAL)) {
      if (row < minRow) row = maxRow;
      else if (row > maxRow) row = minRow;
    }
    input.x = static_cast<int16_t>(column);
    input.y = static_cast<int16_t>(row);
  }

  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    CUIWindow* child = *it;
    if (!child->IsVisible()) continue;
    const bool used = child->OnMouse(input, timeStep);
    if (child->HasFlag(UIW_CHILD_HOVERED) || child->HasFlag(UIW_HOVERED)) m_flags |= UIW_CHILD_HOVERED;
    if (used) {
      active = true;
      if (child->HasFlag(UIW_CLICKED) || child->HasFlag(UIW_RIGHT_CLICKED)) {
        // The argument is true for a right click without a left one. Returning at once means the
        // loop does not touch its iterator again, even if an override of Activate changes the
        // children.
        child->Activate(!child->HasFlag(UIW_CLICKED));
        return true;
      }
    }
  }

  // Claimed after the children have had their turn, otherwise none of them could be hit. A
  // transparent window lets the input through to whatever is asked next.
  if (active && !HasFlag(UIW_TRANSPARENT) && input.consumed == 0) input.consumed = 1;
  if (HasFlag(UIW_DISABLED)) return active;

  // By index and by value: a hotkey's message may change this window's records.
  for (size_t i = 0; i < m_hotkeys.size(); ++i) {
    const CUIHotkey hotkey = m_hotkeys[i];
    bool fires = false;
    // usePad decides which of the two codes is tested. The pointer need not be inside the window,
    // and every hotkey that matches fires, whatever OnMessage returns.
    if (hotkey.key != KEY_NONE && hotkey.usePad == 0)
      fires = ui_window::StateMatches(input.KeyState(hotkey.key), hotkey.onPress);
    else if (hotkey.padButton != PAD_NONE && hotkey.usePad != 0)
      fires = ui_window::StateMatches(input.PadButtonState(hotkey.padButton), hotkey.onPress);
    if (!fires) continue;
    if (hotkey.sound != -1) PlaySound(hotkey.sound);
    OnMessage(0, hotkey.message, hotkey.parameter);
  }
  return active;
}

// Builds a mask of neighbouring cells: 1 for the row before, 2 for the column after, 4 for the row
// after, 8 for the column before. For cell (2, 3), visible children at (2, 2) and (3, 3) give 1 |
// 2 = 3. With wrapping, a visible child in the same column sets 1 and 4 together, and one in the
// same row sets 2 and 8.
uint8_t CUIWindow::GetNeighbourMask(int16_t column, int16_t row) {
  for (CUIWindow* child : m_children)
    if (child->IsVisible() && child->HasFlag(UIW_MODAL)) return child->GetNeighbourMask(column, row);
  for (CUIWindow* child : m_children)
    if (child->IsVisible() && child->HasFlag(UIW_GRID)) return child->GetNeighbourMask(column, row);
  uint8_t mask = 0;
  for (CUIWindow* child : m_children) {
    if (!child->IsVisible()) continue;
    if (child->m_cellColumn == column) {
      if (HasFlag(UIW_WRAP_VERTICAL)) mask |= 5;
      else if (child->m_cellRow == row - 1) mask |= 1;
      else if (child->m_cellRow == row + 1) mask |= 4;
    }
    if (child->m_cellRow == row) {
      if (HasFlag(UIW_WRAP_HORIZONTAL)) mask |= 10;
      else if (child->m_cellColumn == column - 1) mask |= 8;
      else if (child->m_cellColumn == column + 1) mask |= 2;
    }
  }
  return mask;
}

// The window must come from new, and the caller may not touch it afterwards.
void CUIWindow::Destroy() {
  if (m_parent != nullptr) m_parent->RemoveChild(this);
  delete this;
}

// Moves ownership from the earlier parent to this one. That parent is reached through m_parent,
// which RemoveChild leaves set, so it must still exist when the child is added elsewhere.
void CUIWindow::AddChild(CUIWindow* child) {
  if (child == nullptr) return;
  m_children.push_back(child);
  if (child->m_parent != nullptr) {
    std::list<CUIWindow*>& siblings = child->m_parent->m_children;
    // The earlier entry goes, so a child added again ends up last.
    auto it = std::find(siblings.begin(), siblings.end(), child);
    if (it != siblings.end()) siblings.erase(it);
  }
  child->m_parent = this;
}

void CUIWindow::RemoveChild(CUIWindow* child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it != m_children.end()) m_children.erase(it);
}

void CUIWindow::DeleteAllChildren() {
  std::list<CUIWindow*> children;
  // The list is emptied first, so a child's destructor that reaches back to this window finds no
  // half-deleted siblings and cannot disturb the loop.
  children.swap(m_children);
  for (CUIWindow* child : children) delete child;
}

// Children hold absolute positions, so without recursive they stay where they are on the desktop.
void CUIWindow::Move(int32_t dx, int32_t dy, bool recursive) {
  m_rect = CUIRect(m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy);
  if (recursive) MoveChildren(dx, dy);
}

void CUIWindow::MoveChildren(int32_t dx, int32_t dy) {
  for (CUIWindow* child : m_children) child->Move(dx, dy, true);
}

void CUIWindow::SetVisible(bool visible) {
  if (visible == IsVisible()) return;
  // The last modal child in the list takes the input and is drawn on top, so a newly shown one
  // must move to the end.
  if (visible && HasFlag(UIW_MODAL) && m_parent != nullptr) BringToFront();
  // Called before UIW_HIDDEN changes, so IsVisible still gives the old state inside the handler.
  OnVisibilityChanged(visible);
  if (visible) m_flags &= ~kUIWindowTransientFlags;
  for (CUIWindow* child : m_children)
    if (child->IsVisible()) child->OnVisibilityChanged(visible);
  SetFlag(UIW_HIDDEN, !visible);
}

void CUIWindow::SetChildrenVisible(bool visible) {
  for (CUIWindow* child : m_children) {
    if (child->IsVisible() == visible) continue;
    child->SetVisible(visible);
    child->OnVisibilityChanged(visible);
  }
}

void CUIWindow::SetEnabled(bool enable, bool recursive) {
  SetFlag(UIW_DISABLED, !enable);
  if (recursive)
    for (CUIWindow* child : m_children) child->SetEnabled(enable, true);
}

void CUIWindow::SetAlpha(float alpha, bool recursive) {
  m_alpha = alpha;
  if (recursive)
    for (CUIWindow* child : m_children) child->SetAlpha(alpha, true);
}

void CUIWindow::SetChecked(bool checked) { SetFlag(UIW_CHECKED, checked); }

// Swaps the window with the last sibling, then does the same for each ancestor. The others are not
// shifted: in A B C D, bringing B to the front gives A D C B.
void CUIWindow::BringToFront() {
  for (CUIWindow* window = this; window->m_parent != nullptr; window = window->m_parent) {
    std::list<CUIWindow*>& siblings = window->m_parent->m_children;
    if (siblings.size() < 2) continue;
    auto it = std::find(siblings.begin(), siblings.end(), window);
    if (it == siblings.end()) continue;
    std::iter_swap(it, std::prev(siblings.end()));
  }
}

void CUIWindow::AddHotkey(int32_t key, int32_t message, int32_t sound, bool onPress, int32_t parameter) {
  CUIHotkey hotkey;
  hotkey.key = key;
  hotkey.message = message;
  hotkey.sound = sound;
  hotkey.onPress = onPress ? 1 : 0;
  hotkey.parameter = parameter;
  m_hotkeys.push_back(hotkey);
}

// Looks at this window's own hotkeys first, then at visible, enabled children. A pad button comes
// back with 129 added, so button 3 gives 132.
int32_t CUIWindow::FindHotkey(int32_t message) const {
  for (const CUIHotkey& hotkey : m_hotkeys) {
    if (hotkey.message == message) return hotkey.usePad != 0 ? hotkey.padButton + 129 : hotkey.key;
  }
  for (const CUIWindow* child : m_children) {
    if (!child->IsVisible() || child->HasFlag(UIW_DISABLED)) continue;
    const int32_t key = child->FindHotkey(message);
    if (key != KEY_NONE) return key;
  }
  return KEY_NONE;
}

CUIWindow* CUIWindow::GetRoot() {
  CUIWindow* window = this;
  while (window->m_parent != nullptr) window = window->m_parent;
  return window;
}

// Does not test this window's own visibility; the parent does that for its children. The returned
// layer includes the steps taken by modal children, so siblings drawn later build on it.
uint8_t CUIWindow::DrawAll(CUIDisplay& display, uint8_t layer) {
  // A nearly zero alpha skips this window's own drawing, not its children, which use their own
  // alpha.
  if (m_alpha > 0.0001f) {
    display.SetAlpha(m_alpha);
    Draw(display);
  }
  CollectModalChildren();
  for (CUIWindow* child : m_children) {
    if (child->IsVisible() && !child->HasFlag(UIW_MODAL)) layer = child->DrawAll(display, layer);
  }
  const uint8_t saved = display.GetDepthLayer();
  for (CUIWindow* child : m_modal) {
    // Held at the top layer: from 231 on, 25 more would wrap to the bottom.
    layer = static_cast<uint8_t>(std::min(layer + 25, 255));
    display.SetDepthLayer(layer);
    child->DrawAll(display, layer);
  }
  // Restored so that what is drawn after this subtree does not stay on the modal layer.
  display.SetDepthLayer(saved);
  return layer;
}
