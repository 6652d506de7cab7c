// Chunk files, their directory lookups and walks, and scene resources built
// by the content kit.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/scene/chunk_directory.h"
#include "code_shared/scene/geo_mesh.h"
#include "code_shared/scene/joint_map.h"
#include "code_shared/scene/material_overrides.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/skin_info.h"
#include "platform/d3d9/recorder/recorder.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/scene_resource/chunk_writer.h"
#include "tools/scene_resource/sample_models.h"

using namespace Kit::SceneResource;

namespace scene_test {

// Chunk contents need a display for their vertex and index buffers.
class RecorderScene : public dsp_test::RecorderDisplay {
 protected:
  // The base class sets up first, then the display opens. If Open fails, the assertion ends the
  // set-up and gtest skips the test's body.
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
  }

  // Callers pass temporary vectors, so the file's bytes are gone when the statement ends and the
  // resource may not read them later. The fixed path is what the name check relies on: "test" is
  // left once folder and extension are taken off. The level is the detail level asked for.
  static std::unique_ptr<CScnResource> Load(const std::vector<uint8_t>& file, uint32_t level = 0) {
    return std::make_unique<CScnResource>("models\\test.fknc", level, file.data(), static_cast<uint32_t>(file.size()));
  }
};

// Keeps a file's bytes alive beside the stream and directory that read them. Members are
// initialised in the order they are declared, so bytes must stay before stream, and stream before
// directory. A copy would hold a stream that still points into the first object's bytes.
struct Directory {
  explicit Directory(const std::vector<uint8_t>& file)
      : bytes(file), stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false), directory(stream) {}
  std::vector<uint8_t> bytes;
  CBaseMemoryStreamIn stream;
  CScnChunkDirectory directory;
};

std::vector<uint8_t> Word(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

}  // namespace scene_test

using scene_test::Directory;
using scene_test::RecorderScene;
using scene_test::Word;

TEST(ScnChunkDirectory, NamesHashWithoutInversion) {
  EXPECT_EQ(ScnChunkHash("meshfile"), 0x1B4F7CC7u);
  EXPECT_EQ(ScnChunkHash("geomesh"), 0xCD61E954u);
}

TEST(ScnChunkDirectory, FindsPathsAndWalksSubtrees) {
  ChunkFileWriter writer;
  ChunkNode& a = writer.Root().Add("a", Word(1));
  a.Add("x", Word(2));
  a.Add("y", Word(3)).Add("deep", Word(4));
  writer.Root().Add("b", Word(5));
  Directory d(writer.Build());
  ASSERT_TRUE(d.directory.GetError().empty()) << d.directory.GetError();
  // Five chunks were added, and the root counts as an entry too.
  ASSERT_EQ(d.directory.GetEntryCount(), 6u);
  CScnChunkIterator it(d.directory, "a/y/deep", 0);
  // Entry 0 is the root, so index 0 can stand for "not found" and for the end of a walk.
  ASSERT_NE(it.GetCurrent(), 0u);
  EXPECT_EQ(it.GetEntry().hash, ScnChunkHash("deep"));
  const struct {
    const char* path;
    const char* expected;  // null: not found
  } cases[] = {
      {"b", "b"}, {"a/x", "x"}, {"nothing", nullptr}, {"missing/b", "b"}, {"a/nothing", nullptr},
  };
  // Find starts at the root each time, though the iterator stood on "deep". A missing step in the
  // middle of a path is passed over, so "missing/b" still finds the root's b, while a missing last
  // step gives 0.
  for (const auto& c : cases) {
    const uint32_t found = it.Find(c.path);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, 0u) << c.path;
    } else {
      ASSERT_NE(found, 0u) << c.path;
      EXPECT_EQ(d.directory.GetEntry(found).hash, ScnChunkHash(c.expected)) << c.path;
    }
  }
  // An empty path gives the root's first child.
  EXPECT_EQ(it.Find(""), d.directory.GetEntry(0).firstChild);

  // A descending walk from "a" visits a's subtree depth first and stops.
  CScnChunkIterator walk(d.directory, "a", CScnChunkIterator::kDescend);
  std::vector<uint32_t> seen{d.directory.GetEntry(walk.GetCurrent()).hash};
  while (walk.Next()) seen.push_back(d.directory.GetEntry(walk.GetCurrent()).hash);
  std::vector<uint32_t> expected{ScnChunkHash("a"), ScnChunkHash("x"), ScnChunkHash("y"), ScnChunkHash("deep")};
  // The order of siblings follows their hashes and not the order they were added in, so y may come
  // before x. In both orders "deep" comes straight after its parent y.
  if (ScnChunkHash("y") < ScnChunkHash("x")) {
    expected = {ScnChunkHash("a"), ScnChunkHash("y"), ScnChunkHash("deep"), ScnChunkHash("x")};
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(walk.GetCurrent(), 0u);
}

