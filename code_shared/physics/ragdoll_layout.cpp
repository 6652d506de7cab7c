/*
 * Reads a ragdoll description from text and keeps it as a pattern from which ragdolls are made.
 * The layout's constructor walks the keywords, turning actor blocks into actor layouts with rest
 * poses and joint blocks into joint layouts that refer to actors by index. Names are resolved
 * while reading, so an actor has to stand in the text before the joints that use it. CreateJoint
 * later clones a joint's template and moves it to the ragdoll's transform.
 */
#include "code_shared/physics/ragdoll_layout.h"

#include <algorithm>

#include "code_shared/base/keyword.h"
#include "code_shared/base/text_util.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/joint.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/script_parser.h"

namespace {

// The codes must not be negative, because ReadScript takes a negative result for an unknown word
// and stops.
constexpr CBaseKeyword kJointKeywords[] = {
    {"anchor", PskFourCC("acnh")},         {"axis", PskFourCC("axis")},
    {"angularlimits", PskFourCC("anlt")},  {"setspring", PskFourCC("ensp")},
    {"setprojection", PskFourCC("stpr")},  {"settwist", PskFourCC("sttw")},
    {"setswing", PskFourCC("stsw")},       {"settwistspring", PskFourCC("stsp")},
    {"setswingspring", PskFourCC("stss")}, {"end", -1},
};

constexpr float kPi = 3.1415927f;

// Brings hardness and restitution into 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0.
float Clamp01(float value) { return std::min(std::max(value, 0.0f), 1.0f); }

// A limit read as (half turns, hardness, restitution).
CMatVector3 HalfTurnLimit(const float v[3]) { return CMatVector3(v[0] * kPi, Clamp01(v[1]), Clamp01(v[2])); }

}  // namespace

// Only spherical and revolute joints get a template. For the other kinds, or without a physics
// system, it stays null and CreateJoint makes nothing.
CPskRagdollJointLayout::CPskRagdollJointLayout(int32_t kind, const std::string& name) : m_name(name), m_kind(kind) {
  CPskMain* physics = CPskMain::Instance;
  if (physics == nullptr) return;
  if (kind == CPskJoint::kTypeSpherical) m_template = physics->CreateSphericalJoint();
  if (kind == CPskJoint::kTypeRevolute) m_template = physics->CreateRevoluteJoint();
}

CPskRagdollJointLayout::~CPskRagdollJointLayout() {
  if (m_template != nullptr) m_template->Release();
}

// Reads settings until the text ends or a word is not known; whatever follows an unknown word is
// not read. Only the anchor is a length in model space, so only it is scaled.
void CPskRagdollJointLayout::ReadScript(const std::string& text, float scale) {
  CPskScriptParser parser(text);
  // The casts give null for a template of another kind and for no template. A setting that doesn't
  // fit the joint still has its numbers read, which keeps the parser in step, and is then dropped.
  auto* spherical = dynamic_cast<CPskSphericalJoint*>(m_template);
  auto* revolute = dynamic_cast<CPskRevoluteJoint*>(m_template);
  for (;;) {
    if (!parser.SkipWhitespace(false) || !parser.SkipComments()) return;
    std::string word;
    parser.ReadIdentifier(word);
    const int32_t keyword = word.empty() ? -1 : LookupKeyword(word, kJointKeywords);
    if (keyword < 0) return;
    float v[6] = {0, 0, 0, 0, 0, 0};
    if (keyword == PskFourCC("acnh")) {
      parser.ReadFloat3(v);
      m_anchor = CMatVector3(v[0], v[1], v[2]) * scale;
    } else if (keyword == PskFourCC("axis")) {
      parser.ReadFloat3(v);
      CMatVector3 axis(v[0], v[1], v[2]);
      const float length = axis.Length();
      // An axis too short to normalise is kept as written, which avoids a division by zero. (0, 0,
      // 2) becomes (0, 0, 1).
      if (length > 1.1920929e-7f) axis = axis / length;
      m_axis = axis;
    } else if (keyword == PskFourCC("anlt")) {
      parser.ReadFloat2(v);
      // Revolute limits are written in degrees, unlike the twist and swing limits, which are in
      // half turns.
      if (revolute != nullptr) revolute->SetLimit(v[0] * kPskDegreesToRadians, v[1] * kPskDegreesToRadians);
    } else if (keyword == PskFourCC("ensp")) {
      parser.ReadFloat3(v);
      if (spherical != nullptr) spherical->SetJointSpring(v[0], v[1], v[2]);
    } else if (keyword == PskFourCC("stpr")) {
      parser.ReadFloat(v[0]);
      if (m_template != nullptr) m_template->SetProjection(false, v[0]);
    } else if (keyword == PskFourCC("sttw")) {
      parser.ReadFloat3(v);
      parser.ReadFloat3(v + 3);
      // Each triple is an angle, hardness and restitution; an angle of 0.25 half turns becomes
      // about 0.785 radians.
      if (spherical != nullptr) spherical->SetTwistLimit(HalfTurnLimit(v), HalfTurnLimit(v + 3));
    } else if (keyword == PskFourCC("stsw")) {
      parser.ReadFloat3(v);
      if (spherical != nullptr) spherical->SetSwingLimit(HalfTurnLimit(v));
    } else if (keyword == PskFourCC("stsp")) {
      parser.ReadFloat2(v);
      if (spherical != nullptr) spherical->SetTwistSpring(v[0], v[1]);
    } else if (keyword == PskFourCC("stss")) {
      parser.ReadFloat2(v);
      if (spherical != nullptr) spherical->SetSwingSpring(v[0], v[1]);
    }
  }
}

