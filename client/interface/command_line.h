#pragma once
// The plan of every member of the selected squad as a row of icons along the
// bottom of the combat HUD, in execution order: the running command first,
// then the queued ones. A row removes its character's last or all commands,
// and dragging one character's icon onto another's links the two commands
// so that the tactical rules start them together; linked icons stand on a
// coloured band, aligned in one column per group.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "code_shared/ui/drag_drop.h"
#include "code_shared/ui/element.h"

class CDspTexture;
class CUIWindowImageView;

namespace Logic::KS {
class CCommandGroups;
class CPlayerCommand;
class CPlayerControlQueue;
class CPlayerSquad;
}  // namespace Logic::KS

namespace Client::Interface {

class CDesktop;
class CPlayerCommandLine;

// Icons of commands dragged between lines carry this kind.
inline constexpr int32_t kCommandDragKind = 0x636F6D6D;  // 'comm'

// The cell of a command's icon in the texture "ui_ingame_actions" and its
// tooltip text of the help table (-1 for none).
struct CCommandIcon {
  CUIRect cell;
  int32_t toolTip = -1;
};
CCommandIcon GetCommandIcon(const Logic::KS::CPlayerCommand& command);
inline constexpr const char* kCommandIconTexture = "ui_ingame_actions";

// One icon of a line: a button that draws the command's cell, a hover frame,
// the group band and the number of merged identical attacks.
class CPlayerCommandLineElement : public CUIWindowButtonElement {
 public:
  static constexpr uint32_t kDisabledColor = 0x8C282828u;
  static constexpr int32_t kHoverImage = 167;
  static constexpr int32_t kSelectedGradient = 16;
  static constexpr int32_t kOtherGradient = 17;
  static constexpr uint8_t kDraggedWeight = 80;
  static constexpr uint8_t kDraggedAlpha = 90;

  CPlayerCommandLineElement(CDesktop* desktop, const CUIRect& rect, CUIElementStyle* style, int32_t message,
                            int32_t index);

  void Draw(CUIDisplay& display) override;
  bool OnMouse(CUIControls& input, float timeStep) override;

  // The icon and tooltip of the command; one command merged.
  void SetCommand(const Logic::KS::CPlayerCommand& command);
  void AddRepeat() { ++m_repeat; }
  void SetLineSelected(bool on) { m_lineSelected = on; }
  void SetDragged(bool on) { m_dragged = on; }
  void SetBand(bool on, const CUIColorGradient& gradient) {
    m_band = on;
    m_bandGradient = gradient;
  }

  int32_t GetIndex() const { return m_index; }
  int32_t GetRepeat() const { return m_repeat; }
  const CUIRect& GetCell() const { return m_cell; }
  bool IsLineSelected() const { return m_lineSelected; }
  bool IsDragged() const { return m_dragged; }
  bool HasBand() const { return m_band; }
  const CUIColorGradient& GetBandGradient() const { return m_bandGradient; }
  float GetRunningTime() const { return m_time; }

 private:
  CDesktop* m_desktop;
  CDspTexture* m_icons;
  CUIRect m_cell;
  int32_t m_repeat = 1;
  float m_time = 0.0f;
  bool m_lineSelected = false;
  bool m_dragged = false;
  bool m_band = false;
  CUIColorGradient m_bandGradient;
  int32_t m_index;
};

// What a dragged icon carries: whose command it is and its cell.
class CPlayerCommandLineDragDropItem : public CUIDragDropItem {
 public:
  static constexpr uint32_t kRefusedColor = 0xE6FF8080u;
  static constexpr uint32_t kPulseGrey = 0xFF8C8C8Cu;

  explicit CPlayerCommandLineDragDropItem(CDesktop* desktop);
  void Draw(CUIDisplay& display) override;

  // The colour the item is drawn in at its age.
  CUIColor GetColor() const;

  int32_t characterId = -1;
  int32_t commandKey = -1;
  CUIRect cell;

 private:
  CDesktop* m_desktop;
  CDspTexture* m_icons;
};

// Each icon is a drag source and a drop target; a drop links the two
// commands, or takes the character out of its group when both are its own.
class CPlayerCommandLineDragDropContainer : public CUIDragDropContainer {
 public:
  static constexpr int32_t kDropMessage = 414;

  CPlayerCommandLineDragDropContainer(CDesktop* desktop, CPlayerCommandLineElement* icon, CPlayerCommandLine* line);

  bool CanAccept(CUIDragDropItem& item) override;
  void Drop(CUIDragDropItem& item, CUIDragDropContainer& source) override;
  bool CanStartDrag() override;
  CUIDragDropItem* CreateDragItem() override;
  bool StartDrag(CUIDragDropItem& item) override;
  void OnDragEnd() override;
  void OnDropped() override;

