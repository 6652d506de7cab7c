/*
 * Runs CSavegames on a real temporary folder and checks the save files and the index,
 * register.dat, that it leaves there. The folder tests build a store on that folder and a file
 * layer, write saves of the demo campaign's world through a callback, then compare raw bytes or
 * open another store on the same folder to see what lasted. Failures come in through a stream that
 * stops accepting writes, through file layers with one operation replaced, and through a process
 * file-size limit. The two ordering tests use entries in memory only.
 */
#include "rules/campaign/savegames.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/stream_out.h"
#include "rules/campaign/finances.h"
#include "tests/rules/campaign/campaign_fixture.h"

namespace {

using namespace Logic::KS;
using CampaignFixture::CDemoCampaign;

// A file that cannot be opened reads as an empty string, so comparing it with earlier contents
// fails instead of crashing.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Passes writes on until the given one, which fails with every later one.
class CFailingStreamOut : public CBaseStreamOut {
 public:
  // failAt is the number of writes let through, so 0 refuses the very first. The target is held by
  // reference and must outlive this object.
  CFailingStreamOut(CBaseStreamOut& target, int32_t failAt) : m_target(target), m_left(failAt) {}
  // Both kinds of write draw on one count, and a refused write never reaches the target because &&
  // stops first.
  bool Write(const void* source, uint32_t count) override { return Pass() && m_target.Write(source, count); }
  bool WriteValue(const void* source, uint32_t count) override { return Pass() && m_target.WriteValue(source, count); }
  // Zero left means the budget was used up exactly but nothing was refused, so only a negative
  // count is a failure.
  bool Failed() const { return m_left < 0; }

 private:
  // Counts down before testing. With failAt 2 the count goes 1, 0, -1: two writes pass, the third
  // fails, and later ones stay below zero.
  bool Pass() { return --m_left >= 0; }
  CBaseStreamOut& m_target;
  int32_t m_left;
};

// The disk, except that a replacement stops after `cut` bytes of its
// temporary file, as a crash or a full disk would leave it.
class CCutFiles : public CDiskSaveFiles {
 public:
  // The cut branch never touches the file at path and reports failure. A cut of 0 leaves an empty
  // temporary file, and one beyond the end writes all the bytes but still fails.
  bool Replace(const std::string& path, const std::string& bytes) override {
    if (cut < 0) return CDiskSaveFiles::Replace(path, bytes);
    std::ofstream(path + ".tmp", std::ios::binary) << bytes.substr(0, static_cast<size_t>(cut));
    return false;
  }
  // Negative means replacements run normally.
  int64_t cut = -1;
};

class SavegamesTest : public ::testing::Test {
 protected:
  SavegamesTest() {
    // mkdtemp overwrites the X's in place, so this has to be a writable array. The slash added
    // below lets file names be appended directly.
    char pattern[] = "/tmp/kst_saves_XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
  }
  ~SavegamesTest() override { std::filesystem::remove_all(folder); }

  // A clock that moves on one second per entry refreshed.
  std::function<CBaseDateTime()> Clock() {
    return [this] {
      CBaseDateTime date;
      date.date.Set(5, 3, 2012);
      date.hour = 10;
      // Tick 125 gives 10:02:05. The count lives in the fixture, so clocks handed to different
      // stores go on from one another.
      date.minute = static_cast<uint8_t>(ticks / 60);
      date.second = static_cast<uint8_t>(ticks % 60);
      ++ticks;
      return date;
    };
  }
  // The callback reports false at the first refused write, which tells WriteSave not to keep the
  // result. Its two leading bytes come before the world's own data, so a reader must skip them
  // before loading the world.
  std::function<bool(CBaseStreamOut&)> WriteWorld() {
    return [this](CBaseStreamOut& out) {
      const uint8_t header[2] = {1, 1};
      return out.Write(header, 2) && demo.world->Save(out);
    };
  }