TEST(ScnChunkDirectory, RefusesDirectoriesThatAreNoTree) {
  ChunkFileWriter writer;
  writer.Root().Add("a", Word(1)).Add("b", Word(2));
  const std::vector<uint8_t> good = writer.Build();
  uint32_t directoryOffset = 0;
  std::memcpy(&directoryOffset, good.data() + 8, 4);
  // Copies the good file and overwrites one word of one directory entry. An entry has eight words,
  // 32 bytes, so patched(2, 4, 7) writes 7 at 2 * 32 + 4 * 4 = 80 bytes into the table. Entry 0 is
  // the root, 1 is a and 2 is b; words 3 to 6 are the data offset, parent, first child and child
  // count.
  auto patched = [&](uint32_t entry, uint32_t word, uint32_t value) {
    std::vector<uint8_t> file = good;
    std::memcpy(file.data() + directoryOffset + entry * 32 + word * 4, &value, 4);
    return file;
  };
  const std::vector<std::vector<uint8_t>> bad = {
      patched(1, 5, 0),        // a's first child loops back to the root
      patched(1, 6, 9),        // children past the table
      patched(2, 3, 0x10000),  // data past the file
      patched(2, 4, 7),        // parent past the table
  };
  // A leaf may carry any first-child value: walks must not follow it.
  {
    Directory d(patched(2, 5, 0xFFFFFFF0u));
    ASSERT_TRUE(d.directory.GetError().empty());
    for (uint32_t flags : {0u, 1u, 2u, 3u, 7u}) {
      // The limit of 16 steps lets a walk that goes in circles end the test instead of hanging it,
      // and each index reached has to lie inside the table.
      CScnChunkIterator it(d.directory, "a/b", flags);
      for (int steps = 0; steps < 16 && it.Next(); ++steps) EXPECT_LT(it.GetCurrent(), d.directory.GetEntryCount());
    }
  }
  for (const auto& file : bad) {
    Directory d(file);
    EXPECT_FALSE(d.directory.GetError().empty());
    // A refused directory keeps no entries, yet an iterator over it can still be built: it rests
    // at 0 and Next gives false at once.
    EXPECT_EQ(d.directory.GetEntryCount(), 0u);
    CScnChunkIterator it(d.directory, "a/b", CScnChunkIterator::kDescend);
    EXPECT_EQ(it.GetCurrent(), 0u);
    EXPECT_FALSE(it.Next());
  }
}

