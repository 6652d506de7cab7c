#pragma once

#include <cstdint>
#include <string>

class CBaseStreamIn;
class CBaseStreamOut;

namespace Logic::KS {

// A four-character record tag: the first letter is the most significant byte,
// so the little-endian tag of "wrld" is stored as the bytes 64 6C 72 77.
constexpr uint32_t MakeFileTag(const char (&letters)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[3]));
}

// Tags and body versions of the saved-object records. Classes derived from a
// record class keep their base's tag.
namespace FileTag {
inline constexpr uint32_t kWorld = MakeFileTag("wrld");
inline constexpr uint32_t kSavegames = MakeFileTag("svgm");
inline constexpr uint32_t kWorldMap = MakeFileTag("wmap");
inline constexpr uint32_t kWorldLocations = MakeFileTag("wloc");
inline constexpr uint32_t kWorldMapSetting = MakeFileTag("wsst");
inline constexpr uint32_t kWorldObject = MakeFileTag("wobj");
inline constexpr uint32_t kWorldPerception = MakeFileTag("wpct");
inline constexpr uint32_t kWorldCharacter = MakeFileTag("char");
inline constexpr uint32_t kWorldCharacterInventory = MakeFileTag("cinv");
inline constexpr uint32_t kWorldCharacterExperience = MakeFileTag("cexp");
inline constexpr uint32_t kWorldCharacterStatistics = MakeFileTag("cstc");
inline constexpr uint32_t kContainer = MakeFileTag("cont");
inline constexpr uint32_t kWorldFinances = MakeFileTag("wfnc");
inline constexpr uint32_t kTransactions = MakeFileTag("trct");
inline constexpr uint32_t kWorldTrader = MakeFileTag("wrtd");
inline constexpr uint32_t kShopOrder = MakeFileTag("sodr");
inline constexpr uint32_t kWorldTroopManager = MakeFileTag("tmng");
inline constexpr uint32_t kWorldAI = MakeFileTag("wdai");
inline constexpr uint32_t kWorldQuestManager = MakeFileTag("qsmg");
inline constexpr uint32_t kWorldCommunication = MakeFileTag("wlco");
inline constexpr uint32_t kLevelInfo = MakeFileTag("linf");
inline constexpr uint32_t kPlayer = MakeFileTag("cply");
inline constexpr uint32_t kPlayerControl = MakeFileTag("pctl");
inline constexpr uint32_t kPlayerCommand = MakeFileTag("pcmd");
inline constexpr uint32_t kVehicle = MakeFileTag("cvhl");
inline constexpr uint32_t kKnowledge = MakeFileTag("know");
inline constexpr uint32_t kKnowledgeItem = MakeFileTag("knli");
inline constexpr uint32_t kKnowledgePlayer = MakeFileTag("knlp");
inline constexpr uint32_t kBrainInfo = MakeFileTag("brnf");
}  // namespace FileTag

namespace FileVersion {
inline constexpr uint16_t kWorld = 1;
inline constexpr uint16_t kSavegames = 1;
inline constexpr uint16_t kWorldMap = 1;
inline constexpr uint16_t kWorldLocations = 1;
inline constexpr uint16_t kWorldMapSetting = 1;
inline constexpr uint16_t kWorldObject = 1;
inline constexpr uint16_t kWorldPerception = 1;
inline constexpr uint16_t kWorldCharacter = 1;
inline constexpr uint16_t kWorldCharacterInventory = 1;
inline constexpr uint16_t kWorldCharacterExperience = 1;
inline constexpr uint16_t kWorldCharacterStatistics = 1;
inline constexpr uint16_t kContainer = 1;
inline constexpr uint16_t kWorldFinances = 1;
inline constexpr uint16_t kTransactions = 1;
inline constexpr uint16_t kWorldTrader = 1;
inline constexpr uint16_t kShopOrder = 1;
inline constexpr uint16_t kWorldTroopManager = 1;
inline constexpr uint16_t kWorldAI = 1;
inline constexpr uint16_t kWorldQuestManager = 2;
inline constexpr uint16_t kWorldCommunication = 2;
inline constexpr uint16_t kLevelInfo = 1;
inline constexpr uint16_t kPlayer = 3;
inline constexpr uint16_t kPlayerControl = 1;
inline constexpr uint16_t kPlayerCommand = 1;
inline constexpr uint16_t kVehicle = 1;
inline constexpr uint16_t kKnowledge = 1;
inline constexpr uint16_t kKnowledgeItem = 1;
inline constexpr uint16_t kKnowledgePlayer = 1;
inline constexpr uint16_t kBrainInfo = 2;
}  // namespace FileVersion