  std::string folder;
  int32_t ticks = 0;
  CDemoCampaign demo;
  CDiskSaveFiles disk;
};

TEST_F(SavegamesTest, FreshFolderGetsAnEmptyIndexOfFourteenBytes) {
  CSavegames saves(folder, disk);
  // The explicit length is needed because the text contains zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(ReadFile(folder + "register.dat"), std::string("\x6d\x67\x76\x73\x01\x00\0\0\0\0\0\0\0\0", 14));
  // The number is padded to four digits, and a longer one is written in full.
  EXPECT_EQ(saves.GetSlotFileName(7), folder + "savegame0007.dat");
  EXPECT_EQ(saves.GetSlotFileName(12345), folder + "savegame12345.dat");
}

TEST_F(SavegamesTest, SlotsByKeyFiguresSortingAndDeletion) {
  {
    // The inner scope ends this store before the folder is opened again, so the second one knows
    // only what is on disk.
    CSavegames saves(folder, disk);
    saves.SetClock(Clock());
    int32_t slot = -1;
    // The first argument is the entry's key and -1 leaves the slot to the store. Key 0 takes a new
    // slot each time, here 0, 1 and 3, while key 1 keeps returning to its own slot 2.
    ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld(), &slot));
    EXPECT_EQ(slot, 0);
    ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld(), &slot));
    EXPECT_EQ(slot, 1);
    ASSERT_TRUE(saves.WriteSave(1, -1, *demo.world, WriteWorld(), &slot));
    EXPECT_EQ(slot, 2);
    ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld(), &slot));
    // The five extra seconds show that campaignDay counts whole days: three days and five seconds
    // is still day 3.
    demo.world->SetTime(CGameTime(3 * CGameTime::kSecondsPerDay + 5));
    ASSERT_TRUE(saves.WriteSave(1, -1, *demo.world, WriteWorld(), &slot));
    EXPECT_EQ(slot, 2);  // the key's entry is reused and moves to the end
    // Reusing slot 2 consumed no number, so the next one is still 4.
    EXPECT_EQ(saves.GetNextSlot(), 4u);
    std::vector<int32_t> order;
    for (const CSaveSlotEntry& entry : saves.GetEntries()) order.push_back(entry.slot);
    EXPECT_EQ(order, std::vector<int32_t>({0, 1, 3, 2}));
    // This refers into the store's list, so it is read before the deletions below change that
    // list.
    const CSaveSlotEntry& last = saves.GetEntries().back();
    EXPECT_EQ(last.key, 1);
    EXPECT_EQ(last.campaignDay, 3);
    EXPECT_EQ(last.money, demo.world->GetFinances().GetBalance());
    EXPECT_EQ(last.conquestPercentage, 18);  // two of the eleven locations
    EXPECT_EQ(saves.CountEntriesOfType(0), 3);
    EXPECT_TRUE(std::filesystem::exists(folder + "savegame0003.dat"));

    EXPECT_FALSE(saves.DeleteSlot(9));
    ASSERT_TRUE(saves.DeleteSlot(3));
    EXPECT_FALSE(std::filesystem::exists(folder + "savegame0003.dat"));
    EXPECT_EQ(saves.GetEntries().size(), 3u);
    // A deleted slot's number is not handed out again.
    EXPECT_EQ(saves.GetNextSlot(), 4u);
  }
  // A save deleted outside the game is dropped from the list.
  std::filesystem::remove(folder + "savegame0000.dat");
  CSavegames again(folder, disk);
  std::vector<int32_t> order;
  for (const CSaveSlotEntry& entry : again.GetEntries()) order.push_back(entry.slot);
  EXPECT_EQ(order, std::vector<int32_t>({1, 2}));
  // The next number comes back from the index: the highest slot still listed is 2, yet it stays 4.
  EXPECT_EQ(again.GetNextSlot(), 4u);
  std::string bytes;
  std::string problem;
  ASSERT_TRUE(again.ReadSave(2, bytes, problem)) << problem;
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x01\x01\x64\x6c\x72\x77", 6));
}

