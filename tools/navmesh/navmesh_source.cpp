/*
 * Turns a line-based text description of floors, solids and links into a NavMeshSource. A Reader
 * takes one line at a time, picks the statement by its first word and adds to the source or
 * changes its settings. The current area and link flags live in the reader, so they apply to the
 * lines that follow. An obj or include statement parses the other file with a new Reader that
 * writes into the same NavMeshSource. The first bad line ends the reading, and what was read
 * before it stays in the source.
 */
#include "tools/navmesh/navmesh_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kit_files/kit_files.h"
#include "tools/kit_files/source_lines.h"

namespace navmesh_source {

// A strip marks floor at any height a source builds.
constexpr float kStripReach = 100000.0f;

class Reader {
 public:
  Reader(const std::string& folder, NavMeshSource& source) : m_folder(folder), m_source(source) {}

  // `objOnly`: an OBJ file, where only v and f count.
  bool Parse(const std::string& text, const std::string& where, bool objOnly, std::string& error);

 private:
  bool Statement(const std::string& key, bool objOnly, std::string& reason);
  // A word counts only when strtof uses all of it: "1.5x" fails, as do overflow, "inf" and "nan".
  // The value may be written even when the answer is false.
  bool Float(float& value) {
    std::string word;
    if (!(m_line >> word)) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(word.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(value);
  }
  bool Floats(float* values, int count) {
    for (int i = 0; i < count; ++i) {
      if (!Float(values[i])) return false;
    }
    return true;
  }
  bool Integer(long long& value, long long low, long long high) {
    std::string word;
    if (!(m_line >> word)) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(word.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && value >= low && value <= high;
  }
  // Skips blanks first, so trailing spaces are no extra argument. A word that is left stays
  // unread, which lets callers try it as an optional argument.
  bool AtEnd() {
    m_line >> std::ws;
    return m_line.eof();
  }
  bool Face(std::string& reason);
  bool Include(std::string& reason);
  bool IncludeSource(std::string& reason);
  bool ReadNamedFile(const char* statement, std::string& name, std::string& contents, std::string& reason);

  std::string m_folder;
  NavMeshSource& m_source;
  std::istringstream m_line;
  // Starts empty for each file, so a face's numbers count from that file's own first vertex. If
  // the source already holds 8 vertices, entry 0 for an OBJ file is 8.
  std::vector<int32_t> m_fileVerts;  // this file's vertices, as indices into the source
  uint8_t m_area = 1;
  uint16_t m_flags = 1;
  int m_depth = 0;
  int m_sourceDepth = 0;
};

// Sources that include each other are cut off here.
constexpr int kMaxSourceDepth = 8;

bool Reader::Parse(const std::string& text, const std::string& where, bool objOnly, std::string& error) {
  for (const Kit::SourceLine& line : Kit::ReadSourceLines(text)) {
    // Reading the previous line can leave the stream in its end state, which str() does not reset;
    // without clear() the reads of this line would then fail.
    m_line.clear();
    m_line.str(line.text);
    std::string key;
    m_line >> key;
    std::string reason;
    if (!Statement(key, objOnly, reason)) {
      if (error.empty()) error = where + Kit::LineError(line.number, reason);
      return false;
    }
  }
  return true;
}

bool Reader::Face(std::string& reason) {
  std::vector<int32_t> corners;
  std::string word;
  while (m_line >> word) {
    char* end = nullptr;
    errno = 0;
    const long long index = std::strtoll(word.c_str(), &end, 10);
    // A slash ends the number, so "7/2/5" means vertex 7 and the rest is ignored.
    if (end == word.c_str() || (*end != '\0' && *end != '/') || errno != 0) {
      reason = "bad face vertex '" + word + "'";
      return false;
    }
    const long long count = static_cast<long long>(m_fileVerts.size());
    // With four vertices read, 1 gives position 0 and -1 gives 4 - 1 = 3. Only vertices above the
    // face in the file can be named.
    const long long position = index > 0 ? index - 1 : count + index;
    if (index == 0 || position < 0 || position >= count) {
      reason = "face vertex " + word + " out of range";
      return false;
    }
    corners.push_back(m_fileVerts[size_t(position)]);
  }
  if (corners.size() < 3) {
    reason = "a face needs three vertices";
    return false;
  }
  // A fan over the polygon, in its own winding.
  for (size_t i = 1; i + 1 < corners.size(); ++i) {
    // Corners 0 1 2 3 give the triangles 0 1 2 and 0 2 3. One area goes in per triangle, since
    // BuildNavTile refuses lists of unequal length.
    m_source.tris.insert(m_source.tris.end(), {corners[0], corners[i], corners[i + 1]});
    m_source.triAreas.push_back(m_area);
  }
  return true;
}

bool Reader::ReadNamedFile(const char* statement, std::string& name, std::string& contents, std::string& reason) {
  std::getline(m_line >> std::ws, name);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) name.pop_back();
  if (name.empty()) {
    reason = std::string(statement) + " needs a file name";
    return false;
  }
  const std::string path = name.front() == '/' || m_folder.empty() ? name : m_folder + "/" + name;
  return Kit::ReadInputFile(path, contents, reason);
}

bool Reader::Include(std::string& reason) {
  if (m_depth > 0) {
    reason = "obj inside an OBJ file";
    return false;
  }
  std::string name;
  std::string contents;
  if (!ReadNamedFile("obj", name, contents, reason)) return false;
  Reader inner(m_folder, m_source);
  inner.m_area = m_area;
  inner.m_depth = m_depth + 1;
  std::string error;
  if (!inner.Parse(contents, name + " ", true, error)) {
    reason = error;
    return false;
  }
  return true;
}

bool Reader::IncludeSource(std::string& reason) {
  std::string name;
  std::string contents;
  if (!ReadNamedFile("include", name, contents, reason)) return false;
  // The top source has depth 0, so eight nested includes work and a ninth is refused. That also
  // ends a file that includes itself.
  if (m_sourceDepth >= kMaxSourceDepth) {
    reason = "includes nested too deep";
    return false;
  }
  // Unlike an OBJ file, an included source starts with area 1 and link flags 1, not the current
  // ones. It keeps the same folder, so file names inside it are relative to the first source's
  // folder, not to its own.
  Reader inner(m_folder, m_source);
  inner.m_sourceDepth = m_sourceDepth + 1;
  std::string error;
  if (!inner.Parse(contents, name + " ", false, error)) {
    reason = error;
    return false;
  }
  return true;
}

bool Reader::Statement(const std::string& key, bool objOnly, std::string& reason) {
  // Left unset: the checks on f stand behind Floats in each condition, so && skips them when a
  // number is missing.
  float f[7];
  long long n = 0;
  bool ok = true;
  if (key == "v") {
    ok = Floats(f, 3);  // OBJ allows a fourth (w) value: ignored
    if (ok) {
      m_fileVerts.push_back(int32_t(m_source.verts.size() / 3));
      m_source.verts.insert(m_source.verts.end(), f, f + 3);
      return true;
    }
  } else if (key == "f") {
    return Face(reason);
  } else if (objOnly) {
    return true;  // normals, texture coordinates, groups, materials
  } else if (key == "cell") {
    ok = Floats(f, 2) && AtEnd() && f[0] > 0.0f && f[1] > 0.0f;
    if (ok) {
      m_source.cellSize = f[0];
      m_source.cellHeight = f[1];
    }
  } else if (key == "agent") {
    ok = Floats(f, 3) && AtEnd() && f[0] >= 0.0f && f[1] > 0.0f && f[2] >= 0.0f;
    if (ok) {
      m_source.agentRadius = f[0];
      m_source.agentHeight = f[1];
      m_source.agentClimb = f[2];
    }
  } else if (key == "slope") {
    ok = Floats(f, 1) && AtEnd() && f[0] >= 0.0f && f[0] < 90.0f;
    if (ok) m_source.maxSlope = f[0];
  } else if (key == "flags") {
    ok = Integer(n, 0, 0xFFFF) && AtEnd();
    // Goes to two places: polyFlags is one value for the whole source, so the last flags statement
    // read decides it, while m_flags is copied into each link that follows.
    if (ok) m_source.polyFlags = m_flags = uint16_t(n);
  } else if (key == "area") {
    // Zero is Recast's code for no floor, and Detour keeps an area in six bits, hence 1 to 63.
    ok = Integer(n, 1, 63) && AtEnd();
    if (ok) m_area = uint8_t(n);
  } else if (key == "obj") {
    return Include(reason);
  } else if (key == "include") {
    return IncludeSource(reason);
  } else if (key == "ground") {
    ok = Floats(f, 5) && AtEnd();
    if (ok) m_source.floors.push_back({f[0], f[1], f[2], f[3], f[4], m_area});
  } else if (key == "box") {
    ok = Floats(f, 6);
    long long top = m_area;
    ok = ok && (AtEnd() || (Integer(top, 0, 63) && AtEnd()));
    if (ok) m_source.AddBox(f[0], f[1], f[2], f[3], f[4], f[5], uint8_t(top));
  } else if (key == "wall") {
    ok = Floats(f, 7) && AtEnd() && f[4] > 0.0f;
    if (ok) m_source.AddWall(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
  } else if (key == "ramp") {
    ok = Floats(f, 7) && AtEnd() && f[6] > 0.0f;
    if (ok) m_source.AddRamp(f, f + 3, f[6], m_area);
  } else if (key == "mark") {
    long long flags = 0;
    ok = Floats(f, 6) && Integer(n, 1, 63) && (AtEnd() || (Integer(flags, 0, 0xFFFF) && AtEnd()));
    if (ok) {
      NavAreaMark mark;
      const float corners[4][2] = {{f[0], f[2]}, {f[3], f[2]}, {f[3], f[5]}, {f[0], f[5]}};
      std::copy(&corners[0][0], &corners[0][0] + 8, &mark.corners[0][0]);
      mark.y0 = std::min(f[1], f[4]);
      mark.y1 = std::max(f[1], f[4]);
      mark.area = uint8_t(n);
      mark.flags = uint16_t(flags);
      m_source.marks.push_back(mark);
    }
  } else if (key == "strip") {
    ok = Floats(f, 5) && Integer(n, 1, 63) && AtEnd() && f[4] > 0.0f;
    if (ok) {
      const float length = std::hypot(f[2] - f[0], f[3] - f[1]);
      // Half the width at right angles to the segment. From (0, 0) to (10, 0) with width 4 this
      // gives nx 0 and nz 2, so the corners lie at z 2 and -2. The other branch avoids dividing by
      // a zero length.
      const float nx = length > 0.0f ? -(f[3] - f[1]) / length * f[4] * 0.5f : f[4] * 0.5f;
      const float nz = length > 0.0f ? (f[2] - f[0]) / length * f[4] * 0.5f : 0.0f;
      NavAreaMark mark;
      const float corners[4][2] = {
          {f[0] + nx, f[1] + nz}, {f[2] + nx, f[3] + nz}, {f[2] - nx, f[3] - nz}, {f[0] - nx, f[1] - nz}};
      std::copy(&corners[0][0], &corners[0][0] + 8, &mark.corners[0][0]);
      mark.y0 = -kStripReach;
      mark.y1 = kStripReach;
      mark.area = uint8_t(n);
      m_source.marks.push_back(mark);
    }
  } else if (key == "link") {
    ok = Floats(f, 7) && f[6] > 0.0f && Integer(n, 0, 0xFFFFFFFFLL);
    NavLinkSource link;
    if (ok && !AtEnd()) {
      std::string word;
      ok = (m_line >> word) && word == "oneway" && AtEnd();
      link.bidirectional = false;
    }
    if (ok) {
      std::copy(f, f + 3, link.start);
      std::copy(f + 3, f + 6, link.end);
      link.radius = f[6];
      link.userId = uint32_t(n);
      link.area = m_area;
      link.flags = m_flags;
      m_source.links.push_back(link);
    }
  } else {
    reason = "unknown statement '" + key + "'";
    return false;
  }
  // Statements whose arguments did not fit end up here, with nothing of them stored.
  if (!ok) reason = "bad " + key + " statement";
  return ok;
}

}  // namespace navmesh_source

bool ParseNavMeshSource(const std::string& text, const std::string& folder, NavMeshSource& source, std::string& error) {
  // Parse keeps an error text that is already there, so an old one must go first.
  error.clear();
  navmesh_source::Reader reader(folder, source);
  return reader.Parse(text, "", false, error);
}

bool ReadNavMeshSourceFile(const std::string& path, NavMeshSource& source, std::string& error) {
  std::string contents;
  if (!Kit::ReadInputFile(path, contents, error)) return false;
  if (!ParseNavMeshSource(contents, Kit::FolderOfPath(path), source, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}
