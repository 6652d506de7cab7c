/*
 * Holds the record that names a running level, moves it to and from a save, and tests whether a
 * level name is fit to open. The stored order is the folder, the level file and then the centre's
 * three floats, so LoadBody and SaveBody have to change together. Loading works on locals and
 * assigns the members last, which leaves the record unchanged when a read fails.
 */
#include "rules/campaign/level_info.h"

#include "code_shared/base/file_path.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "engine/logic/level.h"
#include "rules/campaign/finances_stream.h"

namespace Logic::KS {

namespace {
// Longer strings than this are no path the game wrote.
constexpr uint32_t kMaxPathLength = 1024;
}  // namespace

CLevelInfo::CLevelInfo() : CFileObject(FileTag::kLevelInfo, FileVersion::kLevelInfo) {}

CLevelInfo::CLevelInfo(const std::string& folder, const std::string& levelFile, const Logic::CLevel* level)
    : CFileObject(FileTag::kLevelInfo, FileVersion::kLevelInfo), m_folder(folder), m_levelFile(levelFile) {
  if (level != nullptr) m_centre = level->bounds.GetCenter();
}

std::string CLevelInfo::GetLevelName() const { return CBaseFilePath(m_levelFile).GetName(); }

std::string CLevelInfo::GetGridPath() const {
  // The folder has to bring its own trailing separator, since none is inserted before "levels\".
  const CBaseFilePath path(m_folder + kLevelsFolder + m_levelFile);
  return path.GetDrive() + path.GetDirectory() + path.GetName() + kGridExtension;
}

bool CLevelInfo::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  std::string folder;
  std::string levelFile;
  CMatVector3 centre;
  uint32_t length = 0;
  // The lengths are checked before the strings are read so that a corrupt
  // count cannot ask for a huge buffer.
  for (std::string* text : {&folder, &levelFile}) {
    if (!BaseStreamDetail::ReadStoredCount(stream, 1, length) || length > kMaxPathLength) return false;
    text->resize(length);
    // A length of 0 is valid and gives an empty string, so nothing is read for it.
    if (length > 0 && !stream.Read(text->data(), length)) return false;
  }
  StreamReadF32(stream, centre.x);
  StreamReadF32(stream, centre.y);
  StreamReadF32(stream, centre.z);
  if (stream.HasFailed()) return false;
  m_folder = std::move(folder);
  m_levelFile = std::move(levelFile);
  m_centre = centre;
  return true;
}

bool CLevelInfo::SaveBody(CBaseStreamOut& stream) {
  CRecordOut out(stream);
  out.Narrow(m_folder).Narrow(m_levelFile).F32(m_centre.x).F32(m_centre.y).F32(m_centre.z);
  return out.Ok();
}

bool IsPlainLevelFile(const std::string& levelFile) {
  if (levelFile.empty() || levelFile.size() > kMaxPathLength) return false;
  if (levelFile.front() == '\\' || levelFile.front() == '/') return false;
  size_t start = 0;
  // The test is <= so that a trailing separator is caught: for "a\" the second pass starts at 2,
  // the size, finds an empty part and rejects the name.
  while (start <= levelFile.size()) {
    size_t end = levelFile.find_first_of("\\/", start);
    if (end == std::string::npos) end = levelFile.size();
    const std::string part = levelFile.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would
      // count as control characters.
      if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace Logic::KS