TEST(SaveSlotOrderTest, OlderSavesComeFirst) {
  const auto at = [](int day, int month, int year, int hour, int minute, int second) {
    CSaveSlotEntry entry;
    entry.date.date.Set(static_cast<uint8_t>(day), static_cast<uint8_t>(month), static_cast<uint16_t>(year));
    entry.date.hour = static_cast<uint8_t>(hour);
    entry.date.minute = static_cast<uint8_t>(minute);
    entry.date.second = static_cast<uint8_t>(second);
    return entry;
  };
  struct CCase {
    CSaveSlotEntry a;
    CSaveSlotEntry b;
    bool before;
  };
  // The first row is larger in every field but the year, so a comparison that did not start from
  // the year would fail it. Equal times must give false, since the order is strict.
  const CCase cases[] = {
      {at(31, 12, 2011, 23, 59, 59), at(1, 1, 2012, 0, 0, 0), true},
      {at(1, 1, 2012, 0, 0, 0), at(31, 12, 2011, 23, 59, 59), false},
      {at(31, 12, 2012, 23, 0, 0), at(1, 1, 2013, 1, 0, 0), true},
      {at(2, 3, 2012, 10, 5, 1), at(2, 3, 2012, 10, 5, 2), true},
      {at(2, 3, 2012, 10, 5, 2), at(2, 3, 2012, 10, 5, 2), false},
      {at(2, 3, 2012, 9, 59, 59), at(2, 3, 2012, 10, 0, 0), true},
  };
  for (const CCase& test : cases) EXPECT_EQ(CSavegames::ComesBefore(test.a, test.b), test.before);
  const CSaveSlotEntry entry = at(29, 2, 2012, 13, 14, 15);
  uint8_t bytes[CSaveSlotEntry::kStoredSize];
  CSaveSlotEntry full = entry;
  full.key = 2;
  full.slot = 9;
  full.conquestPercentage = 67;
  full.ToBytes(bytes);
  // These offsets belong to the stored layout: byte 16 carries the slot and byte 40 the
  // percentage. Moving them would make existing index files unreadable.
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[16], 9);
  EXPECT_EQ(bytes[40], 67);
  const CSaveSlotEntry back = CSaveSlotEntry::FromBytes(bytes);
  EXPECT_EQ(back.slot, 9);
  EXPECT_EQ(back.date.date.day, 29);
  EXPECT_EQ(back.date.second, 15);
}

TEST(SaveSlotOrderTest, ImpossibleDatesOfADamagedIndexStillSortConsistently) {
  // Stored verbatim, as a damaged index may hold them: the 32nd of January
  // falls on the day number of the 1st of February, month 13 on January of
  // the next year.
  const auto raw = [](uint8_t day, uint8_t month, uint16_t year, uint8_t hour) {
    // The fields are assigned one by one instead of through Set, so the entry holds exactly the
    // given values.
    CSaveSlotEntry entry;
    entry.date.date.day = day;
    entry.date.date.month = month;
    entry.date.date.year = year;
    entry.date.hour = hour;
    return entry;
  };
  // The first three share one day number. If hours were compared only when the date fields match,
  // the 32nd of January would tie with both 11 and 12 o'clock on the 1st of February, although
  // those two are ordered, and ties would not be transitive.
  const std::vector<CSaveSlotEntry> entries = {
      raw(32, 1, 2012, 10), raw(1, 2, 2012, 12),  raw(1, 2, 2012, 11), raw(0, 0, 2012, 5),   raw(31, 12, 2011, 23),
      raw(1, 13, 2011, 1),  raw(200, 200, 0, 99), raw(1, 1, 2012, 0),  raw(40, 12, 2011, 3), raw(9, 1, 2012, 10)};
  // A strict weak ordering, as std::sort needs: irreflexive, transitive, and
  // "neither comes first" is transitive too.
  const auto before = &CSavegames::ComesBefore;
  const auto equivalent = [&](const CSaveSlotEntry& a, const CSaveSlotEntry& b) {
    return !before(a, b) && !before(b, a);
  };
  // Goes through all 1000 triples of the ten entries, repeats included.
  for (const CSaveSlotEntry& a : entries) {
    EXPECT_FALSE(before(a, a));
    for (const CSaveSlotEntry& b : entries) {
      for (const CSaveSlotEntry& c : entries) {
        if (before(a, b) && before(b, c)) {
          EXPECT_TRUE(before(a, c));
        }
        if (equivalent(a, b) && equivalent(b, c)) {
          EXPECT_TRUE(equivalent(a, c));
        }
      }
    }
  }
}