// Base of every saved-object record: a tag, a 16-bit body version and a body
// that the derived class writes and reads. Records carry no length, so a
// misread record cannot be skipped: every failure must reach the caller.
//
// Contract for derived classes:
// - LoadBody answers false for a version it cannot read and for any body it
//   cannot read completely (the stream's failed mark, a bad count, a nested
//   record that failed), and on false leaves the object as it was: read into
//   locals and commit at the end.
// - A body that holds records of owned objects reads them with Load and fails
//   when any of them fails.
class CFileObject {
 public:
  CFileObject(uint32_t tag, uint16_t version) : m_tag(tag), m_version(version) {}
  virtual ~CFileObject() = default;

  CFileObject(const CFileObject&) = default;
  CFileObject& operator=(const CFileObject&) = default;

  uint32_t GetTag() const { return m_tag; }
  uint16_t GetVersion() const { return m_version; }

  // Reads the six-byte header, then the body with the version read (never
  // compared here with the own version: that is the body's decision). False,
  // without touching the object, when the header cannot be read, the stream
  // was already failed, or the tag is not this object's; the header bytes
  // then stay consumed.
  bool Load(CBaseStreamIn& stream);
  // Writes the tag, the own version and the body; false when any write failed.
  bool Save(CBaseStreamOut& stream);

 protected:
  virtual bool LoadBody(CBaseStreamIn& stream, uint16_t version) = 0;
  virtual bool SaveBody(CBaseStreamOut& stream) = 0;

 private:
  bool LoadRecord(CBaseStreamIn& stream);

  uint32_t m_tag;
  uint16_t m_version;
};

// What a refused load met first: the innermost record that refused and
// where, in bytes from the stream position at which the report began.
struct CFileLoadFailure {
  uint32_t tag = 0;           // 0 when no record refused
  bool offsetsKnown = false;  // false for a stream that cannot tell its size
  uint64_t recordOffset = 0;  // the record's header
  uint64_t stopOffset = 0;    // where reading stopped
};

// Collects, while it lives, where the loads of records on this thread fail,
// so that a refused save can name what is damaged. Reports nest; the
// innermost one collects. A failure that the enclosing record passes over
// (it goes on to read the next record, or succeeds) is forgotten.
class CFileLoadReport {
 public:
  explicit CFileLoadReport(CBaseStreamIn& stream);
  ~CFileLoadReport();
  CFileLoadReport(const CFileLoadReport&) = delete;
  CFileLoadReport& operator=(const CFileLoadReport&) = delete;

  const CFileLoadFailure& GetFailure() const { return m_failure; }
  // Bytes read from the stream since the report began; false when the
  // stream cannot tell.
  bool GetOffset(uint64_t& offset) const;
  // "record \"char\" at byte 1234 (reading stopped at byte 1290)", or where
  // reading stopped when no record refused.
  std::string Describe() const;

 private:
  friend class CFileObject;
  void OnLoadBegins(uint32_t depth);
  void OnLoadEnds(uint32_t depth, bool loaded, uint32_t tag, bool recordKnown, uint64_t recordOffset);

  CBaseStreamIn& m_stream;
  uint64_t m_startRemaining;
  CFileLoadReport* m_outer;
  CFileLoadFailure m_failure;
  uint32_t m_failureDepth = 0;
};

}  // namespace Logic::KS
