#include "rules/campaign/savegames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "platform/win32/whole_file.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/finances_stream.h"
#include "rules/campaign/world.h"

namespace Logic::KS {

namespace savegames_detail {

void PutI32(uint8_t* at, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetI32(const uint8_t* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

// The date every new entry carries until it is refreshed.
CBaseDateTime Placeholder() {
  CBaseDateTime date;
  date.date.Set(1, 1, 2000);
  return date;
}

}  // namespace savegames_detail

bool CDiskSaveFiles::Exists(const std::string& path) const {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CDiskSaveFiles::Read(const std::string& path, std::string& bytes) const {
  std::string error;
  return Win32ReadWholeFile(path, bytes, error) == Win32FileRead::kRead;
}

bool CDiskSaveFiles::Replace(const std::string& path, const std::string& bytes) {
  return Win32ReplaceWholeFile(path, bytes);
}

bool CDiskSaveFiles::Delete(const std::string& path) { return unlink(path.c_str()) == 0; }

void CSaveSlotEntry::ToBytes(uint8_t (&bytes)[kStoredSize]) const {
  using savegames_detail::PutI32;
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

CSavegames::CSavegames(std::string saveFolder, CSaveFiles& files)
    : CFileObject(FileTag::kSavegames, FileVersion::kSavegames),
      m_folder(std::move(saveFolder)),
      m_indexPath(m_folder + kIndexName),
      m_files(files),
      m_clock(&GetCurrentDate) {
  std::string bytes;
  if (!m_files.Exists(m_indexPath)) {
    WriteIndex();
    return;
  }
  if (!m_files.Read(m_indexPath, bytes)) return;
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  Load(in);
}

std::string CSavegames::GetSlotFileName(int32_t slot) const {
  char number[24];
  std::snprintf(number, sizeof(number), "%4.4d", slot);
  return m_folder + "savegame" + number + ".dat";
}

int32_t CSavegames::CountEntriesWithKey(int32_t key) const {
  return static_cast<int32_t>(
      std::count_if(m_entries.begin(), m_entries.end(), [key](const CSaveSlotEntry& e) { return e.key == key; }));
}

int32_t CSavegames::ChooseSlot(int32_t key) const {
  if (key != 0) {
    for (const CSaveSlotEntry& entry : m_entries) {
      if (entry.key == key) return entry.slot;
    }
  }
  return static_cast<int32_t>(m_nextSlot);
}

int32_t CSavegames::StoreSlot(int32_t key, const CWorld& world) {
  if (key != 0) {
    for (const CSaveSlotEntry& entry : m_entries) {
      if (entry.key != key) continue;
      const int32_t slot = entry.slot;
      RefreshEntry(slot, world);
      return slot;
    }
  }
  CSaveSlotEntry entry;
  entry.date = savegames_detail::Placeholder();
  entry.key = key;
  entry.slot = static_cast<int32_t>(m_nextSlot++);
  m_entries.push_back(entry);
  RefreshEntry(entry.slot, world);
  return entry.slot;
}

bool CSavegames::RefreshEntry(int32_t slot, const CWorld& world) {
  for (CSaveSlotEntry& entry : m_entries) {
    if (entry.slot != slot) continue;
    entry.date = m_clock();
    entry.campaignDay = static_cast<int32_t>(world.GetTime().GetSeconds() / CGameTime::kSecondsPerDay);
    entry.money = world.GetFinances().GetBalance();
    entry.dailyIncome = world.GetDailyIncome();
    entry.teamSize = world.GetTeamSize();
    entry.fallenMercenaries = world.GetFallenMercenaryCount();
    entry.conquestPercentage = world.GetConquestPercentage();
    break;
  }
  std::sort(m_entries.begin(), m_entries.end(), &ComesBefore);
  return WriteIndex();
}

bool CSavegames::DeleteSlot(int32_t slot) {
  const auto removed = std::remove_if(m_entries.begin(), m_entries.end(),
                                      [slot](const CSaveSlotEntry& entry) { return entry.slot == slot; });
  if (removed == m_entries.end()) return false;
  m_entries.erase(removed, m_entries.end());
  m_files.Delete(GetSlotFileName(slot));
  return true;
}

bool CSavegames::WriteSave(int32_t key, int32_t slot, const CWorld& world,
                           const std::function<bool(CBaseStreamOut&)>& write, int32_t* usedSlot) {
  const int32_t chosen = slot >= 0 ? slot : ChooseSlot(key);
  CBaseMemoryStreamOut out;
  if (!write(out)) return false;
  const std::string bytes(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  if (!m_files.Replace(GetSlotFileName(chosen), bytes)) return false;
  if (usedSlot != nullptr) *usedSlot = chosen;
  if (slot < 0) {
    StoreSlot(key, world);
    return m_indexWritten;
  }
  const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                 [slot](const CSaveSlotEntry& entry) { return entry.slot == slot; });
  if (!known) {
    CSaveSlotEntry entry;
    entry.date = savegames_detail::Placeholder();
    entry.key = key;
    entry.slot = slot;
    m_entries.push_back(entry);
    if (static_cast<uint32_t>(slot) >= m_nextSlot) m_nextSlot = static_cast<uint32_t>(slot) + 1;
  }
  return RefreshEntry(slot, world);
}

bool CSavegames::ReadSave(int32_t slot, std::string& bytes) const {
  return m_files.Read(GetSlotFileName(slot), bytes);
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
  return a.date.second < b.date.second;
}

bool CSavegames::WriteIndex() {
  CBaseMemoryStreamOut out;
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
  if (stream.Remaining() != CBaseStreamIn::kUnknownRemaining &&
      stream.Remaining() / CSaveSlotEntry::kStoredSize < count) {
    stream.SetFailed();
    return false;
  }
  std::vector<CSaveSlotEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t bytes[CSaveSlotEntry::kStoredSize];
    if (!stream.Read(bytes, sizeof(bytes))) {
      stream.SetFailed();
      return false;
    }
    const CSaveSlotEntry entry = CSaveSlotEntry::FromBytes(bytes);
    if (m_files.Exists(GetSlotFileName(entry.slot))) entries.push_back(entry);
  }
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
    written = stream.Write(bytes, sizeof(bytes)) && written;
  }
  return written;
}

}  // namespace Logic::KS