TEST_F(SavegamesTest, DamagedIndexGivesAnEmptyListThatTheNextSaveRewrites) {
  // In turn: wrong leading bytes, a five where an empty index has zero but no entries following, a
  // zero in place of the one after the leading bytes, and a file shorter than the 14-byte header.
  // The second also holds next slot 2, which must be discarded with the rest.
  const std::string damaged[] = {std::string("wxyz\x01\x00", 6) + std::string(8, '\0'),
                                 std::string("\x6d\x67\x76\x73\x01\x00\x05\0\0\0\x02\0\0\0", 14),
                                 std::string("\x6d\x67\x76\x73\x00\x00", 6) + std::string(8, '\0'), "svg"};
  for (const std::string& bytes : damaged) {
    std::ofstream(folder + "register.dat", std::ios::binary) << bytes;
    CSavegames saves(folder, disk);
    EXPECT_TRUE(saves.GetEntries().empty());
    EXPECT_EQ(saves.GetNextSlot(), 0u);
    ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld()));
    // One stored entry adds 44 bytes to the 14 of an empty index.
    EXPECT_EQ(ReadFile(folder + "register.dat").size(), 14u + 44u);
    // Left in place, this save would be found in the folder by the next round's store, and its
    // list would not start empty.
    std::filesystem::remove(folder + "savegame0000.dat");
  }
}

TEST_F(SavegamesTest, AnInterruptedSaveLeavesThePreviousSaveAndIndex) {
  CCutFiles files;
  CSavegames saves(folder, files);
  saves.SetClock(Clock());
  // Key 1 is used throughout, so every later attempt aims at slot 0 and puts this very file at
  // risk.
  ASSERT_TRUE(saves.WriteSave(1, -1, *demo.world, WriteWorld()));
  const std::string old = ReadFile(folder + "savegame0000.dat");
  const std::string index = ReadFile(folder + "register.dat");
  // Changes what the world writes, so a new save differs from the old bytes and an overwrite would
  // be noticed.
  demo.world->SetTime(CGameTime(9 * CGameTime::kSecondsPerDay));

  // The file replacement stopped at any byte.
  for (int64_t cut = 0; cut < static_cast<int64_t>(old.size()); cut += 97) {
    // The store works through this same object, so the new cut applies to its next replacement.
    files.cut = cut;
    EXPECT_FALSE(saves.WriteSave(1, -1, *demo.world, WriteWorld())) << cut;
    EXPECT_EQ(ReadFile(folder + "savegame0000.dat"), old) << cut;
    EXPECT_EQ(ReadFile(folder + "register.dat"), index) << cut;
  }
  files.cut = -1;

  // Every write of the save failing in turn.
  int32_t failAt = 0;
  // There is no upper bound: the loop ends at the first failAt that covers the whole save, when no
  // write was refused.
  for (;; ++failAt) {
    bool failed = false;
    const bool saved = saves.WriteSave(1, -1, *demo.world, [&](CBaseStreamOut& out) {
      CFailingStreamOut failing(out, failAt);
      const uint8_t header[2] = {1, 1};
      const bool written = failing.Write(header, 2) && demo.world->Save(failing);
      // Copied out because the failing stream exists only inside the callback. It separates a
      // refused write from a save that ran to its end.
      failed = failing.Failed();
      return written;
    });
    if (!failed) {
      EXPECT_TRUE(saved);
      break;
    }
    ASSERT_FALSE(saved) << failAt;
    ASSERT_EQ(ReadFile(folder + "savegame0000.dat"), old) << failAt;
    ASSERT_EQ(ReadFile(folder + "register.dat"), index) << failAt;
  }
  // Shows that more than a hundred different failure points were tried before a save went through.
  EXPECT_GT(failAt, 100);
  EXPECT_NE(ReadFile(folder + "savegame0000.dat"), old);
  // The failed attempts added no entry and used up no slot number.
  EXPECT_EQ(saves.GetEntries().size(), 1u);
  EXPECT_EQ(saves.GetNextSlot(), 1u);

  // What the cut replacements left behind is never taken for a save.
  CSavegames reopened(folder, disk);
  EXPECT_EQ(reopened.GetEntries().size(), 1u);
  const std::unique_ptr<CWorld> loaded = [&] {
    const std::string bytes = ReadFile(folder + "savegame0000.dat");
    // Reload takes the world's data alone, so the two header bytes are skipped.
    const CampaignFixture::Bytes body(bytes.begin() + 2, bytes.end());
    return demo.Reload(body, body.size());
  }();
  EXPECT_TRUE(loaded->IsLoaded());
  EXPECT_EQ(loaded->GetTime().GetSeconds(), 9 * CGameTime::kSecondsPerDay);
}