TEST_F(RecorderScene, ChoosesMeshFilesByDetailLevel) {
  auto meshFileWithParts = [](uint32_t parts) {
    MeshFileContent content;
    content.version = 2;
    for (uint32_t i = 0; i < parts; ++i) {
      MeshFilePart part;
      part.mesh = EmptyMesh(false);
      AppendBox(part.mesh, {0, 0, 0}, {1, 1, 1}, 0);
      part.material = SingleColorMaterial(1, 0, 0);
      content.parts.push_back(part);
    }
    return WriteMeshFile(content);
  };
  // Levels 3, 2 and 0 of the same name; parts tell which was taken.
  ChunkFileWriter writer;
  writer.Root().Add("meshfile", meshFileWithParts(3), 3);
  writer.Root().Add("meshfile", meshFileWithParts(2), 2);
  writer.Root().Add("meshfile", meshFileWithParts(1), 0);
  auto resource = Load(writer.Build());
  EXPECT_EQ(resource->GetLevel(), 2u);
  ASSERT_NE(resource->GetMeshFile(), nullptr) << resource->GetError();
  // This rules out the level 3 file alone, the one with three parts.
  EXPECT_NE(resource->GetMeshFile()->GetParts().size(), 3u);

  ChunkFileWriter lone;
  lone.Root().Add("meshfile", meshFileWithParts(1), 5);
  // A file that exists only at level 5 is not used when level 0 is asked for, but is when level 5
  // is.
  EXPECT_EQ(Load(lone.Build())->GetMeshFile(), nullptr);
  EXPECT_NE(Load(lone.Build(), 5)->GetMeshFile(), nullptr);
}

