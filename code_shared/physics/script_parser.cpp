/*
 * Reads the physics description text: keywords, bracketed blocks, materials and shapes. Callers
 * loop on ReadKeyword until it gives kNone and hand each keyword to its reader, which moves the
 * cursor past what it used. Shape readers share one path: ReadShapeStart takes the material name
 * and position, the reader its own sizes, and ReadShapeEnd finds the material and reads the
 * optional block. LoadFromScript runs this loop over one actor's block and fills the actor layout.
 */
#include "code_shared/physics/script_parser.h"

#include <cmath>

#include "code_shared/base/keyword.h"
#include "code_shared/base/text_util.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"

namespace {

constexpr CBaseKeyword kKeywords[] = {
    {"wheel", 1},          {"material", 0},  {"box", 2},          {"capsule", 4},    {"sphere", 3},
    {"gears", 5},          {"reference", 6}, {"massposition", 7}, {"mass", 8},       {"angulardamping", 10},
    {"lineardamping", 11}, {"density", 9},   {"freezeAxis", 12},  {"kinematic", 13}, {"userdata", 14},
    {"actor", 15},         {"joint", 16},    {"spherical", 17},   {"revolute", 18},  {"pointonline", 19},
    {"prismatic", 20},     {"end", -1},
};

constexpr CBaseKeyword kMaterialProperties[] = {
    {"disableFriction", PskFourCC("dsfr")}, {"restitution", PskFourCC("rsti")}, {"staticFriction", PskFourCC("stfr")},
    {"dynamicFriction", PskFourCC("dyfr")}, {"anisotropy", PskFourCC("ansi")},  {"end", -1},
};

constexpr CBaseKeyword kShapeBlock[] = {{"Rotate", PskFourCC("rota")}, {"end", -1}};

CPskMain* Physics() { return CPskMain::Instance; }

}  // namespace

// Code 0 is a real keyword, material, so only negative codes count as unknown.
int32_t CPskScriptParser::KeywordFromName(const std::string& word) {
  const int32_t code = LookupKeyword(word, kKeywords);
  return code < 0 ? kNone : code;
}

// The cursor must be on the opening bracket. Only that kind of bracket is counted: in "(a(b)c)"
// the depth goes 1, 2, 1, 0 and the cursor ends after the last one. A group that is never closed
// runs to the end of the text.
void CPskScriptParser::SkipBracketedGroup() {
  const char open = Current();
  const char close = open == '(' ? ')' : '}';
  int32_t depth = 0;
  while (!IsAtEnd()) {
    const char c = Current();
    Advance();
    if (c == open) ++depth;
    if (c == close && --depth == 0) return;
  }
}

// Gives the next keyword, passing over spaces, comments and whole bracketed groups. An unknown
// word or other character gives kNone just as the end of the text does, so it ends the caller's
// loop.
int32_t CPskScriptParser::ReadKeyword() {
  for (;;) {
    if (IsAtEnd()) return kNone;
    if (IsAlpha()) {
      std::string word;
      ReadIdentifier(word);
      MakeLowerCase(word);
      return KeywordFromName(word);
    }
    if (IsSpace() || IsChar('/')) {
      if (!SkipWhitespace(false) || !SkipComments()) return kNone;
      continue;
    }
    if (IsChar('(') || IsChar('{')) {
      // This passes over the arguments and block of a keyword the caller ignored or gave up on.
      SkipBracketedGroup();
      continue;
    }
    return kNone;
  }
}

// Expects the opening brace to be consumed already, hence the depth of 1. From "a{b}c}d" it
// returns "a{b}c" and leaves the cursor on the d; without a closing brace it returns the rest of
// the text.
std::string CPskScriptParser::ReadBlockText() {
  std::string text;
  int32_t depth = 1;
  while (!IsAtEnd()) {
    const char c = Current();
    Advance();
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) break;
    text.push_back(c);
  }
  return text;
}