  void SetCommand(int32_t characterId, int32_t key) {
    m_characterId = characterId;
    m_key = key;
  }
  bool HoldsCommand() const { return m_characterId != -1 && m_key != -1; }
  int32_t GetCharacterId() const { return m_characterId; }
  int32_t GetKey() const { return m_key; }

 private:
  CDesktop* m_desktop;
  CPlayerCommandLineElement* m_icon;
  CPlayerCommandLine* m_line;
  int32_t m_characterId = -1;
  int32_t m_key = -1;
};

// One member's row: name, portrait, up to eight icons, cancel buttons and
// the selection marker.
class CPlayerCommandLine : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 54;
  static constexpr int32_t kIcons = 8;
  enum : uint32_t { kName = 0, kCancel = 1, kRemoveAll = 2 };
  static constexpr const char* kNames[3] = {"PCATL_Name", "PCATL_Cancel", "PCATL_RemoveAll"};
  static constexpr const char* kPortraitName = "PCATL_Portrait";
  static constexpr int32_t kIconLeft = 74;
  static constexpr int32_t kIconPitch = 36;
  static constexpr int32_t kIconSize = 32;
  static constexpr int32_t kIconMessage = 402;
  static constexpr int32_t kMarkerImage = 175;
  static constexpr int32_t kMarkerGradient = 16;
  static constexpr int32_t kBandGradient = 21;
  static constexpr int32_t kPortraitBorder = 16;

  CPlayerCommandLine(CDesktop* desktop, const CUIRect& rect, int32_t row, uint8_t depth);
  ~CPlayerCommandLine() override;

  void RegisterButton(const std::string& name, CUIWindowButtonElement* button) override;

  // Rebuilds the icons from the control's running and queued commands;
  // the portrait picture is the row's (none: no picture).
  void Update(const Logic::KS::CPlayerControlQueue& control, CDspTexture* portrait, int32_t portraitWidth,
              int32_t portraitHeight);
  // The linked icon and the group bands of the character.
  void UpdateGroup(const Logic::KS::CCommandGroups& groups, int32_t characterId);
  void Layout(int32_t groupColumn);
  void SetSelected(bool selected);
  void Clear();

  // Where drops on this line link commands (not owned; null: nowhere).
  void SetCommandGroups(Logic::KS::CCommandGroups* groups) { m_groups = groups; }
  Logic::KS::CCommandGroups* GetCommandGroups() const { return m_groups; }

  int32_t GetRow() const { return m_row; }
  int32_t GetLinkedIcon() const { return m_linkedIcon; }
  int32_t GetGroup() const { return m_group; }
  CPlayerCommandLineElement* GetIcon(int32_t k) const { return k >= 0 && k < kIcons ? m_icons[k] : nullptr; }
  CPlayerCommandLineDragDropContainer* GetContainer(int32_t k) const {
    return k >= 0 && k < kIcons ? m_containers[static_cast<size_t>(k)].get() : nullptr;
  }
  CUIWindowImageView* GetMarker() const { return m_marker; }
  CUIWindowButtonElement* GetPortrait() const { return m_portrait; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  int32_t m_row;
  int32_t m_linkedIcon = -1;
  int32_t m_group = -1;
  std::array<CPlayerCommandLineElement*, kIcons> m_icons{};
  std::array<std::unique_ptr<CPlayerCommandLineDragDropContainer>, kIcons> m_containers;
  CUIWindowImageView* m_marker = nullptr;
  CUIWindowButtonElement* m_portrait = nullptr;
  Logic::KS::CCommandGroups* m_groups = nullptr;
};

// The six lines under their header.
class CPlayerCommandLines : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 142;
  static constexpr int32_t kLines = 6;
  enum : uint32_t { kSquad = 0, kRemoveAll = 1, kBackground = 2 };
  static constexpr const char* kNames[3] = {"PCATL_Squad", "PCATL_RemoveAll", "PCATL_Background"};
  static constexpr int32_t kHeader = 24;
  static constexpr int32_t kLineWidth = 680;
  static constexpr int32_t kLineHeight = 36;
  static constexpr int32_t kGroupColumns = 3;

  // Picture of a member's portrait for its line.
  struct CPortraitPicture {
    CDspTexture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
  };

  CPlayerCommandLines(CDesktop* desktop, const CUIRect& rect, uint8_t depth);

  // Every frame while shown; the rows' icons are rebuilt when the queue
  // changed or the squad did.
  void Update(Logic::KS::CPlayerSquad* squad, const Logic::KS::CPlayerControlQueue* selected, bool queueChanged,
              Logic::KS::CCommandGroups* groups, const std::array<CPortraitPicture, kLines>& portraits);

  CPlayerCommandLine* GetLine(int32_t i) const { return i >= 0 && i < kLines ? m_lines[i] : nullptr; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  std::array<CPlayerCommandLine*, kLines> m_lines{};
  Logic::KS::CPlayerSquad* m_shownSquad = nullptr;
};

}  // namespace Client::Interface
