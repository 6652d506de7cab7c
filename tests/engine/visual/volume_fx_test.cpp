// Volume effects: material kinds and their slice alphas, the slice geometry
// of the templates, and the "VolumeFX" section read into a scene, on the
// recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/list.h"
#include "engine/visual/level.h"
#include "engine/visual/volume_fx_material.h"
#include "engine/visual/volume_fx_scene.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/visual_sections/visual_section_writer.h"

namespace {

namespace VFX = Visual::VolumeFX;
using Kit::VisualSections::VolumeFXInstance;
using Kit::VisualSections::VolumeFXTemplate;

// Turns a section description into bytes with the tools' writer, so each test checks the engine's
// reader against that writer instead of against a hand-made byte array. A change to the layout has
// to be made on both sides, or the stream position checks below fail.
std::vector<uint8_t> Section(const Kit::VisualSections::VolumeFX& section) {
  Kit::LevelStream::CByteWriter out;
  Kit::VisualSections::WriteVolumeFX(out, section);
  return out.TakeBytes();
}

// Fields left unset here keep the defaults of the record type. The default mask has all 32 bits
// set, so a box of this template is shown whatever layer bit the loaded variant picks.
VolumeFXTemplate Kind(const std::string& name, uint16_t code, uint8_t slicing, uint16_t slices,
                      uint32_t mask = 0xFFFFFFFFu) {
  VolumeFXTemplate t;
  t.name = name;
  t.typeCode = code;
  t.slicing = slicing;
  t.slices = slices;
  t.layerMask = mask;
  return t;
}

// The position is the low corner of the box, not its centre: a box at (0, 0, 1) with size 1 spans
// z from 1 to 2. The id also goes into the name, so two boxes given the same id share a name as
// well.
VolumeFXInstance Box(const std::string& templ, uint32_t id, std::array<float, 3> position,
                     std::array<float, 3> size = {1, 1, 1}) {
  VolumeFXInstance i;
  i.templateName = templ;
  i.id = id;
  i.name = "box" + std::to_string(id);
  i.position = position;
  i.size = size;
  return i;
}

// The template read from a record alone.
std::unique_ptr<VFX::CTemplate> ReadTemplate(const VolumeFXTemplate& record, VFX::CMaterialFactory& factory,
                                             uint32_t* consumed = nullptr) {
  // A section with one template and no instances holds 8 bytes ahead of the record and nothing
  // behind it. Skipping those 8 puts the stream right at the record, and the record must then end
  // exactly at the end of the bytes. The position check applies to refused templates too, so an
  // error must not stop the reader halfway through a record.
  Kit::VisualSections::VolumeFX section;
  section.templates = {record};
  const std::vector<uint8_t> bytes = Section(section);
  CBaseMemoryStreamIn stream(bytes.data() + 8, static_cast<uint32_t>(bytes.size() - 8), false, false);
  auto templ = std::make_unique<VFX::CTemplate>(stream, factory);
  if (consumed != nullptr) *consumed = static_cast<uint32_t>(stream.Tell());
  EXPECT_EQ(stream.Tell(), static_cast<int32_t>(bytes.size() - 8));
  return templ;
}

// Reads the vertex buffer as tightly packed positions and copies them before unlocking, so the
// result stays valid when the template rewrites its buffer or is destroyed. The template must have
// buffers: one with zero slices returns null from GetVertices, which is dereferenced here.
std::vector<CMatVector3> Corners(VFX::CTemplate& templ) {
  void* data = nullptr;
  EXPECT_TRUE(templ.GetVertices()->Lock(data));
  const auto* p = static_cast<const CMatVector3*>(data);
  std::vector<CMatVector3> corners(p, p + templ.GetVertices()->GetCount());
  templ.GetVertices()->Unlock();
  return corners;
}

// Works as Corners does, for indices of 16 bits each. The same precondition holds: a template
// without slices has no index buffer to lock.
std::vector<uint16_t> Indices(VFX::CTemplate& templ) {
  void* data = nullptr;
  EXPECT_TRUE(templ.GetIndices()->Lock(data));
  const auto* p = static_cast<const uint16_t*>(data);
  std::vector<uint16_t> indices(p, p + templ.GetIndices()->GetCount());
  templ.GetIndices()->Unlock();
  return indices;
}

class VolumeFXTest : public dsp_test::RecorderScreenView {
 protected:
  // Puts the eye at z = -10 looking towards +Z, so boxes around the origin lie in front of it and
  // higher z is farther away. Tests that fill a list or draw call this first. The frustum is
  // updated last because it has to follow the clip range and the camera set just before.
  void LookAlongZ() {
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 0, -10), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    m_view->SetClipRange(0.5f, 200.0f);
    m_view->SetPerspective(camera, 1.5f);
    m_view->UpdateFrustum();
  }
  // Templates, scenes and the section reader are given this factory by reference or pointer. As a
  // fixture member it outlives the ones created inside a test body.
  VFX::CDefaultMaterialFactory m_factory;
};

