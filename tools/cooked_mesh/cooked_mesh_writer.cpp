/*
 * Builds indexed triangle meshes from OBJ text or from two box corners, and serialises them to the
 * cooked binary form. ParseObj and Box both fill an nx::CookedMesh with zero-based indices, three
 * to a triangle, which Write takes as its input. Write emits the header, then vertices, indices
 * and, if there are some, one 16-bit material per triangle.
 */
#include "tools/cooked_mesh/cooked_mesh_writer.h"

#include <cstring>
#include <sstream>

#include "tools/kit_files/source_lines.h"

namespace Kit::CookedMesh {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  PutU32(out, bits);
}

}  // namespace

std::vector<uint8_t> Write(const nx::CookedMesh& mesh) {
  uint32_t width = mesh.indexBytes == 1 || mesh.indexBytes == 2 ? mesh.indexBytes : 4;
  // One-byte indices hold up to 255; a 256 widens the whole list to 4 bytes, not to 2. Testing
  // width first also keeps the shift below 32 bits once it has widened.
  for (uint32_t index : mesh.indices)
    if (width < 4 && index >= (1u << (8 * width))) width = 4;  // too narrow: keep every index whole
  // Indices left over after the last whole triangle are dropped: 7 indices give 2 triangles, and
  // the loop below writes 6.
  const uint32_t triangles = static_cast<uint32_t>(mesh.indices.size() / 3);
  const bool materials = !mesh.materials.empty();
  uint32_t flags = materials ? nx::kCookedMeshHasMaterials : 0;
  // The width code is 0 for 4 bytes, 1 for 2 and 2 for 1. It must come from the final width, after
  // any widening, to match the bytes written.
  flags |= (width == 4 ? 0u : (width == 2 ? 1u : 2u)) << nx::kCookedMeshIndexShift;
  std::vector<uint8_t> out(nx::kCookedMeshMagic, nx::kCookedMeshMagic + 4);
  PutU32(out, nx::kCookedMeshVersion);
  PutU32(out, static_cast<uint32_t>(mesh.vertices.size()));
  PutU32(out, triangles);
  PutU32(out, flags);
  for (const nx::Vec3& v : mesh.vertices) {
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
  }
  for (size_t i = 0; i < size_t{triangles} * 3; ++i)
    for (uint32_t b = 0; b < width; ++b) out.push_back(static_cast<uint8_t>(mesh.indices[i] >> (8 * b)));
  if (materials) {
    for (uint32_t t = 0; t < triangles; ++t) {
      // A material list shorter than the triangle list is filled up with 0; surplus entries are
      // ignored.
      const uint16_t m = t < mesh.materials.size() ? mesh.materials[t] : 0;
      out.push_back(static_cast<uint8_t>(m));
      out.push_back(static_cast<uint8_t>(m >> 8));
    }
  }
  return out;
}

// Parses into a local result and moves it out at the end, so a failure leaves mesh as it was.
// Keywords other than v, f and usemtl are skipped, and error may be null.
bool ParseObj(std::string_view text, nx::CookedMesh& mesh, std::string* error) {
  nx::CookedMesh result;
  bool anyMaterial = false;
  uint16_t material = 0;
  int lineNumber = 0;
  auto fail = [&](const std::string& reason) {
    if (error != nullptr) *error = LineError(lineNumber, reason);
    return false;
  };
  for (const SourceLine& line : ReadSourceLines(text)) {
    lineNumber = line.number;
    std::istringstream in(line.text);
    std::string keyword;
    in >> keyword;
    if (keyword == "v") {
      nx::Vec3 v;
      if (!(in >> v.x >> v.y >> v.z)) return fail("a vertex needs three numbers");
      result.vertices.push_back(v);
    } else if (keyword == "f") {
      std::vector<uint32_t> corners;
      std::string corner;
      while (in >> corner) {
        long index = 0;
        try {
          // Only the part before the first slash counts: "7/2/3" gives 7. stol throws when there
          // is no number or it does not fit.
          index = std::stol(corner.substr(0, corner.find('/')));
        } catch (...) {
          return fail("bad face index");
        }
        const long count = static_cast<long>(result.vertices.size());
        // Negative indices count back from the latest vertex read so far: with 8 vertices, -1
        // becomes 8 and is stored as 7. Zero stays zero and is refused below.
        if (index < 0) index += count + 1;
        if (index < 1 || index > count) return fail("face index out of range");
        corners.push_back(static_cast<uint32_t>(index - 1));
      }
      if (corners.size() < 3) return fail("a face needs three corners");
      // Fans the polygon out from its first corner: a quad 0 1 2 3 becomes 0 1 2 and 0 2 3. Each
      // triangle adds its own material entry, which keeps both lists in step.
      for (size_t i = 1; i + 1 < corners.size(); ++i) {
        result.indices.insert(result.indices.end(), {corners[0], corners[i], corners[i + 1]});
        result.materials.push_back(material);
      }
    } else if (keyword == "usemtl") {
      unsigned long value = 0;
      std::string name;
      in >> name;
      try {
        value = std::stoul(name);
      } catch (...) {
        return fail("usemtl wants an engine material number");
      }
      if (value > 0xFFFF) return fail("material number too large");
      // Holds for the faces that follow until the next usemtl; faces before the first one get 0.
      material = static_cast<uint16_t>(value);
      anyMaterial = true;
    }
  }
  lineNumber = LastLineNumber(text);
  // Without a usemtl the list holds only zeros; emptying it makes Write leave out the material
  // block and its flag.
  if (!anyMaterial) result.materials.clear();
  if (result.indices.empty()) return fail("no faces");
  mesh = std::move(result);
  return true;
}

nx::CookedMesh Box(const nx::Vec3& lo, const nx::Vec3& hi) {
  nx::CookedMesh mesh;
  // The bits of i pick the corner: bit 0 for x, bit 1 for y, bit 2 for z, so vertex 5 is hi.x,
  // lo.y, hi.z. The index table below relies on this numbering, and its winding on lo being below
  // hi on each axis.
  for (int i = 0; i < 8; ++i)
    mesh.vertices.push_back(nx::Vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  // Two triangles per face, counter-clockwise seen from outside.
  mesh.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return mesh;
}

}  // namespace Kit::CookedMesh
