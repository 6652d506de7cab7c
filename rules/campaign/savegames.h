#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "code_shared/base/date.h"
#include "rules/campaign/file_object.h"

class CBaseStreamOut;

namespace Logic::KS {

class CWorld;

// The files of the user folder as the save games need them. Replace must be
// atomic: after it, whatever happened, the file holds either its old bytes
// or the new ones.
class CSaveFiles {
 public:
  // A file of a folder and when it was last written.
  struct CListedFile {
    std::string name;
    CBaseDateTime written;
  };

  virtual ~CSaveFiles() = default;
  virtual bool Exists(const std::string& path) const = 0;
  // False when the file is missing or cannot be read, or holds more than
  // `limit` bytes (which are not read whole); `problem` says which.
  virtual bool Read(const std::string& path, std::string& bytes, size_t limit, std::string& problem) const = 0;
  virtual bool Replace(const std::string& path, const std::string& bytes) = 0;
  virtual bool Delete(const std::string& path) = 0;
  // The plain files of the folder (names without the folder); false when it
  // cannot be listed. Files that cannot be listed are never taken for saves.
  virtual bool List(const std::string& /*folder*/, std::vector<CListedFile>& /*files*/) const { return false; }
};

// The operating system's files, named as the program names them (with
// backslashes, found without regard to case): written to a temporary file
// beside the target, flushed and renamed over it (the way the settings and
// the statistics are written).
class CDiskSaveFiles : public CSaveFiles {
 public:
  bool Exists(const std::string& path) const override;
  bool Read(const std::string& path, std::string& bytes, size_t limit, std::string& problem) const override;
  bool Replace(const std::string& path, const std::string& bytes) override;
  bool Delete(const std::string& path) override;
  bool List(const std::string& folder, std::vector<CListedFile>& files) const override;
};

// One save game as the save/load window lists it. Stored as its 44 raw
// little-endian bytes.
struct CSaveSlotEntry {
  static constexpr uint32_t kStoredSize = 44;
  CBaseDateTime date;
  int32_t key = 0;  // 0 ordinary; 1 autosave on entering a location; 2 autosave when a fight starts
  int32_t slot = 0;
  int32_t campaignDay = 0;
  int32_t money = 0;
  int32_t dailyIncome = 0;
  int32_t teamSize = 0;
  int32_t fallenMercenaries = 0;
  int32_t conquestPercentage = 0;

  void ToBytes(uint8_t (&bytes)[kStoredSize]) const;
  static CSaveSlotEntry FromBytes(const uint8_t (&bytes)[kStoredSize]);
};

// The index of the player's save games, "register.dat" in the user folder
// (the record `svgm`, version 1), and the names of the save files beside it.
class CSavegames : public CFileObject {
 public:
  static constexpr const char* kIndexName = "register.dat";

  // Reads the index, or writes an empty one when there is none. The folder
  // ends with its separator; the files outlive the index. Save files beside
  // the index that it does not list (a missing or damaged index, an index
  // older than its saves) are listed again, dated when they were written
  // and without their campaign figures, and the index is rewritten.
  CSavegames(std::string saveFolder, CSaveFiles& files);

  // Writes a save game: `write` produces the whole file into memory, the
  // bytes replace the slot's file in one step, and only then is the index
  // entry made or refreshed and the index rewritten. Slot -1 lets the key
  // choose: a non-zero key reuses its entry, key 0 takes a new slot, whose
  // file never exists yet. False (the old save and the index untouched, no
  // slot number used up) when the bytes cannot be made or the file cannot be
  // replaced; false as well when the save stands but the index could not be
  // rewritten.
  bool WriteSave(int32_t key, int32_t slot, const CWorld& world, const std::function<bool(CBaseStreamOut&)>& write,
                 int32_t* usedSlot = nullptr);
  // The largest save file (or index) read. A campaign's world and its fight
  // take some hundred kilobytes (the demo's about 7 KB); anything far beyond
  // is no save of this game, and reading it whole would stall the game.
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;

  // The bytes of a slot's save file; false, with `problem` in words, when it
  // is missing or unreadable or larger than kMaxFileBytes.
  bool ReadSave(int32_t slot, std::string& bytes, std::string& problem) const;

  // The entry of a non-zero key that has one, else a new entry in a slot
  // whose file does not exist; -1 when no slot is free.
  int32_t StoreSlot(int32_t key, const CWorld& world);
  // False when the index could not be rewritten.
  bool RefreshEntry(int32_t slot, const CWorld& world);
  // Deletes the slot's file and then its entry, and rewrites the index.
  // False, changing nothing, when no entry has the slot or its file stays.
  bool DeleteSlot(int32_t slot);
  std::string GetSlotFileName(int32_t slot) const;
  // The entries of a key (0 saved by the player, 1 and 2 automatic).
  int32_t CountEntriesOfType(int32_t key) const;
  const std::vector<CSaveSlotEntry>& GetEntries() const { return m_entries; }
  uint32_t GetNextSlot() const { return m_nextSlot; }
  const std::string& GetIndexPath() const { return m_indexPath; }
  // The time stamped on refreshed entries; the local time unless a test
  // sets another.
  void SetClock(std::function<CBaseDateTime()> clock) { m_clock = std::move(clock); }

  static bool ComesBefore(const CSaveSlotEntry& a, const CSaveSlotEntry& b);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  bool WriteIndex();
  int32_t ChooseSlot(int32_t key) const;
  // The first slot number from the next one on that no entry and no file
  // has; -1 when there is none.
  int32_t FindFreeSlot() const;
  bool HasEntry(int32_t slot) const;
  // A new entry of the key in the slot, dated as a placeholder, unless the
  // slot has one.
  void AddEntry(int32_t key, int32_t slot);
  // Lists the save files of the folder that no entry names; true when any.
  bool ListUnindexedSaves();

  std::string m_folder;
  std::string m_indexPath;
  CSaveFiles& m_files;
  std::function<CBaseDateTime()> m_clock;
  uint32_t m_nextSlot = 0;
  std::vector<CSaveSlotEntry> m_entries;
  bool m_indexWritten = true;
};

}  // namespace Logic::KS
