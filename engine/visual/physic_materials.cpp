/*
 * Turns lines of text into physics materials and lists the ones it made. One parser holds the
 * cursor, and CLineReader works on that same cursor by reference, refusing any number that lies
 * past the current line's end. ReadPhysicMaterials takes the user value and name from the parser
 * directly and the nine values through the line reader. The physics system is touched only after a
 * whole line has been read.
 */
#include "engine/visual/physic_materials.h"

#include <cstdint>

#include "code_shared/base/script_parser.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"

namespace Visual {

namespace {

constexpr float kSameAsFirstAxis = -1.0f;
constexpr int kFlagCount = 6;

// The tokenizer's number reads succeed on an empty run; a value counts only
// when a digit was consumed on the line where the material started.
class CLineReader {
 public:
  explicit CLineReader(CUtlScriptParser& parser) : m_parser(parser) {}

  bool OnSameLine() {
    if (!m_parser.SkipWhitespace(true)) return false;
    return !m_parser.IsChar('\n');
  }
  bool ReadInt(int32_t& out) {
    if (!OnSameLine() || !StartsNumber()) return false;
    return m_parser.ReadInt(out);
  }
  bool ReadFloat(float& out) {
    if (!OnSameLine() || !StartsNumber()) return false;
    return m_parser.ReadFloat(out);
  }

 private:
  // A sign or point needs a digit or point behind it: "-5" and "-.5" pass, a lone "-" does not.
  bool StartsNumber() const {
    char next = 0;
    if (m_parser.IsDigit()) return true;
    if (!m_parser.IsChar('-') && !m_parser.IsChar('+') && !m_parser.IsChar('.')) return false;
    return m_parser.PeekNext(next) && (CBaseStringParser::IsDigitChar(next) || next == '.');
  }

  CUtlScriptParser& m_parser;
};

}  // namespace

void ReadPhysicMaterials(const std::string& text, CPskMain& physics, std::vector<CPskMaterial*>& out) {
  CUtlScriptParser parser(text);
  CLineReader line(parser);
  while (parser.SkipWhitespace(false)) {
    parser.SkipComments();
    if (!parser.SkipWhitespace(false)) break;
    int32_t userValue = 0;
    std::string name;
    if (!parser.IsDigit() && !parser.IsChar('-') && !parser.IsChar('+')) break;
    if (!parser.ReadInt(userValue) || !parser.SkipWhitespace(true) || (!parser.IsChar('"') && !parser.IsChar('\'')) ||
        !parser.ReadQuotedString(name) || name.empty()) {
      break;
    }
    float values[3] = {0.0f, 0.0f, 0.0f};
    int32_t flags[kFlagCount] = {};
    bool complete = true;
    // After the first failed read the && stops further reads, so the cursor stays on the short
    // line.
    for (float& value : values) complete = complete && line.ReadFloat(value);
    for (int32_t& flag : flags) complete = complete && line.ReadInt(flag);
    // Looking the name up first keeps an existing material's values; of two lines with one name,
    // the first wins.
    if (complete && physics.FindMaterial(name) == nullptr) {
      CPskMaterial* material = physics.GetMaterial(name);
      if (material != nullptr) {
        material->SetStaticFriction(values[0], kSameAsFirstAxis);
        material->SetDynamicFriction(values[1], kSameAsFirstAxis);
        material->SetRestitution(values[2]);
        material->m_userValue = userValue;
        uint32_t filter = 0;
        for (int i = 0; i < kFlagCount; ++i) {
          // Flags 1 0 1 0 0 0 set bits 0 and 2, giving 5; a flag of 7 counts like 1.
          if (flags[i] != 0) filter |= 1u << i;
        }
        material->m_filterFlags = filter;
        out.push_back(material);
      }
    }
    // A short line leaves the cursor on its own line end, so the next line
    // is read afresh either way.
    if (!parser.SkipLine()) break;
  }
}

}  // namespace Visual