TEST_F(VolumeFXTest, SliceAlphasFollowTheOpacityOverTheDepth) {
  // The expected alpha is 1 - T^(1/n), where T is the share of light that passes all n slices
  // together. Here T is 0.5 and n is 10, so each slice passes 0.5^0.1 = 0.933 and has an alpha of
  // about 0.067. Stacking the ten slices gives 0.5 again.
  EXPECT_NEAR(VFX::ColorSliceAlpha(0.1f, 50.0f, 10), 1.0f - std::pow(0.5f, 0.1f), 1e-6f);
  // J >= 1: nearly opaque slices.
  EXPECT_NEAR(VFX::ColorSliceAlpha(0.5f, 40.0f, 4), 1.0f - std::pow(1e-6f, 0.25f), 1e-6f);
  // The texture kind has its own limit for dense volumes: T is 0.0001 and a further 0.05 is taken
  // from what each slice passes. That gives 0.398 - 0.05 = 0.348 passed, an alpha of about 0.652.
  // Below the limit, as in the next check, it agrees with the colour formula.
  EXPECT_NEAR(VFX::TextureSliceAlpha(0.1f, 150.0f, 10), 1.0f - (std::pow(0.0001f, 0.1f) - 0.05f), 1e-6f);
  EXPECT_NEAR(VFX::TextureSliceAlpha(0.1f, 50.0f, 10), 1.0f - std::pow(0.5f, 0.1f), 1e-6f);
}

TEST_F(VolumeFXTest, TheFactoryMakesEachKindWithItsDefaultsAndDescription) {
  // The codes are expected in ascending order, so a change in how the factory stores its kinds can
  // show up here.
  EXPECT_EQ(m_factory.GetTypeCodes(), (std::vector<uint16_t>{0x434D, 0x5432, 0x5646}));
  const VFX::CRef<VFX::CMaterial> color = m_factory.CreateDefaultMaterial(VFX::kColorCode);
  ASSERT_NE(dynamic_cast<VFX::CColorMaterial*>(color.Get()), nullptr);
  EXPECT_FLOAT_EQ(color->GetParameters().scalars[0], 0.1f);
  // A fresh material is owned by the returned reference alone; the factory keeps none. Copying the
  // reference shares the same object and raises the count to 2, so changing a material through one
  // reference is seen through the other.
  EXPECT_EQ(color->GetReferenceCount(), 1);
  const VFX::CRef<VFX::CMaterial> copy = color;
  EXPECT_EQ(color->GetReferenceCount(), 2);

  // 'XY' is no kind: a colour material with colour defaults.
  EXPECT_NE(dynamic_cast<VFX::CColorMaterial*>(m_factory.CreateDefaultMaterial(0x5859).Get()), nullptr);
  // The fallback applies to both ways of creating a material. The temporary reference keeps the
  // material alive until the end of the full expression, which is long enough for the cast and the
  // comparison with null; the raw pointer must not be kept longer.
  EXPECT_NE(dynamic_cast<VFX::CColorMaterial*>(m_factory.CreateMaterial(0x5859, {}).Get()), nullptr);

  const VFX::CRef<VFX::CMaterial> fog = m_factory.CreateDefaultMaterial(VFX::kFogCode);
  ASSERT_NE(dynamic_cast<VFX::CVolumeFogMaterial*>(fog.Get()), nullptr);
  EXPECT_FLOAT_EQ(fog->GetParameters().scalars[0], 1.0f);
  EXPECT_FLOAT_EQ(fog->GetParameters().scalars[1], 1.0f);
  VFX::CMaterialDescription description;
  fog->Describe(description);
  EXPECT_EQ(description.name, "Fog");
  EXPECT_EQ(description.scalars.at(1), "Scale");

  const VFX::CRef<VFX::CMaterial> texture = m_factory.CreateDefaultMaterial(VFX::kTexture2DCode);
  ASSERT_NE(dynamic_cast<VFX::CTexture2DMaterial*>(texture.Get()), nullptr);
  const VFX::CMaterialParameters& p = texture->GetParameters();
  EXPECT_EQ(p.vectors[1], CMatVector3(20, 0, 20));
  EXPECT_EQ(p.vectors[12], CMatVector3(-0.1f, -0.1f, 0));
  // Slots without a default of their own stay zero. The same goes for scalar 7 below: the kind
  // describes seven scalars, 0 to 6, so 7 is the first slot past them.
  EXPECT_EQ(p.vectors[7], CMatVector3(0, 0, 0));
  EXPECT_FLOAT_EQ(p.scalars[1], 0.75f);
  EXPECT_FLOAT_EQ(p.scalars[6], 0.01f);
  EXPECT_FLOAT_EQ(p.scalars[7], 0.0f);
  // The description object still holds what the fog material wrote into it. The exact counts of 13
  // vectors and 7 scalars hold only if those earlier entries do not add to the new ones.
  texture->Describe(description);
  EXPECT_EQ(description.typeCode, VFX::kTexture2DCode);
  ASSERT_EQ(description.vectors.size(), 13u);
  EXPECT_EQ(description.vectors.at(4).editorKind, 2);
  EXPECT_EQ(description.vectors.at(5).name, "Depth UV direction (main texture)");
  EXPECT_EQ(description.vectors.at(5).editorKind, 1);
  EXPECT_EQ(description.scalars.size(), 7u);
  EXPECT_EQ(description.strings.at(1), "Detail texture");
}

