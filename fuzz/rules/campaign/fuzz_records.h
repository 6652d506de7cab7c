/*
 * Two record classes, one nested in the other, that follow the same loading rule: read everything
 * into locals, check it, and only then assign the members. CHolder passes each of its entries
 * through that entry's own Load or Save, so a fault in one entry refuses the whole holder.
 */
#pragma once

// Records in the shape the campaign's own take (values, a string, a stored
// game time, a counted list of nested records with their own versions), for
// driving the record framing with hostile bytes.
#include <string>
#include <vector>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"

namespace FuzzRecords {

class CEntry : public Logic::KS::CFileObject {
 public:
  CEntry() : CFileObject(Logic::KS::FileTag::kContainer, 1) {}
  int32_t value = 0;
  std::u16string label;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override {
    if (version != 1) return false;
    int32_t readValue = 0;
    std::u16string readLabel;
    StreamReadI32(stream, readValue);
    StreamReadWideString(stream, readLabel);
    // Tested before anything is assigned, so a record cut short leaves value and label as they
    // were.
    if (stream.HasFailed()) return false;
    value = readValue;
    label = std::move(readLabel);
    return true;
  }
  bool SaveBody(CBaseStreamOut& stream) override {
    StreamWriteI32(stream, value);
    StreamWriteWideString(stream, label);
    return true;
  }
};

class CHolder : public Logic::KS::CFileObject {
 public:
  CHolder() : CFileObject(Logic::KS::FileTag::kWorld, 1) {}
  Logic::KS::CGameTime time;
  std::string name;
  std::vector<CEntry> entries;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override {
    if (version != 1) return false;
    uint32_t seconds = 0;
    std::string readName;
    uint32_t count = 0;
    StreamReadU32(stream, seconds);
    StreamReadString(stream, readName);
    StreamReadU32(stream, count);
    // Bounds count before the vector is sized, since a hostile count could otherwise demand a huge
    // allocation. Six bytes are reckoned for each entry: with 60 bytes remaining, a count of 10
    // passes and 11 is refused.
    if (stream.HasFailed() || count > stream.Remaining() / 6) return false;
    std::vector<CEntry> readEntries(count);
    for (CEntry& entry : readEntries) {
      // Entries read so far live only in the local vector, so returning here drops them and keeps
      // the old ones.
      if (!entry.Load(stream)) return false;
    }
    time = Logic::KS::CGameTime(seconds);
    name = std::move(readName);
    entries = std::move(readEntries);
    return true;
  }
  // Must write in the order LoadBody reads: seconds, name, count, then the entries.
  bool SaveBody(CBaseStreamOut& stream) override {
    StreamWriteU32(stream, time.GetSeconds());
    StreamWriteString(stream, name);
    StreamWriteU32(stream, static_cast<uint32_t>(entries.size()));
    for (CEntry& entry : entries) {
      if (!entry.Save(stream)) return false;
    }
    return true;
  }
};

}  // namespace FuzzRecords
