/*
 * Keeps numbered save files in one folder and, beside them, an index record with one 44-byte entry
 * for each save. Saving builds the bytes in memory, replaces the slot's file, and only then adds
 * or refreshes the entry and rewrites the index. Construction goes the other way: it reads the
 * index, drops entries whose file is gone and lists save files that no entry names. These paths
 * share the entry list and the next slot number, and reach the disk only through the CSaveFiles
 * reference, which CDiskSaveFiles implements with the system's calls.
 */
#include "rules/campaign/savegames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/fs/os_path.h"
#include "platform/win32/whole_file.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/world.h"

namespace Logic::KS {

namespace savegames_detail {

// Shifting an unsigned copy gives the same byte order on any host and is defined for negative
// values: 0x01020304 is stored as 04 03 02 01.
void PutI32(uint8_t* at, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetI32(const uint8_t* at) {
  uint32_t bits = 0;
  // Without the cast a byte would be promoted to int, and one of 0x80 or more shifted by 24 would
  // overflow it.
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

// The date every new entry carries until it is refreshed.
CBaseDateTime Placeholder() {
  CBaseDateTime date;
  date.date.Set(1, 1, 2000);
  return date;
}

constexpr int32_t kMaxSlot = 0x7FFFFFFF;
// How far a new save looks past taken numbers before it gives up.
constexpr uint32_t kFreeSlotSearch = 1000000;
constexpr const char* kSavePrefix = "savegame";
constexpr const char* kSaveSuffix = ".dat";

// The slot number of a save file's name ("savegame0012.dat" is 12); -1 for
// any other name.
int32_t SlotOfName(const std::string& name) {
  const size_t prefix = std::strlen(kSavePrefix), suffix = std::strlen(kSaveSuffix);
  // The length test demands at least one character between prefix and suffix, so "savegame.dat"
  // gives -1 and the substr below cannot underflow.
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kSavePrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSaveSuffix) != 0) {
    return -1;
  }
  const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
  // Ten digits are enough for the largest slot, 2147483647, and even 9999999999 fits int64_t, so
  // the sum below cannot overflow.
  if (digits.size() > 10) return -1;
  int64_t slot = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    slot = slot * 10 + (c - '0');
  }
  // Ten digits can still pass the largest slot: 4294967296 is refused here instead of being cut to
  // 0.
  return slot <= kMaxSlot ? static_cast<int32_t>(slot) : -1;
}

}  // namespace savegames_detail