TEST_F(VolumeFXTest, TheFogMaterialHandsTheListAFogVolumeTurnedByTheBoxYaw) {
  LookAlongZ();
  VFX::CMaterialParameters parameters;
  parameters.vectors[0] = CMatVector3(0.2f, 0.3f, 0.4f);
  parameters.scalars[0] = 3.0f;
  parameters.scalars[1] = 0.5f;
  const VFX::CRef<VFX::CMaterial> fog = m_factory.CreateMaterial(VFX::kFogCode, parameters);
  VFX::CRenderRecord record;
  record.position = CMatVector3(-1, -1, 2);
  record.size = CMatVector3(2, 3, 4);
  // A turn of 0.5 about the vertical.
  record.axes.RotationCardinal(1, 0.5f);
  CScnList list(4);
  list.Begin(*m_view, 0.0f, 0.0f);
  CDspContext context;
  // False tells the caller to draw no slices for this box. Fog reaches the screen by the other
  // route: CollectRenderItems puts a volume into the list, taking colour from vector 0, density
  // from scalar 0 and the last value from scalar 1.
  EXPECT_FALSE(fog->BeginDraw(*m_view, context, record, 4.0f, 8, CMatVector3(1, 1, 1)));
  fog->CollectRenderItems(list, 0, record);
  ASSERT_EQ(list.GetFogVolumes().size(), 1u);
  const CScnFogVolume& volume = list.GetFogVolumes()[0];
  EXPECT_EQ(volume.position, record.position);
  // Position and size are handed over as they are in the record. The turn is not worked into them
  // but travels separately as the yaw.
  EXPECT_EQ(volume.extentPoint, record.size);
  EXPECT_NEAR(volume.yaw, std::atan2(-record.axes.m20, record.axes.m00), 1e-6f);
  EXPECT_FLOAT_EQ(volume.density, 3.0f);
  EXPECT_FLOAT_EQ(volume.lastValue, 0.5f);
  EXPECT_FLOAT_EQ(volume.color.b, 0.4f);

  // With the Y axis along X the yaw comes from X.z and Z.z.
  CMatMatrix33 tipped;
  // The rows are unit length and at right angles, and the third is the cross product of the first
  // two, so this is a proper rotation. The expected yaw is atan2(0.8, -0.6), about 2.214 radians.
  tipped.SetRow(0, CMatVector3(0, 0.6f, 0.8f));
  tipped.SetRow(1, CMatVector3(1, 0, 0));
  tipped.SetRow(2, CMatVector3(0, 0.8f, -0.6f));
  EXPECT_FLOAT_EQ(VFX::FogYaw(tipped), std::atan2(0.8f, -0.6f));
}