TEST_F(RecorderScene, GeometryPartsStopAtEightAndMarkShapes) {
  const std::vector<uint8_t> part = WriteGeoMesh({0, 1, 2}, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
  ChunkFileWriter many;
  ChunkNode& root = many.Root().Add("geomesh", part);
  for (int i = 0; i < 9; ++i) root.Add("extra" + std::to_string(i), part);
  auto resource = Load(many.Build());
  // The parent and its nine children make ten parts. The first eight are kept, so 7 is the last
  // valid index and GetGeometryPart(8) gives null.
  EXPECT_EQ(resource->GetGeometryPartCount(), 8u);
  EXPECT_EQ(resource->GetGeometryPart(0)->indices.GetCount(), 3u);
  // Part 0 is the geomesh chunk itself, which leaves 0 free to mean that there is no shape.
  EXPECT_EQ(resource->GetCollisionShape(), 0u);

  // geomesh, inner, collisionShape: the shape is the third part visited.
  ChunkFileWriter shaped;
  shaped.Root().Add("geomesh", part).Add("inner", part).Add("collisionShape", part);
  auto withShape = Load(shaped.Build());
  EXPECT_EQ(withShape->GetGeometryPartCount(), 3u);
  EXPECT_EQ(withShape->GetCollisionShape(), 2u);
  EXPECT_EQ(withShape->GetOcclusionShape(), 0u);
  EXPECT_EQ(resource->GetGeometryPart(8), nullptr);
}

TEST_F(RecorderScene, KitFigureAndCrateLoadWhole) {
  auto crate = Load(BuildCrateResource());
  ASSERT_TRUE(crate->GetError().empty()) << crate->GetError();
  EXPECT_EQ(crate->GetName(), "test");
  CDspMeshFile* meshFile = crate->GetMeshFile();
  ASSERT_NE(meshFile, nullptr);
  ASSERT_EQ(meshFile->GetParts().size(), 1u);
  EXPECT_NE(meshFile->GetParts()[0].material, nullptr);
  // The radius is half the box's diagonal: with half a unit on each axis, the root of 3 * 0.25,
  // about 0.866.
  EXPECT_NEAR(meshFile->GetRadius(), std::sqrt(0.75f), 1e-5f);
  ASSERT_NE(meshFile->GetEdgeList(), nullptr);
  ASSERT_NE(meshFile->GetFaceData(), nullptr);
  EXPECT_EQ(meshFile->GetFaceData()->GetBlockCount(), 9u);  // 12 triangles
  ASSERT_EQ(meshFile->GetPartNames().size(), 1u);
  EXPECT_STREQ(meshFile->GetPartNames()[0].name, "crate");
  EXPECT_EQ(crate->GetGeometryPartCount(), 2u);
  EXPECT_EQ(crate->GetCollisionShape(), 1u);
  CScnGeoMesh* geometry = crate->GetCpuGeometry();
  ASSERT_NE(geometry, nullptr);
  // Twelve triangles have 36 indices. The points number 24 and not 8 because each of the six faces
  // has its own four corners.
  EXPECT_EQ(geometry->indices.GetCount(), 36u);
  EXPECT_EQ(geometry->points.GetCount(), 24u);
  // The geometry is made once: a second call has to give the same object, so pointers from the
  // first stay good.
  EXPECT_EQ(crate->GetCpuGeometry(), geometry);

  CScnMaterialOverrides overrides(meshFile->GetParts());
  EXPECT_EQ(overrides.GetMaterial(0), meshFile->GetParts()[0].material);
  overrides.SetMaterial(256, nullptr);  // taken as part 0
  // Null is an override like any other and does not fall back to the mesh's own material.
  EXPECT_EQ(overrides.GetMaterial(0), nullptr);

  auto figure = Load(BuildFigureResource());
  ASSERT_TRUE(figure->GetError().empty()) << figure->GetError();
  ASSERT_NE(figure->GetSkeleton(), nullptr);
  EXPECT_EQ(figure->GetSkeleton()->FindBone("Bip01_Head"), 2);
  ASSERT_NE(figure->GetJointMap(), nullptr);
  EXPECT_EQ(figure->GetJointMap()->GetList(0).size(), 7u);
  ASSERT_NE(figure->GetSkinInfo(), nullptr);
  CScnGeoMesh* skinnedGeometry = nullptr;
  CScnSkinInfo* skinning = nullptr;
  ASSERT_TRUE(figure->GetCpuSkinnedGeometry(skinnedGeometry, skinning));
  // The figure has 24 points for each of its seven bones, stored bone after bone. Record 24 * 2 is
  // therefore the first point of bone 2, and a point that follows a single bone has the full
  // weight of 1.
  ASSERT_EQ(skinning->GetRecords().GetCount(), 7u * 24u);
  EXPECT_EQ(skinning->GetRecords()[24 * 2].bones[0], 2u);
  EXPECT_FLOAT_EQ(skinning->GetRecords()[0].weights[0], 1.0f);
  // The crate has no skin, and the check accepts a false return as well as a true one with no
  // records. The && keeps skinning from being read after a false return, when it may still hold
  // the figure's pointer.
  EXPECT_FALSE(crate->GetCpuSkinnedGeometry(skinnedGeometry, skinning) && skinning->GetRecords().GetCount() != 0);
}

TEST_F(RecorderScene, DamagedResourcesAreRefusedWhole) {
  // Not a chunk file: empty, without a message.
  auto notChunks = Load(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(notChunks->GetMeshFile(), nullptr);
  EXPECT_TRUE(notChunks->GetError().empty());

  // A joint map naming bone 7 of a seven-bone skeleton.
  ChunkFileWriter writer;
  writer.Root().Add("skeleton", WriteSkeleton(FigureSkeleton()));
  // The valid bones are 0 to 6, so 7 is the first number past the end.
  writer.Root().Add("jointmap", WriteJointMap({{0, 7}}));
  auto outside = Load(writer.Build());
  EXPECT_FALSE(outside->GetError().empty());
  // The skeleton chunk is good by itself, but one bad chunk empties the whole resource.
  EXPECT_EQ(outside->GetSkeleton(), nullptr);
  EXPECT_EQ(outside->GetJointMap(), nullptr);

  // Every cut of a good file loads something consistent or nothing.
  const std::vector<uint8_t> good = BuildFigureResource();
  // A step of 97 bytes keeps the number of loads small and lets the cuts fall at uneven places
  // inside chunks. The first cut gives an empty file, and the whole file is not among them.
  for (size_t cut = 0; cut < good.size(); cut += 97) {
    auto resource = Load(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    // A cut file may give neither a skeleton nor a mesh, so one without the other fails too.
    EXPECT_EQ(resource->GetSkeleton() == nullptr && resource->GetMeshFile() == nullptr, true) << cut;
  }
}