TEST_F(SavegamesTest, AFullDiskReportsTheFailureAndKeepsTheOldSave) {
  CSavegames saves(folder, disk);
  ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld()));
  const std::string old = ReadFile(folder + "savegame0000.dat");
  const std::string index = ReadFile(folder + "register.dat");

  // A file-size limit makes every write past it fail as a full disk would.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return an error instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard limit
  // again.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  demo.world->SetTime(CGameTime(4 * CGameTime::kSecondsPerDay));
  // Names slot 0 outright, so the attempt is aimed at the existing save.
  const bool saved = saves.WriteSave(0, 0, *demo.world, WriteWorld());
  // The limit holds for the whole process, so it is lifted before any check that might return
  // early or write output.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(folder + "savegame0000.dat"), old);
  EXPECT_EQ(ReadFile(folder + "register.dat"), index);
  // Unlike the simulated crash above, a failed replacement that runs to its end must remove its
  // own temporary file.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// The disk, except that deleting fails.
class CUndeletableFiles : public CDiskSaveFiles {
 public:
  // Leaves the file where it is and reports failure.
  bool Delete(const std::string&) override { return false; }
};

TEST_F(SavegamesTest, SavesOutsideTheIndexAreListedAgainAndNeverOverwritten) {
  std::vector<std::string> slots;
  {
    CSavegames saves(folder, disk);
    saves.SetClock(Clock());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld()));
  }
  const std::string second = ReadFile(folder + "savegame0001.dat");
  // A file the index never listed (the index was not rewritten after it).
  std::filesystem::copy_file(folder + "savegame0001.dat", folder + "savegame0007.dat");
  // Names that are no slot's: the slot number gives four digits at least.
  std::ofstream(folder + "savegame7.dat") << "x";
  std::ofstream(folder + "savegame0x12.dat") << "x";
  // A directory with a valid slot name must not count as a save. Otherwise slot 20 would be listed
  // and the next number would be 21.
  std::filesystem::create_directory(folder + "savegame0020.dat");
  // Three entries make this 14 + 3 * 44 = 146 bytes, so the 30 bytes kept in one case below end
  // inside the first entry.
  const std::string index = ReadFile(folder + "register.dat");
  const struct {
    const char* what;
    std::string index;  // empty: no index at all
  } cases[] = {
      {"a missing index", ""},
      {"a damaged index", std::string("wxyz\x01\x00", 6) + std::string(8, '\0')},
      {"an index cut short", index.substr(0, 30)},
      {"an index older than its saves", index},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous round's store rewrote the index, so each case has to put its own in place
    // first.
    std::filesystem::remove(folder + "register.dat");
    if (!c.index.empty()) std::ofstream(folder + "register.dat", std::ios::binary) << c.index;
    CSavegames saves(folder, disk);
    std::vector<int32_t> listed;
    for (const CSaveSlotEntry& entry : saves.GetEntries()) listed.push_back(entry.slot);
    // Only which slots are listed matters here, not where recovered ones land in the order.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, std::vector<int32_t>({0, 1, 2, 7}));
    // Even the intact old index, written when slot 3 was next, must give way to the highest file
    // found, 7.
    EXPECT_EQ(saves.GetNextSlot(), 8u);
    const auto recovered = std::find_if(saves.GetEntries().begin(), saves.GetEntries().end(),
                                        [](const CSaveSlotEntry& entry) { return entry.slot == 7; });
    ASSERT_NE(recovered, saves.GetEntries().end());
    EXPECT_EQ(recovered->key, 0);
    // The fixture's clock stays in 2012, so a recent year can only come from the file itself.
    EXPECT_GE(recovered->date.date.year, 2024) << "dated when its file was written";
    // The index now lists them: a reader after this one finds them there.
    CSavegames again(folder, disk);
    EXPECT_EQ(again.GetEntries().size(), 4u);
    EXPECT_EQ(ReadFile(folder + "savegame0001.dat"), second);
  }
  CSavegames saves(folder, disk);
  int32_t slot = -1;
  ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld(), &slot));
  EXPECT_EQ(slot, 8);
  EXPECT_EQ(ReadFile(folder + "savegame0007.dat"), second);
}