TEST_F(VolumeFXTest, AxisSlicesCutTheUnitBoxWithBothDrawingOrders) {
  // The number of the slicing kind is also the number of the axis the slices are stacked along: 0
  // for X, 1 for Y, 2 for Z. The table lists the four corners of the first slice, which lies at 0
  // on that axis.
  const struct {
    uint8_t kind;
    CMatVector3 first[4];
  } cases[] = {
      {0, {{0, 1, 0}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}}},
      {1, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}}},
      {2, {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<VFX::CTemplate> templ = ReadTemplate(Kind("slices", VFX::kColorCode, c.kind, 3), m_factory);
    ASSERT_TRUE(templ->GetError().empty());
    ASSERT_NE(templ->GetVertices(), nullptr);
    EXPECT_EQ(templ->GetVertices()->GetUsage(), 2u);
    const std::vector<CMatVector3> corners = Corners(*templ);
    // Three slices with four corners each. Corner k of slice s is at 4 * s + k, which is how the
    // loop below finds the middle slice at 4 and the last at 8.
    ASSERT_EQ(corners.size(), 12u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(corners[k], c.first[k]) << int(c.kind) << " " << k;
      // The last slice lies at 1 along the slicing axis, the middle at 0.5.
      const float along[3] = {corners[8 + k].x, corners[8 + k].y, corners[8 + k].z};
      const float middle[3] = {corners[4 + k].x, corners[4 + k].y, corners[4 + k].z};
      EXPECT_EQ(along[c.kind], 1.0f);
      EXPECT_EQ(middle[c.kind], 0.5f);
    }
  }
  std::unique_ptr<VFX::CTemplate> templ = ReadTemplate(Kind("x", VFX::kColorCode, 0, 3), m_factory);
  const std::vector<uint16_t> indices = Indices(*templ);
  // The buffer holds the slices twice, six indices per slice. The first 18 run from slice 0 up;
  // the last 18 run from slice 2 down with the winding reversed, so (0, 1, 2) becomes (0, 2, 1).
  // Blending needs the far slice first, and with both orders stored a change of viewing side needs
  // only another start index, not a new buffer.
  const std::vector<uint16_t> expected = {0, 1,  2, 1, 3,  2,  4, 5, 6, 5, 7, 6, 8, 9, 10, 9, 11, 10,
                                          8, 10, 9, 9, 10, 11, 4, 6, 5, 5, 6, 7, 0, 2, 1,  1, 2,  3};
  EXPECT_EQ(indices, expected);
  // Seen along +X (eye on the -X side) the second half draws, slice n-1 first.
  EXPECT_EQ(templ->StartIndex(CMatVector3(1, 0, 0)), 18u);
  // From the other side slice 0 is the farthest, so the first half is right. A direction square to
  // the slicing axis prefers neither order and falls to the first half as well.
  EXPECT_EQ(templ->StartIndex(CMatVector3(-1, 0, 0)), 0u);
  EXPECT_EQ(templ->StartIndex(CMatVector3(0, 1, 0)), 0u);

  // One slice lies at 0; none makes no buffers.
  EXPECT_EQ(Corners(*ReadTemplate(Kind("one", VFX::kColorCode, 1, 1), m_factory))[0], CMatVector3(0, 0, 0));
  // Zero slices is not an error, yet both buffers stay null, so code that draws or locks them has
  // to test for that first.
  std::unique_ptr<VFX::CTemplate> none = ReadTemplate(Kind("none", VFX::kColorCode, 0, 0), m_factory);
  EXPECT_EQ(none->GetVertices(), nullptr);
  EXPECT_EQ(none->GetIndices(), nullptr);
}