bool CDiskSaveFiles::Exists(const std::string& path) const {
  struct stat info {};
  // Only a regular file counts, so a folder that has a save's name is not taken for a save.
  return stat(FsResolveOsPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CDiskSaveFiles::Read(const std::string& path, std::string& bytes, size_t limit, std::string& problem) const {
  std::string error;
  switch (Win32ReadWholeFile(FsResolveOsPath(path), bytes, error, limit)) {
    case Win32FileRead::kRead: return true;
    case Win32FileRead::kMissing: problem = "the file is missing"; return false;
    // Only this result leaves the switch for the message below, which carries the reader's own
    // error text.
    case Win32FileRead::kFailed: break;
  }
  problem = "the file cannot be read: " + error;
  return false;
}

bool CDiskSaveFiles::Replace(const std::string& path, const std::string& bytes) {
  return Win32ReplaceWholeFile(FsResolveOsPath(path), bytes);
}

// False for a file that was already missing as well as for one that stays; DeleteSlot asks Exists
// to tell the two apart.
bool CDiskSaveFiles::Delete(const std::string& path) { return unlink(FsResolveOsPath(path).c_str()) == 0; }

bool CDiskSaveFiles::List(const std::string& folder, std::vector<CListedFile>& files) const {
  const std::string osFolder = FsResolveOsPath(folder);
  // opendir refuses an empty name, so an empty folder becomes "."; the prefix below then stays
  // empty and the names resolve against the current directory.
  DIR* dir = opendir(osFolder.empty() ? "." : osFolder.c_str());
  if (dir == nullptr) return false;
  const std::string prefix = osFolder.empty() || osFolder.back() == '/' ? osFolder : osFolder + "/";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info {};
    // readdir also returns ".", ".." and subfolders, which this drops along with a file that
    // vanished since it was read.
    if (stat((prefix + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back({name, GetLocalDate(static_cast<int64_t>(info.st_mtime))});
  }
  closedir(dir);
  return true;
}

// The date stamp lies at offset 0 and eight 4-byte numbers follow from offset 12, so 12 + 8 * 4
// gives the 44 bytes of kStoredSize. FromBytes must keep the same offsets, or existing indexes are
// misread.
void CSaveSlotEntry::ToBytes(uint8_t (&bytes)[kStoredSize]) const {
  using savegames_detail::PutI32;
  // Clearing first leaves no unset byte should the stamp be shorter than the 12 bytes before the
  // key.
  std::memset(bytes, 0, sizeof(bytes));
  uint8_t stamp[CBaseDateTime::kStoredSize];
  date.ToBytes(stamp);
  std::memcpy(bytes, stamp, sizeof(stamp));
  PutI32(bytes + 12, key);
  PutI32(bytes + 16, slot);
  PutI32(bytes + 20, campaignDay);
  PutI32(bytes + 24, money);
  PutI32(bytes + 28, dailyIncome);
  PutI32(bytes + 32, teamSize);
  PutI32(bytes + 36, fallenMercenaries);
  PutI32(bytes + 40, conquestPercentage);
}

// Takes the numbers as they come, without a range check; LoadBody judges the slot afterwards.
CSaveSlotEntry CSaveSlotEntry::FromBytes(const uint8_t (&bytes)[kStoredSize]) {
  using savegames_detail::GetI32;
  CSaveSlotEntry entry;
  uint8_t stamp[CBaseDateTime::kStoredSize];
  std::memcpy(stamp, bytes, sizeof(stamp));
  entry.date = CBaseDateTime::FromBytes(stamp);
  entry.key = GetI32(bytes + 12);
  entry.slot = GetI32(bytes + 16);
  entry.campaignDay = GetI32(bytes + 20);
  entry.money = GetI32(bytes + 24);
  entry.dailyIncome = GetI32(bytes + 28);
  entry.teamSize = GetI32(bytes + 32);
  entry.fallenMercenaries = GetI32(bytes + 36);
  entry.conquestPercentage = GetI32(bytes + 40);
  return entry;
}

// The index path is built from m_folder, not from the parameter that was moved away, so m_folder
// must stay declared before m_indexPath.
CSavegames::CSavegames(std::string saveFolder, CSaveFiles& files)
    : CFileObject(FileTag::kSavegames, FileVersion::kSavegames), m_folder(std::move(saveFolder)),
      m_indexPath(m_folder + kIndexName), m_files(files), m_clock(&GetCurrentDate) {
  std::string bytes;
  const bool indexed = m_files.Exists(m_indexPath);
  std::string problem;
  if (indexed && m_files.Read(m_indexPath, bytes, kMaxFileBytes, problem)) {
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    // The result is not needed: LoadBody sets the members only once all entries are read, so a
    // refused index leaves the list empty and the folder listing below refills it.
    Load(in);
  }
  // Saves the index does not know stay saves: a lost index must not let the
  // next new save take their numbers, nor hide them from the player.
  if (ListUnindexedSaves() || !indexed) WriteIndex();
}

bool CSavegames::ListUnindexedSaves() {
  std::vector<CSaveFiles::CListedFile> files;
  if (!m_files.List(m_folder, files)) return false;
  bool found = false;
  for (const CSaveFiles::CListedFile& file : files) {
    const int32_t slot = savegames_detail::SlotOfName(file.name);
    // Only the name the slot number gives ("savegame7.dat" is not slot 7's).
    if (slot < 0 || GetSlotFileName(slot) != m_folder + file.name || HasEntry(slot)) continue;
    // The key stays 0, so an automatic save found this way comes back as an ordinary one.
    CSaveSlotEntry entry;
    entry.date = file.written;
    entry.slot = slot;
    m_entries.push_back(entry);
    // Keeps the next number above every slot found: with next 3 and "savegame0007.dat" it becomes
    // 8. The largest slot does not advance it.
    if (static_cast<uint32_t>(slot) >= m_nextSlot && slot < savegames_detail::kMaxSlot)
      m_nextSlot = static_cast<uint32_t>(slot) + 1;
    found = true;
  }
  // Listing order is arbitrary, so new entries have to be sorted in among the loaded ones.
  if (found) std::sort(m_entries.begin(), m_entries.end(), &ComesBefore);
  return found;
}

std::string CSavegames::GetSlotFileName(int32_t slot) const {
  char number[24];
  // Pads with zeros to four digits and lets larger numbers run on: 7 gives "savegame0007.dat",
  // 12345 gives "savegame12345.dat". SlotOfName reads these names back, so the two must change
  // together.
  std::snprintf(number, sizeof(number), "%4.4d", slot);
  return m_folder + "savegame" + number + ".dat";
}

int32_t CSavegames::CountEntriesOfType(int32_t key) const {
  return static_cast<int32_t>(
      std::count_if(m_entries.begin(), m_entries.end(), [key](const CSaveSlotEntry& e) { return e.key == key; }));
}

bool CSavegames::HasEntry(int32_t slot) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [slot](const CSaveSlotEntry& e) { return e.slot == slot; });
}

int32_t CSavegames::FindFreeSlot() const {
  using savegames_detail::kMaxSlot;
  // A damaged index may name any next number; past the largest slot the
  // search starts again at 0.
  int32_t slot = m_nextSlot <= static_cast<uint32_t>(kMaxSlot) ? static_cast<int32_t>(m_nextSlot) : 0;
  // Each try may ask the disk, so the bound keeps a crowded range from holding the game up without
  // end.
  for (uint32_t tries = 0; tries < savegames_detail::kFreeSlotSearch; ++tries) {
    // A file without an entry also makes a slot taken, or a new save would overwrite it. The entry
    // test comes first because it needs no disk access.
    if (!HasEntry(slot) && !m_files.Exists(GetSlotFileName(slot))) return slot;
    // Going back to 0 after the largest slot avoids a signed overflow.
    slot = slot < kMaxSlot ? slot + 1 : 0;
  }
  return -1;
}

int32_t CSavegames::ChooseSlot(int32_t key) const {
  // A non-zero key stands for one save that is overwritten again and again, and the first entry in
  // the list that has it wins. Key 0 is shared by many saves and so never reuses a slot.
  if (key != 0) {
    for (const CSaveSlotEntry& entry : m_entries) {
      if (entry.key == key) return entry.slot;
    }
  }
  return FindFreeSlot();
}

// Writes the entry and the index but no save file; LoadBody drops the entry at the next start if
// the file does not exist by then. The slot is returned even when the index write fails.
int32_t CSavegames::StoreSlot(int32_t key, const CWorld& world) {
  const int32_t slot = ChooseSlot(key);
  if (slot < 0) return -1;
  AddEntry(key, slot);
  RefreshEntry(slot, world);
  return slot;
}

void CSavegames::AddEntry(int32_t key, int32_t slot) {
  // An entry already in the slot keeps its key, even when the caller passes another.
  if (HasEntry(slot)) return;
  CSaveSlotEntry entry;
  entry.date = savegames_detail::Placeholder();
  entry.key = key;
  entry.slot = slot;
  m_entries.push_back(entry);
  // With next 12, adding slot 12 makes it 13, while adding slot 3 leaves it at 12. Deleting a save
  // does not lower it.
  if (static_cast<uint32_t>(slot) >= m_nextSlot && slot < savegames_detail::kMaxSlot)
    m_nextSlot = static_cast<uint32_t>(slot) + 1;
}

bool CSavegames::RefreshEntry(int32_t slot, const CWorld& world) {
  for (CSaveSlotEntry& entry : m_entries) {
    if (entry.slot != slot) continue;
    entry.date = m_clock();
    // The division drops the started day, so the first day counts as 0.
    entry.campaignDay = static_cast<int32_t>(world.GetTime().GetSeconds() / CGameTime::kSecondsPerDay);
    entry.money = world.GetFinances().GetBalance();
    entry.dailyIncome = world.GetDailyIncome();
    entry.teamSize = world.GetTeamSize();
    entry.fallenMercenaries = world.GetFallenMercenaryCount();
    entry.conquestPercentage = world.GetConquestPercentage();
    break;
  }
  // The new date changes the entry's place. Sorting waits until the loop is over because it moves
  // the entries the loop refers to.
  std::sort(m_entries.begin(), m_entries.end(), &ComesBefore);
  return WriteIndex();
}

bool CSavegames::DeleteSlot(int32_t slot) {
  if (!HasEntry(slot)) return false;
  // The entry goes only with its file: a file that stays would come back as
  // a save at the next start.
  const std::string file = GetSlotFileName(slot);
  // A file that was already gone does not keep its entry alive; only one that still exists after
  // the attempt does.
  if (!m_files.Delete(file) && m_files.Exists(file)) return false;
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                 [slot](const CSaveSlotEntry& entry) { return entry.slot == slot; }),
                  m_entries.end());
  // A failed write does not undo the deletion: the file is gone, so LoadBody would drop the entry
  // from the old index too.
  WriteIndex();
  return true;
}

