#pragma once
// Drag and drop between interface containers: an item is made by the
// container a drag starts from, follows the pointer, and is offered to the
// container under it; a container accepts only items of its own kind.

#include <cstdint>

class CUIDisplay;
struct CUIControls;

class CUIDragDropItem {
 public:
  explicit CUIDragDropItem(int32_t kind) : Kind(kind) {}
  virtual ~CUIDragDropItem() = default;
  virtual void Draw(CUIDisplay& display) = 0;

  int16_t X = 0;
  int16_t Y = 0;
  int32_t Value = 0;
  int32_t Kind = 0;
  uint8_t Accepted = 0;
  float DragTime = 0.0f;
};

class CUIDragDropContainer {
 public:
  CUIDragDropContainer(int32_t kind, bool canDragFrom, bool canDropOnto)
      : CanDragFrom(canDragFrom ? 1 : 0), CanDropOnto(canDropOnto ? 1 : 0), Kind(kind) {}
  virtual ~CUIDragDropContainer() = default;

  virtual bool CanAccept(CUIDragDropItem& item) = 0;
  virtual void Drop(CUIDragDropItem& item, CUIDragDropContainer& source) = 0;
  virtual bool CanStartDrag() = 0;
  virtual bool OnClick(CUIControls&) { return false; }
  virtual CUIDragDropItem* CreateDragItem() = 0;
  virtual bool StartDrag(CUIDragDropItem& item) = 0;
  virtual void OnDragEnd() = 0;
  virtual void OnDropped() = 0;

  bool TryStartDrag(CUIDragDropItem& item) {
    DragStarted = StartDrag(item) ? 1 : 0;
    return DragStarted != 0;
  }
  void EndDrag() {
    DragStarted = 0;
    OnDragEnd();
  }
  void NotifyDropped() {
    DragStarted = 0;
    OnDropped();
  }

  uint8_t CanDragFrom = 0;
  uint8_t CanDropOnto = 0;
  int32_t Kind = 0;
  int32_t DragStarted = 0;
};
