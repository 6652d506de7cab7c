/*
 * Feeds text descriptions of physics bodies through the loader and checks the layout that results.
 * Well-formed scripts are built with the writer tool, loaded into an actor layout and read back
 * through a shape visitor and the engine's body description. Malformed text is loaded as plain
 * strings, where returning at all is the main requirement. The last test drives the parser
 * directly, without a scene.
 */
#include "code_shared/math/matrix33.h"
#include "code_shared/physics/script_parser.h"
#include "tests/code_shared/physics/physics_fixture.h"
#include "tools/physics_script/physics_script_writer.h"

using PhysicsScript = PhysicsTest;
using Kit::PhysicsScript::CDescriptionWriter;
using Kit::PhysicsScript::Vec;

namespace {

// Turns visited shapes into one string, so a single comparison covers their kind, order, material
// index, position and size. Rotations are left out of the string and checked through poses.
struct Shapes final : CPskShapeVisitor {
  void VisitBox(uint16_t m, const CMatTransform& pose, const CMatVector3& half) override {
    text += "box " + std::to_string(m) + " " + V(pose.position) + " " + V(half) + ";";
    poses.push_back(pose);
  }
  void VisitSphere(uint16_t m, const CMatTransform& pose, float radius) override {
    text += "sphere " + std::to_string(m) + " " + V(pose.position) + " " + F(radius) + ";";
    poses.push_back(pose);
  }
  void VisitCapsule(uint16_t m, const CMatTransform& pose, float radius, float height) override {
    text += "capsule " + std::to_string(m) + " " + V(pose.position) + " " + F(radius) + " " + F(height) + ";";
    poses.push_back(pose);
  }
  // Height fields and triangle meshes leave no trace in text or poses, so this visitor suits
  // scripts made of boxes, spheres and capsules.
  void VisitHeightField(const std::vector<uint16_t>&, const CMatTransform&, const CMatVector3&, uint32_t, uint32_t,
                        const std::vector<float>&) override {}
  void VisitTriangleMesh(uint16_t, const CMatTransform&, const std::vector<CMatVector3>&,
                         const std::vector<uint32_t>&) override {}
  static std::string F(float v) {
    char b[32];
    // %g drops trailing zeros, so 2.0f becomes "2", which keeps the expected strings short.
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
  }
  static std::string V(const CMatVector3& v) { return F(v.x) + "," + F(v.y) + "," + F(v.z); }
  std::string text;
  std::vector<CMatTransform> poses;
};

}  // namespace

TEST_F(PhysicsScript, DescriptionsMakeMaterialsShapesAndBodySettings) {
  const Vec turn{0, 0, 90};
  CDescriptionWriter script;
  // The material is declared as "Iron" and used as "iron" and "IRON", so names must match whatever
  // their case. The negative half extent, the unknown material and the axes 3 and -1 are
  // deliberate bad values among good ones.
  script.Material("Iron", 0.5f, 0.25f, 0.125f)
      .Box("iron", {1, 2, 3}, {-0.5f, 1, 2}, &turn)
      .Box("missing", {0, 0, 0}, {1, 1, 1})  // no such material: dropped
      .Sphere("IRON", {1, 0, 0}, 0.5f)
      .Capsule("iron", {0, 1, 0}, 0.25f, 1.5f)
      .MassPosition({0, 1, 0})
      .Value("MASS", 12.0f)
      .Value("lineardamping", 0.5f)
      .Value("angulardamping", 0.75f)
      .FreezeAxis(3)
      .FreezeAxis(-1)
      .FreezeAxis(2)
      .UserData(77)
      .Raw("wheel(1, 2) { nonsense } gears\nkinematic\nunknownword box(\"iron\", 0 0 0, 1 1 1)\n");
  // The cast to the engine's own layout type is needed for GetBodyDesc below.
  auto* layout = static_cast<CPskActorLayoutNX*>(m_main->CreateActorLayout("body", false, false, 10));
  // The factor 2 scales lengths: positions, extents, radii and the mass position. Mass, damping
  // and friction are expected back unscaled.
  layout->LoadFromScript(script.Text(), 2.0f);

  CPskMaterial* iron = m_main->FindMaterial("iron");
  ASSERT_NE(iron, nullptr);
  EXPECT_EQ(iron->GetStaticFriction(), 0.5f);
  EXPECT_EQ(iron->GetDynamicFriction(), 0.25f);
  EXPECT_EQ(iron->GetRestitution(), 0.125f);
  // The index is handed out at run time, so the expected text is put together from it.
  const uint16_t index = static_cast<CPskMaterialNX*>(iron)->GetEngineIndex();

  Shapes shapes;
  layout->VisitShapes(shapes);
  const std::string i = std::to_string(index);
  // The box at 1,2,3 becomes 2,4,6, and its half extents -0.5,1,2 become 1,2,4, so the sign is
  // dropped as well as the size doubled. The capsule's 0.25 and 1.5 become 0.5 and 3.
  EXPECT_EQ(shapes.text, "box " + i + " 2,4,6 1,2,4;sphere " + i + " 2,0,0 1;capsule " + i + " 0,2,0 0.5 3;");
  // The script's rotation reaches the engine as given, so it is visited
  // transposed.
  CMatMatrix33 given;
  given.RotationEuler(CMatVector3(0, 0, 90 * kPskDegreesToRadians));
  EXPECT_FLOAT_EQ(shapes.poses[0].axisX.y, given.m10);
  EXPECT_FLOAT_EQ(shapes.poses[0].axisY.x, given.m01);
  // If these two elements were equal, the transposition check above would pass either way.
  EXPECT_NE(given.m01, given.m10);
  EXPECT_NEAR(shapes.poses[1].axisX.x, 1.0f, 0.0f);  // no block: identity

  const nx::BodyDesc* body = layout->GetBodyDesc();
  EXPECT_EQ(body->mass, 12.0f);
  // The mass position 0,1,0 is a length and so doubles to 0,2,0.
  EXPECT_EQ(body->massLocalPosition, (nx::Vec3{0, 2, 0}));
  EXPECT_EQ(body->linearDamping, 0.5f);
  EXPECT_EQ(body->angularDamping, 0.75f);
  // Of the three FreezeAxis calls just axis 2 counts; 3 and -1 lie outside 0 to 2 and must set no
  // flag.
  EXPECT_EQ(body->flags & (nx::kBodyFrozenRotX | nx::kBodyFrozenRotY | nx::kBodyFrozenRotZ), nx::kBodyFrozenRotZ);
  EXPECT_TRUE(layout->IsKinematic());  // read after the skipped bracketed groups
  EXPECT_EQ(layout->m_userValue, 77);
  layout->Release();
  iron->Release();
}