TEST_F(SavegamesTest, ANewSaveSkipsTakenNumbersWhateverTheIndexSays) {
  std::ofstream(folder + "savegame0000.dat") << "old";
  // Next slot numbers a damaged index may hold: taken, at the end of the
  // range, past it.
  for (const uint32_t next : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(next);
    std::string bytes("\x6d\x67\x76\x73\x01\x00\0\0\0\0", 10);
    // The last four header bytes hold the next slot number, lowest byte first.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((next >> (8 * i)) & 0xFF));
    std::ofstream(folder + "register.dat", std::ios::binary) << bytes;
    CSavegames saves(folder, disk);
    int32_t slot = -1;
    ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld(), &slot));
    // Which free number is chosen is left open. It must only be a valid one other than the
    // occupied 0.
    EXPECT_GE(slot, 0);
    EXPECT_NE(slot, 0);
    EXPECT_EQ(ReadFile(folder + "savegame0000.dat"), "old");
    // Removes the new save so that the next round again starts with slot 0 as the only one taken.
    ASSERT_TRUE(saves.DeleteSlot(slot));
    EXPECT_FALSE(std::filesystem::exists(saves.GetSlotFileName(slot)));
  }
}

TEST_F(SavegamesTest, ADeleteThatCannotRemoveTheFileKeepsTheEntry) {
  CUndeletableFiles files;
  CSavegames saves(folder, files);
  ASSERT_TRUE(saves.WriteSave(0, -1, *demo.world, WriteWorld()));
  // Entry and file must stay together: dropping the entry alone would leave a save that returns at
  // the next start.
  EXPECT_FALSE(saves.DeleteSlot(0));
  EXPECT_EQ(saves.GetEntries().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(folder + "savegame0000.dat"));
  // A file already gone outside the game takes its entry with it, and the
  // index forgets it at once.
  std::filesystem::remove(folder + "savegame0000.dat");
  // This file layer still refuses every delete, so success here rests on the file being absent,
  // not on what Delete returns.
  EXPECT_TRUE(saves.DeleteSlot(0));
  EXPECT_TRUE(saves.GetEntries().empty());
  EXPECT_EQ(ReadFile(folder + "register.dat").size(), 14u);
}

}  // namespace
