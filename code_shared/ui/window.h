#pragma once
// The node of the interface's window tree: every element, the desktop and
// every screen derives from CUIWindow. A window owns its children (kept in
// insertion order, which is the order of input and of drawing), routes
// messages up the parent chain, and takes pointer, pad and keyboard input
// once per frame through OnMouse. Children hold absolute desktop
// coordinates. Main thread only.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "code_shared/ui/color.h"
#include "code_shared/ui/controls.h"

class CUIDisplay;
class CUIWindow;

enum : uint32_t {
  UIW_HIDDEN = 0x1,
  UIW_TRANSPARENT = 0x2,
  UIW_HOVERED = 0x4,
  UIW_PRESSED = 0x8,
  UIW_CLICKED = 0x10,
  UIW_HOVER_ENTERED = 0x20,
  UIW_DISABLED = 0x40,
  UIW_MODAL = 0x80,
  UIW_CHECKED = 0x100,
  UIW_GRID = 0x200,
  UIW_WRAP_VERTICAL = 0x400,
  UIW_WRAP_HORIZONTAL = 0x800,
  UIW_CHILD_HOVERED = 0x1000,
  UIW_DROP_TARGET = 0x2000,
  UIW_DRAG_SOURCE = 0x4000,
  UIW_DRAGGING = 0x8000,
  UIW_RIGHT_CLICK = 0x10000,
  UIW_RIGHT_HELD = 0x20000,
  UIW_RIGHT_CLICKED = 0x40000,
};

// What showing a window clears: hover, press, click, hover sound, child hover.
inline constexpr uint32_t kUIWindowTransientFlags = 0x103C;

struct CUIHotkey {
  int32_t key = KEY_NONE;
  int32_t padButton = PAD_NONE;
  uint8_t usePad = 0;
  int32_t message = 0;
  int32_t parameter = 0;
  int32_t sound = -1;
  uint8_t onPress = 1;
};

// Screens listen to the messages of the windows they attach themselves to.
class CUIWindowListener {
 public:
  virtual ~CUIWindowListener();
  // True when the listener handled the message.
  virtual bool OnMessage(CUIWindow* window, int32_t action, int32_t message, int32_t parameter) = 0;

  void Attach(CUIWindow* window);
  void Detach(CUIWindow* window);
  const std::vector<CUIWindow*>& GetWindows() const { return m_windows; }

 private:
  std::vector<CUIWindow*> m_windows;
};

class CUIWindow {
 public:
  CUIWindow(const CUIRect& rect, uint32_t flags);
  virtual ~CUIWindow();
  CUIWindow(const CUIWindow&) = delete;
  CUIWindow& operator=(const CUIWindow&) = delete;

  virtual bool GetKeyName(int32_t key, std::u16string& name);
  virtual bool OnMessage(int32_t action, int32_t message, int32_t parameter);
  virtual void Draw(CUIDisplay& display);
  virtual bool OnMouse(CUIControls& input, float timeStep);
  virtual void OnVisibilityChanged(bool visible);
  virtual bool HitTest(const CUIControls& input);
  virtual bool ContainsPoint(const CUIControls& input);
  virtual void PlaySound(int32_t sound);
  virtual bool ShowToolTip(const std::u16string& text);
  virtual uint8_t GetNeighbourMask(int16_t column, int16_t row);
  virtual void Activate(bool alternate);
  virtual int32_t UpdateChildren();

  // Unlinks the window from its parent and deletes it.
  void Destroy();
  void AddChild(CUIWindow* child);
  // Unlinks the child; it is not deleted and keeps its parent pointer.
  void RemoveChild(CUIWindow* child);
  void DeleteAllChildren();
  void SetRect(const CUIRect& rect) { m_rect = rect; }
  void Move(int32_t dx, int32_t dy, bool recursive);
  void MoveChildren(int32_t dx, int32_t dy);
  void SetVisible(bool visible);
  void SetChildrenVisible(bool visible);
  void SetEnabled(bool enable, bool recursive);
  void SetAlpha(float alpha, bool recursive);
  void SetChecked(bool checked);
  void BringToFront();
  void AddHotkey(int32_t key, int32_t message, int32_t sound, bool onPress, int32_t parameter);
  void AddHotkey(const CUIHotkey& hotkey) { m_hotkeys.push_back(hotkey); }
  int32_t FindHotkey(int32_t message) const;
  CUIWindow* GetRoot();
  // Draws the window and its subtree; modal children last, each 25 layers
  // above the one before.
  uint8_t DrawAll(CUIDisplay& display, uint8_t layer);

  void SetListener(CUIWindowListener* listener);
  CUIWindowListener* GetListener() const { return m_listener; }
  void SetGridCell(int16_t column, int16_t row) {
    m_cellColumn = column;
    m_cellRow = row;
  }

  uint32_t GetFlags() const { return m_flags; }
  bool HasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
  void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
  bool IsVisible() const { return !HasFlag(UIW_HIDDEN); }
  CUIWindow* GetParent() const { return m_parent; }
  const CUIRect& GetRect() const { return m_rect; }
  int16_t GetCellColumn() const { return m_cellColumn; }
  int16_t GetCellRow() const { return m_cellRow; }
  float GetAlpha() const { return m_alpha; }
  const std::list<CUIWindow*>& GetChildren() const { return m_children; }
  const std::vector<CUIHotkey>& GetHotkeys() const { return m_hotkeys; }

 protected:
  void CollectModalChildren();

  uint32_t m_flags = 0;
  CUIWindow* m_parent = nullptr;
  CUIRect m_rect;
  int16_t m_cellColumn = -1;
  int16_t m_cellRow = -1;
  float m_alpha = 1.0f;
  std::list<CUIWindow*> m_children;
  CUIWindowListener* m_listener = nullptr;
  std::vector<CUIWindow*> m_modal;
  std::vector<CUIHotkey> m_hotkeys;
};