TEST_F(PhysicsScript, OddTextEndsOrSkipsWithoutHangingOrReadingPast) {
  const char* texts[] = {
      "",
      "box",
      "box(",
      "box(\"x\"",
      "material(\"m\") {",
      "material(\"m\") { staticFriction 1",
      "mass",
      "userdata",
      "(((((",
      "{ { }",
      "/* open comment",
      "// only a comment",
      "sphere(\"m\", 1 2 3, ) { Rotate",
      "\"quote",
      "123 box",
      "material(\"m\") { / ; ' \" }",
  };
  for (const char* text : texts) {
    // The loop has no expectations of its own. It passes if each load returns, and the trace names
    // the text if something inside fails.
    SCOPED_TRACE(text);
    CPskActorLayout* layout = m_main->CreateActorLayout("odd", true, false, 10);
    layout->LoadFromScript(text, 1.0f);
    layout->Release();
  }
  // "userdata" followed by no digits stores 0.
  CPskActorLayout* layout = m_main->CreateActorLayout("odd", true, false, 10);
  // Starting from 5 shows that 0 is really stored, not simply left over.
  layout->m_userValue = 5;
  layout->LoadFromScript("userdata x", 1.0f);
  EXPECT_EQ(layout->m_userValue, 0);
  layout->Release();
  while (CPskMaterial* m = m_main->FindMaterial("m")) m->Release();
}

TEST(PhysicsScriptParser, KeywordsBlocksAndNames) {
  CPskScriptParser parser("MassPosition /* c */ // line\n FREEZEAXIS end box");
  // Keywords match in any case, and both comment styles are skipped between them.
  EXPECT_EQ(parser.ReadKeyword(), CPskScriptParser::kMassPosition);
  EXPECT_EQ(parser.ReadKeyword(), CPskScriptParser::kFreezeAxis);
  EXPECT_EQ(parser.ReadKeyword(), CPskScriptParser::kNone);  // "end" is no keyword
  EXPECT_EQ(CPskScriptParser::KeywordFromName("pointonline"), CPskScriptParser::kPointOnLine);
  EXPECT_EQ(CPskScriptParser::KeywordFromName("wheels"), CPskScriptParser::kNone);
  CPskScriptParser block(" a { b /* c */ } d } rest");
  // The opening brace counts as already consumed. Braces inside are paired off, so the first }
  // closes the inner block and the second ends the text. The comment is returned untouched, and
  // the final brace is left out.
  EXPECT_EQ(block.ReadBlockText(), " a { b /* c */ } d ");
}
