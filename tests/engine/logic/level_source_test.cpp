/*
 * Turns the kit's text description of a level into a LogicPart, writes it as bytes and loads those
 * into a CLevel, so parser, writer and loader are checked against one another. A second test feeds
 * the parser faulty sources and compares the complete error text, line number included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "engine/logic/level.h"
#include "engine/logic/level_nav_mesh.h"
#include "engine/logic/object.h"
#include "engine/logic/path.h"
#include "tests/engine/logic/blob_nav_mesh.h"
#include "tools/level_stream/level_stream_source.h"

namespace {

// The kit's text source, as the demo content writes it, through the writer
// into a loaded level.
TEST(LevelStreamSource, source_builds_a_part_the_level_loads) {
  const std::string source = R"(# demo level
version 4
navmesh 01 ff
object
  id 12
  name front door   # a name may hold spaces
  shape box
  position 1 2 3
  heading 0.5
  extents 1 2 0.5
  group Doors
  layer 2
  type 5
  list 0 100 101
  list 5 7
end
object
  version 6
end
path
  name patrol
  second_name back
  values 3 4
  point 0 0 0
  point 10 0 -5.5
  value speed 2
end
)";
  Kit::LevelStream::LogicPart part;
  std::string error;
  ASSERT_TRUE(Kit::LevelStream::ParseLogicPartSource(source, part, error)) << error;
  const auto bytes = Kit::LevelStream::WriteLogicPart(part);

  auto mesh = logic_test::CreateBlobNavMesh(false, "");
  Logic::CLevel level(mesh.get(), 10);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(level.Load(stream, nullptr)) << level.GetLoadError();
  // The source gives just the payload as hex bytes. The parser has to add the framing that the
  // mesh strips again while loading.
  EXPECT_EQ(static_cast<logic_test::CBlobNavMesh*>(mesh.get())->GetData(), std::string("\x01\xff", 2));

  std::vector<Logic::CObject*> doors;
  // The source spells the group "Doors", and the lookup folds case.
  ASSERT_EQ(level.GetObjectsOfGroup(2, "doors", doors), 1u);
  const Logic::CObject& door = *doors[0];
  EXPECT_EQ(door.id, 12u);
  // The trailing remark and the spaces before it are dropped, but the space inside the name stays.
  EXPECT_EQ(door.name, "front door");
  EXPECT_EQ(door.position, CMatVector3(1, 2, 3));
  EXPECT_NEAR(door.GetHeading(), 0.5f, 1e-6f);
  EXPECT_EQ(door.type, 5);
  // The first number on a list line is the list's index, 0 to 5, and the rest are its values.
  EXPECT_EQ(door.lists[0], (std::vector<uint32_t>{100, 101}));
  EXPECT_EQ(door.lists[5], (std::vector<uint32_t>{7}));
  std::vector<Logic::CObject*> layer0;
  EXPECT_EQ(level.GetObjectsOfLayer(0, layer0), 1u) << "the short record lands in layer 0";

  const Logic::CPath* path = level.FindPath("patrol");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->secondName, "back");
  EXPECT_EQ(path->value2, 4u);
  EXPECT_EQ(path->points.back(), CMatVector3(10, 0, -5.5f));
  EXPECT_EQ(path->namedValues.at("speed"), 2u);
}

TEST(LevelStreamSource, mistakes_are_reported_with_their_line) {
  struct Case {
    const char* source;
    const char* error;
  };
  // Lines count from 1. An unclosed block is reported at the line that opened it, while a path in
  // too old a version is reported at its end line. Layer 40000 fails because a layer is a signed
  // 16-bit number, at most 32767.
  for (const Case& c : {
           Case{"object\n  colour red\nend\n", "line 2: unknown object key 'colour'"},
           Case{"object\n  layer 40000\nend\n", "line 2: bad value for 'layer'"},
           Case{"object\n  list 6 1\nend\n", "line 2: bad value for 'list'"},
           Case{"object\n  id 08x\nend\n", "line 2: bad value for 'id'"},
           Case{"path\n  point 1 2\nend\n", "line 2: bad value for 'point'"},
           Case{"object\n", "line 1: block not closed with 'end'"},
           Case{"end\n", "line 1: 'end' outside a block"},
           Case{"version 5\n", "line 1: version must be 1 to 4"},
           Case{"version 2\npath\nend\n", "line 3: paths need version 3 or later"},
           Case{"navmesh 1g\n", "line 1: bad navmesh byte '1g'"},
       }) {
    Kit::LevelStream::LogicPart part;
    // No source in the table sets version 3. The one that says "version 2" before it fails would
    // show here if the parser wrote straight into the caller's part.
    part.version = 3;
    std::string error;
    EXPECT_FALSE(Kit::LevelStream::ParseLogicPartSource(c.source, part, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
    EXPECT_EQ(part.version, 3u) << "a refused source leaves the part alone";
  }
}

}  // namespace
