#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/script_parser.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CPskMaterial;

// A four-character code, first character in the highest byte.
constexpr int32_t PskFourCC(const char (&c)[5]) {
  return (static_cast<int32_t>(c[0]) << 24) | (static_cast<int32_t>(c[1]) << 16) | (static_cast<int32_t>(c[2]) << 8) |
         static_cast<int32_t>(c[3]);
}

// Degrees to radians, pi / 180 in single precision.
inline constexpr float kPskDegreesToRadians = 0.017453292f;

// The tokenizer of physics description and ragdoll scripts: entry keywords
// and one reader per material and shape entry. Materials are reached
// through the process-wide physics system.
class CPskScriptParser : public CUtlScriptParser {
 public:
  enum : int32_t {
    kMaterial = 0,
    kWheel = 1,
    kBox = 2,
    kSphere = 3,
    kCapsule = 4,
    kGears = 5,
    kReference = 6,
    kMassPosition = 7,
    kMass = 8,
    kDensity = 9,
    kAngularDamping = 10,
    kLinearDamping = 11,
    kFreezeAxis = 12,
    kKinematic = 13,
    kUserData = 14,
    kActor = 15,
    kJoint = 16,
    kSpherical = 17,
    kRevolute = 18,
    kPointOnLine = 19,
    kPrismatic = 20,
    kNone = 21,
  };

  explicit CPskScriptParser(const std::string& text) : CUtlScriptParser(text) {}

  // The next entry keyword, or kNone at the end or at a word that is none.
  // A bracketed group where a keyword should be (the parameters of an
  // ignored entry, the block of a dropped shape) is passed over whole; any
  // other stray character ends the script.
  int32_t ReadKeyword();
  static int32_t KeywordFromName(const std::string& word);

  void ReadMaterial();
  bool ReadBox(float scale, CPskMaterial*& material, CMatTransform& pose, CMatVector3& size);
  bool ReadSphere(float scale, CPskMaterial*& material, CMatTransform& pose, float& radius);
  bool ReadCapsule(float scale, CPskMaterial*& material, CMatTransform& pose, float& radius, float& height);
  // The text up to the '}' closing a block whose '{' was consumed.
  std::string ReadBlockText();

  // Three angles in degrees as rotation axes.
  static void AxesFromDegrees(const float degrees[3], CMatTransform& pose);

 private:
  // "(" quoted material name "," position "," — the part all shapes share.
  bool ReadShapeStart(float scale, std::string& material, CMatTransform& pose);
  // ")" then the material and the optional "Rotate" block.
  bool ReadShapeEnd(const std::string& materialName, CPskMaterial*& material, CMatTransform& pose);
  void SkipBracketedGroup();
};