bool CSavegames::WriteSave(int32_t key, int32_t slot, const CWorld& world,
                           const std::function<bool(CBaseStreamOut&)>& write, int32_t* usedSlot) {
  // A slot given by the caller is overwritten whatever its key; only a negative one lets the key
  // choose.
  const int32_t chosen = slot >= 0 ? slot : ChooseSlot(key);
  if (chosen < 0) return false;
  CBaseMemoryStreamOut out;
  // Nothing has changed up to here, since ChooseSlot only looks, so a failing writer leaves both
  // files and entries as they were.
  if (!write(out)) return false;
  const std::string bytes(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  if (!m_files.Replace(GetSlotFileName(chosen), bytes)) return false;
  // Set before the index step, so the caller learns the slot even when only the index write fails.
  if (usedSlot != nullptr) *usedSlot = chosen;
  AddEntry(key, chosen);
  return RefreshEntry(chosen, world);
}

bool CSavegames::ReadSave(int32_t slot, std::string& bytes, std::string& problem) const {
  return m_files.Read(GetSlotFileName(slot), bytes, kMaxFileBytes, problem);
}

bool CSavegames::ComesBefore(const CSaveSlotEntry& a, const CSaveSlotEntry& b) {
  // Day number, then hour, minute and second: for real dates the same order
  // as comparing the dates and, on one day, the times. A damaged index may
  // hold impossible dates (the 40th of month 13), which still need one
  // consistent order for the sort: two of them may share a day number.
  const int32_t days = a.date.date.DaysBetween(b.date.date);
  if (days != 0) return days < 0;
  if (a.date.hour != b.date.hour) return a.date.hour < b.date.hour;
  if (a.date.minute != b.date.minute) return a.date.minute < b.date.minute;
  // Equal stamps give false in both directions, as std::sort requires; the order of such entries
  // is then unspecified.
  return a.date.second < b.date.second;
}

bool CSavegames::WriteIndex() {
  CBaseMemoryStreamOut out;
  // If Save fails, Replace is not called and the old index stays on disk.
  m_indexWritten = Save(out) && m_files.Replace(m_indexPath, std::string(reinterpret_cast<const char*>(out.GetBuffer()),
                                                                         out.GetPosition()));
  return m_indexWritten;
}

bool CSavegames::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version == 0) return false;
  uint32_t count = 0;
  uint32_t next = 0;
  StreamReadU32(stream, count);
  StreamReadU32(stream, next);
  if (stream.HasFailed()) return false;
  // Refuses a count the stream cannot hold before any entry is read: 100 bytes left hold 100 / 44
  // = 2 entries, so a count of 3 fails. Dividing avoids the 32-bit overflow that count times 44
  // could have. With an unknown length the reads below find the end.
  if (stream.Remaining() != CBaseStreamIn::kUnknownRemaining &&
      stream.Remaining() / CSaveSlotEntry::kStoredSize < count) {
    stream.SetFailed();
    return false;
  }
  std::vector<CSaveSlotEntry> entries;
  std::unordered_set<int32_t> listed;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t bytes[CSaveSlotEntry::kStoredSize];
    if (!stream.Read(bytes, sizeof(bytes))) {
      stream.SetFailed();
      return false;
    }
    const CSaveSlotEntry entry = CSaveSlotEntry::FromBytes(bytes);
    // A damaged index may name a slot twice, or no slot a save can have.
    if (entry.slot < 0 || !listed.insert(entry.slot).second) continue;
    // An entry whose file was removed from outside is left out, so the list offers only saves that
    // exist.
    if (m_files.Exists(GetSlotFileName(entry.slot))) entries.push_back(entry);
  }
  // Taken unchecked, because FindFreeSlot copes with any value.
  m_nextSlot = next;
  m_entries = std::move(entries);
  return true;
}

bool CSavegames::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.U32(static_cast<uint32_t>(m_entries.size())).U32(m_nextSlot);
  bool written = out.Ok();
  for (const CSaveSlotEntry& entry : m_entries) {
    uint8_t bytes[CSaveSlotEntry::kStoredSize];
    entry.ToBytes(bytes);
    // Write stands before && so that it still runs after an earlier failure, while one failure
    // keeps the result false.
    written = stream.Write(bytes, sizeof(bytes)) && written;
  }
  return written;
}

}  // namespace Logic::KS
