#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/item_slot.h"

namespace Logic::KS {

class CCatalogue;
class CCombat;
}  // namespace Logic::KS

class CUtlScriptParser;

namespace Logic::KS {

// The lasting state of one tactical level between visits: the sector's area
// on the world map and what the level set-up needs to rebuild the level as
// the player left it (doors, used explosive spots, container contents, loose
// containers and mines).
//
// Saved as the record `wsst`, version 1, little-endian. Counts are checked
// against the bytes that remain, and a body that cannot be read completely
// leaves the record as it was.
class CWorldMapSetting : public CFileObject {
 public:
  struct CDoorState {
    bool known = false;
    bool open = false;
    int32_t lock = -1;
    int32_t lockDifficulty = -1;
    friend bool operator==(const CDoorState&, const CDoorState&) = default;
  };
  struct CContainerState {
    std::vector<CItemSlot> items;
    int32_t state = 0;
    bool known = false;
    friend bool operator==(const CContainerState&, const CContainerState&) = default;
  };
  struct CLooseContainerState {
    CMatVector3 position;
    std::vector<CItemSlot> items;
    int32_t state = 0;
    bool known = false;
  };
  struct CMineState {
    CMatVector3 position;
    bool known = false;
    int32_t side = 6;
  };

  // Number of the level set-up's air-mail container.
  static constexpr int32_t kAirMailContainer = 12345;

  CWorldMapSetting();

  void SetArea(const std::array<float, 4>& area) { m_area = area; }
  const std::array<float, 4>& GetArea() const { return m_area; }
  bool IsPrepared() const { return m_prepared; }

  // Entries created with their defaults when absent.
  CDoorState& GetDoorState(int32_t door);
  bool& GetSpotUsed(int32_t spot);
  CContainerState& GetContainerState(int32_t container);

  const std::map<int32_t, CDoorState>& GetDoors() const { return m_doors; }
  const std::map<int32_t, bool>& GetSpots() const { return m_spots; }
  const std::map<int32_t, CContainerState>& GetContainers() const { return m_containers; }
  const std::list<CLooseContainerState>& GetLooseContainers() const { return m_looseContainers; }
  const std::list<CMineState>& GetMines() const { return m_mines; }
  std::list<CLooseContainerState>& GetLooseContainers() { return m_looseContainers; }
  std::list<CMineState>& GetMines() { return m_mines; }

  // The values of a door block: up to three integers (open flag, lock,
  // lock difficulty); the lock is taken only while the door is closed, and
  // a value missing at the end of the block leaves its field.
  static void ReadDoorValues(CUtlScriptParser& parser, CDoorState& door);
  // Appends the entries of a container block (item index, optional amount
  // after it, entries separated by commas or line ends) as unexpanded
  // slots. False, with the rest of the block unread, when an amount is
  // followed by anything but a comma or the line end.
  static bool ReadContainerItems(CUtlScriptParser& parser, std::vector<CItemSlot>& items);

  // Once per record: turns the written container contents (item index and
  // total amount) into playable stacks. False when already prepared.
  bool PrepareContainers(const CCatalogue& catalogue);
  // Copies the running level's doors, spots, containers and mines.
  void StoreLevelState(const CCombat& combat);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  bool m_prepared = false;
  std::array<float, 4> m_area{0.0f, 0.0f, 1.0f, 1.0f};
  std::map<int32_t, CDoorState> m_doors;
  std::map<int32_t, bool> m_spots;
  std::map<int32_t, CContainerState> m_containers;
  std::list<CLooseContainerState> m_looseContainers;
  std::list<CMineState> m_mines;
};

}  // namespace Logic::KS
