#pragma once

#include <cstdint>
#include <string>

#include "code_shared/math/vector3.h"
#include "rules/campaign/file_object.h"

namespace Logic {
class CLevel;
}

namespace Logic::KS {

// Which tactical level is running: the data folder, the level file below its
// "levels\" folder and the centre of the level's bounds. Saved as a 'linf'
// record so that a save made in a fight names the level to load again.
class CLevelInfo : public CFileObject {
 public:
  static constexpr const char* kLevelsFolder = "levels\\";
  static constexpr const char* kGridExtension = ".ngrid";

  CLevelInfo();
  // The centre is taken from the level's bounds; a null level gives zero.
  CLevelInfo(const std::string& folder, const std::string& levelFile, const Logic::CLevel* level);

  const std::string& GetFolder() const { return m_folder; }
  const std::string& GetLevelFile() const { return m_levelFile; }
  const CMatVector3& GetCentre() const { return m_centre; }
  // The level file's name without folder and extension.
  std::string GetLevelName() const;
  // Folder + "levels\" + the level file with the extension ".ngrid".
  std::string GetGridPath() const;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  std::string m_folder;
  std::string m_levelFile;
  CMatVector3 m_centre;
};

// A level file name that may be opened below the data folder: not empty,
// relative, without a drive, without "." or ".." components and without
// control characters. A save game names its level with such a name only.
bool IsPlainLevelFile(const std::string& levelFile);

}  // namespace Logic::KS
