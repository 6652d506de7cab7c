/*
 * Parses the line-based text of a logic part into the records that the writer turns into bytes.
 * The main parser splits each statement into a key and its values, and keeps track of whether an
 * object or path block is open. Statements inside a block go to that block's helper, which fills
 * the record added last. The first bad statement ends the parse with its line number, and the
 * caller's part is replaced only after the whole source has passed.
 */
#include "tools/level_stream/level_stream_source.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "code_shared/math/matrix33.h"
#include "tools/kit_files/source_lines.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"

namespace Kit::LevelStream {

namespace {

// A cursor over one statement: each read consumes text, so calls must follow the order of the
// values. Readers report failure by returning false and leave the message to the caller.
class CSourceLine {
 public:
  CSourceLine(const std::string& text, int number) : m_stream(text), m_number(number) {}

  bool Word(std::string& word) { return static_cast<bool>(m_stream >> word); }
  // Takes what is left as one value, inner spaces included, so names may hold several words.
  // Blanks at both ends are dropped, and a key with nothing after it gives an empty string.
  std::string Rest() {
    std::string rest;
    std::getline(m_stream >> std::ws, rest);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
    return rest;
  }
  // Skips blanks first, so trailing spaces do not count as another value. Skipping up to the end
  // of the text is what sets the end flag tested here.
  bool AtEnd() {
    m_stream >> std::ws;
    return m_stream.eof();
  }
  // The whole word must be a number within the limits: "12x" fails because parsing stops at the x.
  // The range is tested on the wide type before the cast, so 256 for a byte is refused instead of
  // becoming 0. On failure the value keeps its old content.
  template <class T>
  bool Integer(T& value, long long low, long long high, int base = 10) {
    std::string word;
    if (!Word(word)) return false;
    if (word.empty()) return false;
    // strtoll reports overflow through errno but does not clear it on success, so a stale error
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(word.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = static_cast<T>(parsed);
    return true;
  }
  // The value is stored before the word is checked, so "1.5x" leaves 1.5 behind and returns false.
  // Callers must go by the result.
  bool Float(float& value) {
    std::string word;
    if (!Word(word)) return false;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return *end == '\0' && !word.empty();
  }
  // Needs exactly N numbers: too few fail in the loop, too many at the end check.
  template <size_t N>
  bool Floats(std::array<float, N>& values) {
    for (float& value : values) {
      if (!Float(value)) return false;
    }
    return AtEnd();
  }
  int Number() const { return m_number; }

 private:
  std::istringstream m_stream;
  int m_number;
};

bool SourceFail(std::string& error, int line, const std::string& reason) {
  error = LineError(line, reason);
  return false;
}

// One statement inside an object block; false with the reason set.
bool ObjectStatement(CSourceLine& line, const std::string& key, ObjectRecord& object, std::string& reason) {
  bool ok = true;
  if (key == "version") {
    ok = line.Integer(object.version, 0, 255) && line.AtEnd();
  } else if (key == "id") {
    ok = line.Integer(object.id, 0, 0xFFFFFFFFLL) && line.AtEnd();
  } else if (key == "name") {
    object.name = line.Rest();
  } else if (key == "group") {
    object.group = line.Rest();
  } else if (key == "shape") {
    std::string word;
    ok = line.Word(word) && line.AtEnd();
    if (word == "box") {
      object.shape = 0;
    } else if (word == "sphere") {
      object.shape = 1;
    } else {
      // Any other word is read again as a number from 0 to 255, through a line of its own because
      // the word has already been consumed.
      CSourceLine number(word, line.Number());
      ok = ok && number.Integer(object.shape, 0, 255);
    }
  } else if (key == "position") {
    ok = line.Floats(object.position);
  } else if (key == "orientation") {
    ok = line.Floats(object.orientation);
  } else if (key == "heading") {
    float heading = 0.0f;
    ok = line.Float(heading) && line.AtEnd();
    CMatMatrix33 rotation;
    // Axis index 1 is Y. The matrix is stored row by row over the same field that "orientation"
    // fills, so whichever statement comes later wins.
    rotation.RotationCardinal(1, heading);
    object.orientation = {rotation.m00, rotation.m01, rotation.m02, rotation.m10, rotation.m11,
                          rotation.m12, rotation.m20, rotation.m21, rotation.m22};
  } else if (key == "extents") {
    ok = line.Floats(object.extents);
  } else if (key == "layer") {
    ok = line.Integer(object.layer, -32768, 32767) && line.AtEnd();
  } else if (key == "type") {
    ok = line.Integer(object.type, -32768, 32767) && line.AtEnd();
  } else if (key == "subtype") {
    ok = line.Integer(object.subtype, -32768, 32767) && line.AtEnd();
  } else if (key == "list") {
    size_t index = 0;
    ok = line.Integer(index, 0, 5);
    // The values are collected aside and moved in only when the whole line is good. "list 2 10 20"
    // sets list 2 to {10, 20}, "list 2" alone empties it, and a repeated number replaces the
    // earlier list.
    std::vector<uint32_t> values;
    while (ok && !line.AtEnd()) {
      uint32_t value = 0;
      ok = line.Integer(value, 0, 0xFFFFFFFFLL);
      values.push_back(value);
    }
    // The writer stores the length of a list in 16 bits.
    ok = ok && values.size() <= 0xFFFF;
    if (ok) object.lists[index] = std::move(values);
  } else {
    reason = "unknown object key '" + key + "'";
    return false;
  }
  if (!ok) reason = "bad value for '" + key + "'";
  return ok;
}

// Works like the object helper, but "point" and "value" add an entry each time, in source order,
// where the other keys overwrite. The name in "value" is a single word, since a number has to
// follow it.
bool PathStatement(CSourceLine& line, const std::string& key, PathRecord& path, std::string& reason) {
  bool ok = true;
  if (key == "name") {
    path.name = line.Rest();
  } else if (key == "second_name") {
    path.secondName = line.Rest();
  } else if (key == "values") {
    ok = line.Integer(path.value1, 0, 0xFFFFFFFFLL) && line.Integer(path.value2, 0, 0xFFFFFFFFLL) && line.AtEnd();
  } else if (key == "point") {
    std::array<float, 3> point{};
    ok = line.Floats(point);
    if (ok) path.points.push_back(point);
  } else if (key == "value") {
    std::string name;
    uint32_t value = 0;
    ok = line.Word(name) && line.Integer(value, 0, 0xFFFFFFFFLL) && line.AtEnd();
    if (ok) path.namedValues.emplace_back(name, value);
  } else {
    reason = "unknown path key '" + key + "'";
    return false;
  }
  if (!ok) reason = "bad value for '" + key + "'";
  return ok;
}

}  // namespace

bool ParseLogicPartSource(const std::string& source, LogicPart& part, std::string& error, const std::string& folder) {
  LogicPart result;
  // The open block decides how a key is read. Blocks do not nest: "object" inside an open block
  // reaches that block's helper and fails as an unknown key.
  enum class Block { kNone, kObject, kPath } block = Block::kNone;
  int number = 0;
  for (const SourceLine& statement : ReadSourceLines(source)) {
    number = statement.number;
    CSourceLine line(statement.text, number);
    std::string key;
    line.Word(key);
    std::string reason;
    if (key == "end") {
      if (block == Block::kNone || !line.AtEnd()) return SourceFail(error, number, "'end' outside a block");
      block = Block::kNone;
    } else if (block == Block::kObject) {
      // This branch stands before the top-level keys, so "version" inside an object sets the
      // object's version and not the level's.
      if (!ObjectStatement(line, key, result.objects.back(), reason)) return SourceFail(error, number, reason);
    } else if (block == Block::kPath) {
      if (!PathStatement(line, key, result.paths.back(), reason)) return SourceFail(error, number, reason);
    } else if (key == "object" && line.AtEnd()) {
      result.objects.emplace_back();
      block = Block::kObject;
    } else if (key == "path" && line.AtEnd()) {
      result.paths.emplace_back();
      block = Block::kPath;
    } else if (key == "version") {
      if (!line.Integer(result.version, 1, 4) || !line.AtEnd())
        return SourceFail(error, number, "version must be 1 to 4");
    } else if (key == "navmesh") {
      std::vector<uint8_t> payload;
      while (!line.AtEnd()) {
        uint8_t byte = 0;
        std::string word;
        line.Word(word);
        // Each word is parsed alone in base 16: "0A" gives 10, while "100" is 256 and fails.
        CSourceLine hex(word, number);
        if (!hex.Integer(byte, 0, 255, 16)) return SourceFail(error, number, "bad navmesh byte '" + word + "'");
        payload.push_back(byte);
      }
      result.hasNavMesh = true;
      result.navMeshData = MakeNavMeshBlob(payload);
    } else if (key == "navmesh_source") {
      const std::string name = line.Rest();
      // A name that starts with '/' is used as it stands, as is any name when no folder is given.
      // Otherwise folder "a/b" and name "c" give "a/b/c".
      const std::string path = name.empty() || name.front() == '/' || folder.empty() ? name : folder + "/" + name;
      NavMeshSource mesh;
      std::vector<uint8_t> tile;
      std::string reason;
      // The tests run left to right, so an empty name fails before a file is read, and a tile is
      // built only from a mesh that was read.
      if (name.empty() || !ReadNavMeshSourceFile(path, mesh, reason) || !BuildNavTile(mesh, tile, reason)) {
        return SourceFail(error, number, name.empty() ? "navmesh_source needs a file name" : reason);
      }
      result.hasNavMesh = true;
      result.navMeshData = MakeNavMeshBlob(tile);
    } else {
      return SourceFail(error, number, "unknown statement '" + key + "'");
    }
  }
  // The remaining checks concern the source as a whole, so they report its last line.
  number = LastLineNumber(source);
  if (block != Block::kNone) return SourceFail(error, number, "block not closed with 'end'");
  // Checked at the end because "version" may come after the blocks. The writer leaves out objects
  // below version 2 and paths below 3, so without these tests they would vanish silently.
  if (result.version < 2 && !result.objects.empty())
    return SourceFail(error, number, "objects need version 2 or later");
  if (result.version < 3 && !result.paths.empty()) return SourceFail(error, number, "paths need version 3 or later");
  part = std::move(result);
  return true;
}

}  // namespace Kit::LevelStream