// Callers fill in the position beforehand and count on it being kept, so only the axes may change
// here.
void CPskScriptParser::AxesFromDegrees(const float degrees[3], CMatTransform& pose) {
  CMatMatrix33 rotation;
  rotation.RotationEuler(CMatVector3(degrees[0] * kPskDegreesToRadians, degrees[1] * kPskDegreesToRadians,
                                     degrees[2] * kPskDegreesToRadians));
  pose.SetRotation(rotation);
}

// Changes the named material directly, one property at a time, so the values set before a broken
// end of the block remain.
void CPskScriptParser::ReadMaterial() {
  if (!OpenBlock(true)) return;
  std::string name;
  ReadQuotedString(name);  // a missing name stays empty; reading goes on
  if (!CloseBlock(true)) return;
  if (!OpenBlock(false)) return;
  CPskMaterial* material = Physics() != nullptr ? Physics()->GetMaterial(name) : nullptr;
  for (;;) {
    if (!SkipWhitespace(false)) return;
    if (IsChar('}')) {
      Advance();
      return;
    }
    std::string word;
    ReadIdentifier(word);
    const int32_t property = word.empty() ? -1 : LookupKeyword(word, kMaterialProperties);
    float v[3] = {0, 0, 0};
    // Without a material the lines are still passed over, so the cursor reaches the closing brace.
    // An unknown property costs only the rest of its line.
    if (material == nullptr || property < 0) {
      if (!SkipLine()) return;
    } else if (property == PskFourCC("stfr")) {
      // A second number of -1 makes the setter use the first for both axes. If the numbers can't
      // be read, the old friction stays.
      if (ReadFloat2(v)) material->SetStaticFriction(v[0], v[1]);
    } else if (property == PskFourCC("dyfr")) {
      if (ReadFloat2(v)) material->SetDynamicFriction(v[0], v[1]);
    } else if (property == PskFourCC("rsti")) {
      if (ReadFloat(v[0])) material->SetRestitution(v[0]);
    } else if (property == PskFourCC("ansi")) {
      if (ReadFloat3(v)) material->SetAnisotropyDirection(CMatVector3(v[0], v[1], v[2]));
    } else if (property == PskFourCC("dsfr")) {
      material->DisableFriction();
    }
  }
}

// Stops right after the comma behind the position, where the sizes of the shape begin.
bool CPskScriptParser::ReadShapeStart(float scale, std::string& material, CMatTransform& pose) {
  if (!OpenBlock(true)) return false;
  ReadQuotedString(material);
  if (!SkipComma()) return false;
  pose = kMatIdentityTransform;
  float p[3] = {0, 0, 0};
  ReadFloat3(p);
  if (!SkipComma()) return false;
  pose.position = CMatVector3(p[0], p[1], p[2]) * scale;
  return true;
}

bool CPskScriptParser::ReadShapeEnd(const std::string& materialName, CPskMaterial*& material, CMatTransform& pose) {
  if (!CloseBlock(true)) return false;
  material = Physics() != nullptr ? Physics()->FindMaterial(materialName) : nullptr;
  // A shape whose material isn't found is dropped. Its block is still unread at this point, and
  // the next ReadKeyword skips it as a bracketed group.
  if (material == nullptr) return false;
  // The block with the rotation is optional, so a shape without one is complete.
  if (!OpenBlock(false)) return true;
  for (;;) {
    if (!SkipWhitespace(false)) return true;
    if (IsChar('}')) {
      Advance();
      return true;
    }
    std::string word;
    ReadIdentifier(word);
    float angles[3] = {0, 0, 0};
    if (!word.empty() && LookupKeyword(word, kShapeBlock) == PskFourCC("rota")) {
      if (ReadFloat3(angles)) AxesFromDegrees(angles, pose);
    } else if (!SkipLine()) {
      return true;
    }
  }
}

