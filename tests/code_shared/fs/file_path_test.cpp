/*
 * Checks how CBaseFilePath takes a path apart and puts it together again. A table of inputs pins
 * the split, SetName then rebuilds paths from the parts, and an oversized name probes the length
 * limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "code_shared/base/file_path.h"

namespace {

struct SplitCase {
  const char* input;
  const char* path;
  const char* drive;
  const char* directory;
  const char* name;
  const char* extension;
};

// A last component without a dot counts as a folder: "levels/demo" gives the directory
// "levels\demo\" and an empty name, though GetPath adds no closing backslash. A dot in a folder
// name starts no extension.
TEST(FilePathTest, SplitsIntoDriveDirectoryNameAndExtension) {
  const SplitCase cases[] = {
      {"c:/data/mesh.dsc", "c:\\data\\mesh.dsc", "c:", "\\data\\", "mesh", ".dsc"},
      {"levels\\demo\\terrain.deg", "levels\\demo\\terrain.deg", "", "levels\\demo\\", "terrain", ".deg"},
      {"a.txt", "a.txt", "", "", "a", ".txt"},
      {"archive.tar.gz", "archive.tar.gz", "", "", "archive.tar", ".gz"},
      {"dir.v2/file", "dir.v2\\file", "", "dir.v2\\file\\", "", ""},
      {"levels/demo", "levels\\demo", "", "levels\\demo\\", "", ""},
      {"", "", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    CBaseFilePath path(c.input);
    EXPECT_EQ(path.GetPath(), c.path) << c.input;
    EXPECT_EQ(path.GetDrive(), c.drive) << c.input;
    EXPECT_EQ(path.GetDirectory(), c.directory) << c.input;
    EXPECT_EQ(path.GetName(), c.name) << c.input;
    EXPECT_EQ(path.GetExtension(), c.extension) << c.input;
  }
}

TEST(FilePathTest, SetNameDerivesASiblingFile) {
  CBaseFilePath path("levels/demo/terrain.deg");
  path.SetName("heights");
  EXPECT_EQ(path.GetPath(), "levels\\demo\\heights.deg");
}

TEST(FilePathTest, SetNameOnAFolderPathPutsTheFileInsideIt) {
  CBaseFilePath path("levels/demo");
  path.SetName("readme");
  EXPECT_EQ(path.GetPath(), "levels\\demo\\readme");
}

// The name is cut from 300 to 259 characters, and the extension is still split off whole.
TEST(FilePathTest, EachPartIsLimitedTo259Characters) {
  std::string longName(300, 'n');
  CBaseFilePath path("dir/" + longName + ".ext");
  EXPECT_EQ(path.GetName().size(), 259u);
  EXPECT_EQ(path.GetExtension(), ".ext");
}

}  // namespace