TEST_F(VolumeFXTest, ViewSlicesAreOrderedPolygonsPaddedWithTheirFirstCorner) {
  std::unique_ptr<VFX::CTemplate> templ = ReadTemplate(Kind("view", VFX::kColorCode, 3, 2), m_factory);
  ASSERT_NE(templ->GetVertices(), nullptr);
  // A plane cuts a box in at most six corners, so each view slice gets six vertices whatever its
  // real shape is: 2 * 6 = 12. A fixed size per slice lets the index buffer stay the same when the
  // direction changes.
  EXPECT_EQ(templ->GetVertices()->GetCount(), 12u);
  EXPECT_EQ(templ->GetVertices()->GetUsage(), 11u);
  // Each slice is a fan of four triangles around its first vertex. The second slice comes first
  // because it lies farther along the viewing direction, which gives drawing from back to front
  // without a second set of indices.
  const std::vector<uint16_t> expectedFans = {6, 7, 8, 6, 8, 9, 6, 9, 10, 6, 10, 11,
                                              0, 1, 2, 0, 2, 3, 0, 3, 4,  0, 4,  5};
  EXPECT_EQ(Indices(*templ), expectedFans);

  // Along Z through a 2 x 2 x 2 box: squares at 0.02 and 1.98, scaled back
  // into the unit box.
  EXPECT_FLOAT_EQ(templ->BuildViewSlices(CMatVector3(0, 0, 1), CMatVector3(2, 2, 2)), 2.0f);
  std::vector<CMatVector3> corners = Corners(*templ);
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(corners[k].z, 0.01f, 1e-6f) << k;
    EXPECT_NEAR(corners[6 + k].z, 0.99f, 1e-6f) << k;
  }
  // A square fills four of the six places. With places 4 and 5 equal to corner 0, the triangles
  // (0, 3, 4) and (0, 4, 5) collapse to zero area and draw nothing.
  EXPECT_EQ(corners[4], corners[0]);
  EXPECT_EQ(corners[5], corners[0]);
  // The four corners go round: each neighbour differs in one coordinate.
  for (int k = 0; k < 4; ++k) {
    // The modulo closes the ring from corner 3 back to 0. A step along one side changes one
    // coordinate and counts 1; a jump across the square would count 2 and a repeated corner 0, and
    // either would spoil the fan.
    const CMatVector3 step = corners[(k + 1) % 4] - corners[k];
    EXPECT_EQ((std::fabs(step.x) > 0.5f) + (std::fabs(step.y) > 0.5f), 1) << k;
  }

  // A flat box has nothing to slice: depth 0, vertices as they were.
  EXPECT_EQ(templ->BuildViewSlices(CMatVector3(0, 0, 1), CMatVector3(2, 0, 2)), 0.0f);
  // The vector still holds the corners read before this call, so the comparison shows that the
  // buffer was left alone and not cleared.
  EXPECT_EQ(Corners(*templ), corners);

  // Across the diagonal one slice near the corner cuts a triangle.
  std::unique_ptr<VFX::CTemplate> single = ReadTemplate(Kind("tri", VFX::kColorCode, 3, 1), m_factory);
  // A plane across the diagonal of a unit cube cuts a triangle while it is less than about 0.577,
  // a third of the diagonal, from the corner; nearer the middle the cut is a hexagon. Three real
  // corners leave three places to pad.
  const float depth = single->BuildViewSlices(CMatVector3(1, 1, 1).GetNormalized(), CMatVector3(1, 1, 1));
  EXPECT_NEAR(depth, std::sqrt(3.0f), 1e-5f);
  corners = Corners(*single);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(corners[k], corners[0]) << k;
  EXPECT_NE(corners[1], corners[0]);
  EXPECT_NE(corners[2], corners[1]);
}

TEST_F(VolumeFXTest, RecordsFillTheParametersTheyCarryAndDropWhatPassesTheBlock) {
  VolumeFXTemplate record = Kind("few", VFX::kColorCode, 0, 2);
  record.vectors = {{1, 2, 3}, {4, 5, 6}};
  record.scalars = {0.25f};
  std::unique_ptr<VFX::CTemplate> few = ReadTemplate(record, m_factory);
  const VFX::CMaterialParameters& p = few->GetParameters();
  EXPECT_EQ(p.vectors[1], CMatVector3(4, 5, 6));
  // Slots the record does not carry read as zero or as an empty string.
  EXPECT_EQ(p.vectors[2], CMatVector3(0, 0, 0));
  EXPECT_EQ(p.scalars[0], 0.25f);
  EXPECT_EQ(p.scalars[1], 0.0f);
  EXPECT_EQ(p.words[0], 0u);
  EXPECT_TRUE(p.strings[0].empty());
  // The material was made from the template's parameters, so both must report the same values.
  EXPECT_EQ(few->GetMaterial()->GetParameters().vectors[0], CMatVector3(1, 2, 3));

  // Fourteen vectors, eleven scalars, seven words and five strings: the
  // surplus is read past, so the record ends where it should.
  VolumeFXTemplate many = Kind("many", VFX::kFogCode, 2, 1);
  many.vectors.assign(14, {7, 7, 7});
  many.scalars.assign(11, 2.0f);
  many.words.assign(7, 9u);
  many.strings.assign(5, "tex");
  // The position check inside ReadTemplate does the main work here: if a surplus value were left
  // unread, the fields after it would be read from the wrong place and the record would not end
  // with the bytes.
  std::unique_ptr<VFX::CTemplate> full = ReadTemplate(many, m_factory);
  EXPECT_TRUE(full->GetError().empty());
  EXPECT_EQ(full->GetParameters().vectors[12], CMatVector3(7, 7, 7));
  EXPECT_EQ(full->GetParameters().words[5], 9u);
  EXPECT_EQ(full->GetParameters().strings[3], "tex");

  // More slices than 16-bit indices reach is refused.
  EXPECT_FALSE(ReadTemplate(Kind("huge", VFX::kColorCode, 0, 20000), m_factory)->GetError().empty());
}