// The outputs can be changed even when the result is false, so they count only after true. Sizes
// are scaled like the position: 10, 20, 30 at a scale of 0.5 gives 5, 10, 15.
bool CPskScriptParser::ReadBox(float scale, CPskMaterial*& material, CMatTransform& pose, CMatVector3& size) {
  std::string name;
  if (!ReadShapeStart(scale, name, pose)) return false;
  float s[3] = {0, 0, 0};
  ReadFloat3(s);
  size = CMatVector3(s[0], s[1], s[2]);
  if (!ReadShapeEnd(name, material, pose)) return false;
  size = size * scale;
  return true;
}

bool CPskScriptParser::ReadSphere(float scale, CPskMaterial*& material, CMatTransform& pose, float& radius) {
  std::string name;
  if (!ReadShapeStart(scale, name, pose)) return false;
  radius = 0.0f;
  ReadFloat(radius);
  if (!ReadShapeEnd(name, material, pose)) return false;
  radius *= scale;
  return true;
}

bool CPskScriptParser::ReadCapsule(float scale, CPskMaterial*& material, CMatTransform& pose, float& radius,
                                   float& height) {
  std::string name;
  if (!ReadShapeStart(scale, name, pose)) return false;
  radius = 0.0f;
  height = 0.0f;
  ReadFloat(radius);
  // Radius and height are separate arguments, so the comma between them is required.
  if (!SkipComma()) return false;
  ReadFloat(height);
  if (!ReadShapeEnd(name, material, pose)) return false;
  radius *= scale;
  height *= scale;
  return true;
}

// Settings are applied as they are met, so a later mass, density or damping line is passed on
// after an earlier one. An unknown word ends the reading and what was set before it stays.
void CPskActorLayout::LoadFromScript(const std::string& text, float scale) {
  CPskScriptParser parser(text);
  for (int32_t keyword = parser.ReadKeyword(); keyword != CPskScriptParser::kNone; keyword = parser.ReadKeyword()) {
    // These are made anew for every keyword, so no pose or number carries over from the shape
    // before.
    CPskMaterial* material = nullptr;
    CMatTransform pose = kMatIdentityTransform;
    float v[3] = {0, 0, 0};
    int32_t number = 0;
    switch (keyword) {
      case CPskScriptParser::kMaterial: parser.ReadMaterial(); break;
      case CPskScriptParser::kBox: {
        CMatVector3 size;
        if (parser.ReadBox(scale, material, pose, size)) AddBox(material, size, pose);
        break;
      }
      case CPskScriptParser::kSphere:
        if (parser.ReadSphere(scale, material, pose, v[0])) AddSphere(material, v[0], pose);
        break;
      case CPskScriptParser::kCapsule:
        if (parser.ReadCapsule(scale, material, pose, v[0], v[1])) AddCapsule(material, v[0], v[1], pose);
        break;
      case CPskScriptParser::kMassPosition:
        // The mass position is a length and is scaled; mass, density and damping are passed on as
        // written.
        if (parser.ReadFloat3(v)) SetMassPosition(CMatVector3(v[0], v[1], v[2]) * scale);
        break;
      case CPskScriptParser::kMass:
        if (parser.ReadFloat(v[0])) SetMass(v[0]);
        break;
      case CPskScriptParser::kDensity:
        if (parser.ReadFloat(v[0])) SetDensity(v[0]);
        break;
      case CPskScriptParser::kAngularDamping:
        if (parser.ReadFloat(v[0])) SetAngularDamping(v[0]);
        break;
      case CPskScriptParser::kLinearDamping:
        if (parser.ReadFloat(v[0])) SetLinearDamping(v[0]);
        break;
      case CPskScriptParser::kFreezeAxis:
        // The cast turns negative numbers into very large ones, so the single comparison lets
        // through just 0, 1 and 2.
        if (parser.ReadInt(number) && static_cast<uint32_t>(number) <= 2) FreezeRotation(number);
        break;
      case CPskScriptParser::kKinematic: SetKinematic(true); break;
      case CPskScriptParser::kUserData:
        if (parser.ReadInt(number)) m_userValue = number;
        break;
      // Arguments and blocks of these keywords are skipped by the next ReadKeyword.
      default: break;  // consumed and ignored
    }
  }
}