// The clone leaves the template untouched for the next ragdoll and belongs to the caller, who
// releases it.
CPskJoint* CPskRagdollJointLayout::CreateJoint(CPskActor* actorA, CPskActor* actorB,
                                               const CMatTransform& transform) const {
  if (m_template == nullptr) return nullptr;
  CPskJoint* joint = m_template->Clone();
  joint->SetActors(actorA, actorB);
  // The anchor is a point and takes the whole transform; the axis is a direction and is only
  // rotated.
  joint->SetGlobalAnchor(transform.TransformPoint(m_anchor));
  joint->SetGlobalAxis(transform.RotateVector(m_axis));
  joint->Update();
  return joint;
}

// An entry with a malformed header is dropped, and reading goes on from where the parser stopped.
CPskRagdollLayout::CPskRagdollLayout(const std::string& text, float scale) {
  CPskMain* physics = CPskMain::Instance;
  CPskScriptParser parser(text);
  for (int32_t keyword = parser.ReadKeyword(); keyword != CPskScriptParser::kNone; keyword = parser.ReadKeyword()) {
    if (keyword == CPskScriptParser::kMaterial) {
      parser.ReadMaterial();
    } else if (keyword == CPskScriptParser::kActor) {
      std::string name;
      float p[3] = {0, 0, 0};
      if (!parser.OpenBlock(true) || !parser.ReadQuotedString(name) || !parser.SkipComma() || !parser.ReadFloat3(p))
        continue;
      CMatTransform pose = kMatIdentityTransform;
      pose.position = CMatVector3(p[0], p[1], p[2]) * scale;
      // The angles are optional: a comma after the position announces them, and without one the
      // actor keeps identity axes.
      if (parser.SkipWhitespace(false) && parser.IsChar(',')) {
        float angles[3] = {0, 0, 0};
        parser.Advance();
        if (!parser.ReadFloat3(angles)) continue;
        CPskScriptParser::AxesFromDegrees(angles, pose);
      }
      if (!parser.CloseBlock(true) || !parser.OpenBlock(false)) continue;
      MakeLowerCase(name);
      CPskActorLayout* layout = physics != nullptr ? physics->CreateActorLayout(name, false, false, 2) : nullptr;
      // The block is read even when no layout was made, so that its contents aren't taken for
      // keywords of the description.
      const std::string body = parser.ReadBlockText();
      if (layout == nullptr) continue;
      // The size before the push is the index the new entry will get. If a name comes twice, both
      // actors stay but the name leads to the later one.
      m_names[name] = static_cast<int32_t>(m_actors.size());
      m_actors.push_back(CActorEntry{layout, pose});
      layout->LoadFromScript(body, scale);
    } else if (keyword == CPskScriptParser::kJoint) {
      std::string name, kindWord, first, second;
      if (!parser.OpenBlock(true) || !parser.ReadQuotedString(name) || !parser.SkipComma()) continue;
      parser.ReadIdentifier(kindWord);
      if (!parser.SkipComma()) continue;
      parser.ReadQuotedString(first);
      if (!parser.SkipComma()) continue;
      parser.ReadQuotedString(second);
      MakeLowerCase(name);
      MakeLowerCase(kindWord);
      // A kind word that isn't one of the three cases below makes a spherical joint.
      int32_t kind = CPskJoint::kTypeSpherical;
      switch (CPskScriptParser::KeywordFromName(kindWord)) {
        case CPskScriptParser::kRevolute: kind = CPskJoint::kTypeRevolute; break;
        case CPskScriptParser::kPointOnLine: kind = CPskJoint::kTypePointOnLine; break;
        case CPskScriptParser::kPrismatic: kind = CPskJoint::kTypePrismatic; break;
        default: break;
      }
      if (!parser.CloseBlock(true) || !parser.OpenBlock(false)) continue;
      auto* joint = new CPskRagdollJointLayout(kind, name);
      joint->ReadScript(parser.ReadBlockText(), scale);
      // With "Pelvis" read first and "Spine" second, a joint between "pelvis" and "spine" stores 0
      // and 1. A name not found stores -1, and CPskRagdoll leaves that joint empty.
      m_joints.push_back(CJointEntry{FindActor(first), FindActor(second), joint});
    }
  }
}

CPskRagdollLayout::~CPskRagdollLayout() {
  // Actor layouts are given up through Release, while the joint layouts were made with new here
  // and are deleted.
  for (CActorEntry& actor : m_actors) actor.m_layout->Release();
  for (CJointEntry& joint : m_joints) delete joint.m_joint;
}

int32_t CPskRagdollLayout::FindActor(const std::string& name) const {
  std::string key = name;
  MakeLowerCase(key);
  auto found = m_names.find(key);
  return found != m_names.end() ? found->second : -1;
}