TEST_F(VolumeFXTest, TheSectionKeepsTheLaterOfEqualNamesAndIdsAndShowsByLayer) {
  Kit::VisualSections::VolumeFX section;
  // Both templates named "mist" have mask 5 but differ in kind and slice count, so the fog code
  // and the 4 slices found later show which of them was kept.
  VolumeFXTemplate early = Kind("mist", VFX::kColorCode, 0, 2, 5);
  VolumeFXTemplate late = Kind("mist", VFX::kFogCode, 0, 4, 5);
  section.templates = {early, late, Kind("other", VFX::kColorCode, 1, 1, 2)};
  section.instances = {Box("mist", 1, {-1, -1, 0}), Box("mist", 1, {0, 0, 1}), Box("nowhere", 2, {0, 0, 0}),
                       Box("other", 3, {1, 0, 0})};
  std::vector<uint8_t> bytes = Section(section);
  // A stray byte behind the section. The reader has to stop before it, since in a level other data
  // may follow; the expected position is therefore one less than the size.
  bytes.push_back(0xAB);

  Visual::CLevelSectionReader reader;
  reader.SetVolumeFX(&m_factory);
  CBaseProgress progress;
  std::string error;
  // Each call reads the same bytes from the start through a new stream, for the given variant and
  // length, and returns how far the reader came. The error string is shared by all calls.
  const auto read = [&](int32_t variant, uint32_t size, std::unique_ptr<Visual::CLevelSection>& out) {
    CBaseMemoryStreamIn stream(bytes.data(), size, false, false);
    out = reader.Read(Visual::ELevelSection::VolumeFX, stream, variant, progress, error);
    return static_cast<uint32_t>(stream.Tell());
  };
  std::unique_ptr<Visual::CLevelSection> section2;
  EXPECT_EQ(read(2, static_cast<uint32_t>(bytes.size()), section2), bytes.size() - 1);
  auto* scene = dynamic_cast<VFX::CScene*>(section2.get());
  ASSERT_NE(scene, nullptr) << error;
  ASSERT_EQ(scene->GetTemplates().size(), 2u);
  VFX::CTemplate* mist = scene->GetTemplates().at("mist").Get();
  EXPECT_EQ(mist->GetTypeCode(), VFX::kFogCode);
  EXPECT_EQ(mist->GetSliceCount(), 4u);
  // Of four boxes the one naming an unknown template is skipped and counted, without failing the
  // section. Both boxes with id 1 stay in the list of instances; the lookup by id keeps the later
  // one, so it has 2 entries, not 3.
  ASSERT_EQ(scene->GetInstances().size(), 3u);
  EXPECT_EQ(scene->GetSkippedCount(), 1u);
  EXPECT_EQ(scene->GetInstances()[0]->GetTemplate(), mist);
  ASSERT_EQ(scene->GetInstancesById().size(), 2u);
  EXPECT_EQ(scene->GetInstancesById().at(1).Get(), scene->GetInstances()[1].Get());
  const VFX::CInstance& box = *scene->GetInstances()[1];
  EXPECT_EQ(box.transform.position, CMatVector3(0, 0, 1));
  EXPECT_EQ(box.localBox.max, CMatVector3(1, 1, 1));
  EXPECT_EQ(box.GetRenderRecord().position, CMatVector3(0, 0, 1));
  EXPECT_EQ(box.flags & 0x41u, 0x41u);
  float distance = 0.0f;
  // The point lies within the box in x and y, so the distance is the gap along z alone, from -2 to
  // the near face at 1.
  EXPECT_TRUE(box.GetDistance(CMatVector3(0.5f, 0.5f, -2.0f), 1.0f, distance));
  EXPECT_FLOAT_EQ(distance, 3.0f);

  // Mask 5 shows its boxes for variants 2 and 34, not 1; "other" (mask 2)
  // for 1 only.
  LookAlongZ();
  // The numbers fit a test of bit (variant mod 32) in the mask. Mask 5 has bits 0 and 2: variant 2
  // picks bit 2, and so does 34, as 34 - 32 = 2. Variant 1 picks bit 1, which only mask 2 has. Two
  // entries for "mist" also show that boxes with equal ids are both drawn.
  const struct {
    int32_t variant;
    int32_t entries;
  } layers[] = {{2, 2}, {34, 2}, {1, 1}, {0, 2}};
  for (const auto& layer : layers) {
    std::unique_ptr<Visual::CLevelSection> loaded;
    read(layer.variant, static_cast<uint32_t>(bytes.size()), loaded);
    CScnList list(8);
    list.Begin(*m_view, 0.0f, 0.0f);
    static_cast<VFX::CScene*>(loaded.get())->CollectVisible(list);
    EXPECT_EQ(list.GetEntryCount(), layer.entries) << layer.variant;
  }

  // Cut anywhere inside, the section fails with its reason.
  for (uint32_t size : {4u, 9u, 40u, static_cast<uint32_t>(bytes.size() - 20)}) {
    std::unique_ptr<Visual::CLevelSection> cut;
    // The byte count includes the stray byte at the end, so the longest of these cuts takes 19
    // bytes from the section itself.
    read(0, size, cut);
    EXPECT_EQ(cut, nullptr) << size;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(VolumeFXTest, InstancesQueueUnderTheMarkerMaterialAndDrawTheirSlices) {
  Kit::VisualSections::VolumeFX section;
  section.templates = {Kind("red", VFX::kColorCode, 2, 4), Kind("fog", VFX::kFogCode, 0, 3)};
  section.instances = {Box("red", 1, {-1, -1, 0}, {2, 2, 8}), Box("fog", 2, {-2, -2, 0}, {4, 4, 4})};
  const std::vector<uint8_t> bytes = Section(section);
  VFX::CScene scene(m_factory);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(scene.Load(stream, 0)) << scene.GetError();
  LookAlongZ();
  CScnList list(8);
  list.Begin(*m_view, 0.0f, 0.0f);
  scene.CollectVisible(list);
  ASSERT_EQ(list.GetEntryCount(), 2);
  // Both boxes are queued as entries, but the fog box alone adds a fog volume.
  EXPECT_EQ(list.GetFogVolumes().size(), 1u);
  size_t items = 0;
  for (int32_t bucket = 0; bucket < CScnList::kBucketCount; ++bucket) {
    for (const CScnRenderItem& item : list.GetBucket(bucket)) {
      // The queued material is the marker for both boxes, even the colour one. Code that goes
      // through the buckets cannot tell a box's kind from it; the box's own material comes into
      // play in RenderSelf.
      EXPECT_EQ(item.material->GetTypeCode(), VFX::kFogCode);
      EXPECT_EQ(item.material->GetTransparency(), 3);
      ++items;
    }
  }
  EXPECT_EQ(items, 2u);

  // The colour box draws 4 slices as 8 triangles from the far half; the
  // fog box draws nothing.
  ASSERT_TRUE(m_view->Begin(1, true, true));
  // The device's log runs on from earlier calls, so the test compares with the count taken here
  // instead of expecting one entry.
  const size_t before = Count("DrawIndexedPrimitive");
  CDspContext context;
  scene.GetInstances()[0]->RenderSelf(*m_view, context);
  scene.GetInstances()[1]->RenderSelf(*m_view, context);
  const std::vector<std::string> draws = Device()->LogEntries("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), before + 1);
  // After the first three values come 4 * 4 = 16 vertices, start index 4 * 6 = 24 and 4 * 2 = 8
  // triangles. The start is the second half of the indices because the camera looks along +Z, the
  // slicing axis of this box.
  EXPECT_NE(draws.back().find("(4, 0, 0, 16, 24, 8)"), std::string::npos) << draws.back();
  m_view->End(nullptr, true);
}

}  // namespace

namespace {

TEST_F(VolumeFXTest, TheLevelReadsItsVolumesAndOffersThemOutsideShadowPasses) {
  Kit::VisualSections::VisualPart part;
  part.volumes.templates = {Kind("mist", VFX::kFogCode, 0, 1)};
  part.volumes.instances = {Box("mist", 1, {-1, -1, 0}, {2, 2, 2})};
  // The bytes and the stream end with each call while the level is used afterwards, so loading has
  // to copy what it keeps. The stream must be used up on success; after a failure its position is
  // left open.
  const auto load = [&](Visual::CLevel& level, const Kit::VisualSections::VisualPart& written) {
    Kit::LevelStream::CByteWriter out;
    Kit::VisualSections::WriteVisualPart(out, written);
    const std::vector<uint8_t> bytes = out.TakeBytes();
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CBaseProgress progress;
    const bool loaded = level.Load(stream, CMatVector3(), 100.0f, 0, progress);
    EXPECT_TRUE(!loaded || stream.Tell() == static_cast<int32_t>(bytes.size()));
    return loaded;
  };
  // The level takes a pointer to the reader, and the reader one to the factory. The reader is
  // declared before both levels so that it is destroyed after them.
  Visual::CLevelSectionReader reader;
  reader.SetVolumeFX(&m_factory);
  Visual::CLevel level(&reader);
  ASSERT_TRUE(load(level, part)) << level.GetError();
  ASSERT_NE(level.GetVolumeFXScene(), nullptr);
  LookAlongZ();
  for (const bool shadowPass : {true, false}) {
    CScnList list(8);
    list.Begin(*m_view, 0.0f, 0.0f);
    level.CollectVisible(list, shadowPass, nullptr);
    EXPECT_EQ(list.GetEntryCount(), shadowPass ? 0 : 1);
    EXPECT_EQ(list.GetFogVolumes().size(), shadowPass ? 0u : 1u);
  }

  // A damaged template fails the load with the section's name.
  part.volumes.templates[0].slices = 30000;
  // Four corners for each of 30000 slices make 120000 vertices, more than the 65536 a 16-bit index
  // can tell apart. The template reports an error, and here that must fail the whole level and not
  // just drop one box.
  Visual::CLevel damaged(&reader);
  EXPECT_FALSE(load(damaged, part));
  // A search backwards from position 0 can match at the very start alone, so this tests for a
  // prefix.
  EXPECT_EQ(damaged.GetError().rfind("VolumeFX: ", 0), 0u) << damaged.GetError();
}

}  // namespace

namespace {

TEST_F(VolumeFXTest, TheTextureKindMapsTheTurnedBoxAndFillsItsRegisters) {
  // The rows give a world point's coordinates along U', V' and W = U' x V'.
  VFX::CRenderRecord record;
  record.axes.RotationCardinal(1, 0.4f);
  // The two vectors are at right angles but not of unit length, so the rows must divide by the
  // squared length. Before the turn the first row is u / 5 = (0.4, 0, 0.2), and its product with
  // 0.5 * u = (1, 0, 0.5) gives 0.5.
  const CMatVector3 u(2, 0, 1);
  const CMatVector3 v(0, 3, 0);
  float rows[12];
  VFX::TextureMappingRows(u, v, record.axes, rows);
  const CMatVector3 uTurned = TransformVectorByMatrix3(u, record.axes);
  const CMatVector3 vTurned = TransformVectorByMatrix3(v, record.axes);
  const CMatVector3 w = uTurned.CrossProduct3(vTurned);
  // The point is built from known amounts of the three turned vectors, and the rows must give
  // those amounts back. Each row takes four floats, one shader register, of which the first three
  // are checked.
  const CMatVector3 point = uTurned * 0.5f + vTurned * -2.0f + w * 0.25f;
  const float expected[3] = {0.5f, -2.0f, 0.25f};
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(point.Dot(CMatVector3(rows[4 * r], rows[4 * r + 1], rows[4 * r + 2])), expected[r], 1e-5f) << r;
  }

  VFX::CMaterialParameters parameters;
  VFX::CTexture2DMaterial::Defaults(parameters);
  parameters.vectors[0] = CMatVector3(0.1f, 0.2f, 0.3f);
  const VFX::CRef<VFX::CMaterial> texture = m_factory.CreateMaterial(VFX::kTexture2DCode, parameters);
  LookAlongZ();
  ASSERT_TRUE(m_view->Begin(1, true, true));
  CDspContext context;
  context.TimeValues[0] = 2.0f;
  // Unlike fog, this kind returns true, meaning that slices are to be drawn. The depth of 50 and
  // the 10 slices go into the alpha checked below, about 0.067 per slice with an opacity of 0.1.
  ASSERT_TRUE(texture->BeginDraw(*m_view, context, record, 50.0f, 10, CMatVector3(1, 1, 1)));
  const float* pixel = Device()->PixelConstants();
  // c6 (Color, slice alpha), c8 the contrast in every lane, c4 and c5 the
  // two times the speeds.
  EXPECT_FLOAT_EQ(pixel[6 * 4 + 2], 0.3f);
  EXPECT_NEAR(pixel[6 * 4 + 3], VFX::TextureSliceAlpha(0.1f, 50.0f, 10), 1e-6f);
  EXPECT_FLOAT_EQ(pixel[8 * 4 + 3], 1.0f);
  EXPECT_FLOAT_EQ(pixel[4 * 4], 2.0f * 0.5f);
  EXPECT_FLOAT_EQ(pixel[5 * 4], 2.0f * 1.0f);
  EXPECT_FLOAT_EQ(pixel[9 * 4 + 3], 0.01f);
  // Without a fog volume the main rows start at c11, the detail rows at c14.
  const float* vertex = Device()->VertexConstants();
  float mainRows[12];
  VFX::TextureMappingRows(parameters.vectors[1], parameters.vectors[2], record.axes, mainRows);
  // Three rows fill three registers, so the main rows take c11 to c13 and the detail rows c14 to
  // c16, which puts the two depth shifts at c17 and c18. Adding a register in front moves all of
  // these.
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(vertex[11 * 4 + i], mainRows[i]) << i;
  EXPECT_FLOAT_EQ(vertex[17 * 4], 0.05f);   // main depth shift
  EXPECT_FLOAT_EQ(vertex[18 * 4], -0.05f);  // detail depth shift
  texture->EndDraw();
  m_view->End(nullptr, true);
}

}  // namespace
