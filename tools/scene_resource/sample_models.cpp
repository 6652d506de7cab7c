/*
 * Builds a static crate and a jointed figure out of plain boxes and packs them as chunk files,
 * with the figure's animations as separate files. A mesh starts in EmptyMesh, grows through
 * AppendBox and is measured by FitBox; the finished mesh then serves as both the visible part and
 * the shadow mesh, from which AddShadowData derives edges and face planes. One constant bone table
 * feeds the figure's boxes, skeleton and animation tracks, so a bone number means the same in all
 * of them. The resource writers make the chunk contents and the chunk writer joins them into a
 * file.
 */
#include "tools/scene_resource/sample_models.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "tools/material_record/material_record_writer.h"
#include "tools/scene_resource/chunk_writer.h"

namespace Kit::SceneResource {

namespace {

// Appends the floats as they lie in memory, so the data has the byte order of the machine that
// runs this.
void PutFloats(std::vector<uint8_t>& data, std::initializer_list<float> values) {
  for (float value : values) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    data.insert(data.end(), bytes, bytes + 4);
  }
}

// Every triangle edge, shared ones once with both triangles; open edges
// carry 0xFFFFFFFF as their second triangle.
std::vector<MeshFileEdge> EdgesOf(const std::vector<uint32_t>& indices) {
  // Maps an edge, lower vertex number first, to its latest record in `edges`; the two directions
  // in which neighbouring triangles run along it thus give the same key.
  std::map<std::pair<uint32_t, uint32_t>, size_t> found;
  std::vector<MeshFileEdge> edges;
  for (uint32_t t = 0; t < indices.size() / 3; ++t) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = indices[t * 3 + k];
      const uint32_t b = indices[t * 3 + (k + 1) % 3];
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      const auto it = found.find(key);
      if (it != found.end() && edges[it->second].triangle1 == 0xFFFFFFFFu) {
        edges[it->second].triangle1 = t;
        continue;
      }
      // Also reached when the edge's record already has two triangles: a third one opens a new
      // record, and the map moves on to it so that a fourth can complete it.
      found[key] = edges.size();
      // Vertex 0 to vertex 1 runs against the first triangle's winding (as
      // in the second): the side quads of a shadow volume then turn the
      // same way as its caps and the volume is closed.
      edges.push_back(MeshFileEdge{static_cast<uint16_t>(b), static_cast<uint16_t>(a), t, 0xFFFFFFFFu});
    }
  }
  return edges;
}

// Relies on the position being the first 12 bytes of each vertex in stream 0.
std::array<float, 3> PositionOf(const StoredMesh& mesh, uint32_t vertex) {
  std::array<float, 3> p{};
  std::memcpy(p.data(), mesh.streams[0].data.data() + static_cast<size_t>(vertex) * mesh.streams[0].stride, 12);
  return p;
}

}  // namespace

// Needs the finished shadow mesh. The edges are replaced but the face data is appended, so a
// second call on the same content would double the normals and points.
void AddShadowData(MeshFileContent& content) {
  const StoredMesh& shadow = content.shadowMesh;
  // Faces with their own vertices (for normals and coordinates) still meet
  // along edges: the edges join vertices by position, so that a closed shape
  // has no open edge and its silhouette can be found.
  std::map<std::array<float, 3>, uint32_t> first;
  std::vector<uint32_t> welded;
  // emplace leaves an existing entry alone, so each index becomes the first one seen at exactly
  // that position and remains a valid vertex of the shadow mesh. A box's 24 vertices come down to
  // 8, and its 12 triangles give 18 edges with two triangles each; unwelded, only the six face
  // diagonals would be shared.
  for (uint32_t index : shadow.indices) welded.push_back(first.emplace(PositionOf(shadow, index), index).first->second);
  content.edges = EdgesOf(welded);
  for (size_t t = 0; t < shadow.indices.size() / 3; ++t) {
    const auto a = PositionOf(shadow, shadow.indices[t * 3]);
    const auto b = PositionOf(shadow, shadow.indices[t * 3 + 1]);
    const auto c = PositionOf(shadow, shadow.indices[t * 3 + 2]);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product of the two sides from the first corner points outward for the winding
    // AppendBox uses: sides (0,1,0) and (1,1,0) of the low-z face give (0,0,-1).
    std::array<float, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area keeps a zero normal instead of being divided by zero.
    if (length > 0.0f)
      for (float& value : n) value /= length;
    content.faceNormals.push_back(n);
    content.facePoints.push_back(a);
  }
}

// The 32-byte stride is eight floats, the 8-byte one four weight bytes and four bone bytes.
// AppendBox tells a skinned mesh by the presence of the second stream.
StoredMesh EmptyMesh(bool skinned) {
  StoredMesh mesh;
  mesh.streams.push_back(StoredStream{0x00020801u, 32, {}, {}, 0});
  if (skinned) mesh.streams.push_back(StoredStream{0x0000000Cu, 8, {}, {}, 0});
  return mesh;
}

// Adds 24 vertices and 36 indices, since corners cannot be shared between faces with different
// normals. `min` must lie below `max` on each axis or the faces turn inside out. The mesh's own
// box is not touched, so FitBox has to run after the last call.
void AppendBox(StoredMesh& mesh, const std::array<float, 3>& min, const std::array<float, 3>& max, uint8_t bone) {
  // Each face: outward normal, then its four corners counter-clockwise seen
  // from outside in a left-handed, y-up frame (clockwise winding on screen).
  struct Face {
    float n[3];
    int corners[4][3];  // 0 = min, 1 = max per axis
  };
  static const Face kFaces[6] = {
      {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
      {{0, 0, 1}, {{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}},
      {{-1, 0, 0}, {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},
      {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
      {{0, 1, 0}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
      {{0, -1, 0}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}},
  };
  // One pair per corner in the order of the face table, so each face spans the whole texture; on
  // the four upright faces v = 0 is at the top.
  static const float kUv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (const Face& face : kFaces) {
    // Taken before the corners raise the count, as the face's indices are relative to it; the
    // first face of a second box starts at 24.
    const uint32_t base = mesh.vertexCount;
    for (int c = 0; c < 4; ++c) {
      // Corner {0, 1, 0} of the crate's box picks min x, max y and min z, which gives (-0.5, 1,
      // -0.5).
      const float x = face.corners[c][0] != 0 ? max[0] : min[0];
      const float y = face.corners[c][1] != 0 ? max[1] : min[1];
      const float z = face.corners[c][2] != 0 ? max[2] : min[2];
      PutFloats(mesh.streams[0].data, {x, y, z, face.n[0], face.n[1], face.n[2], kUv[c][0], kUv[c][1]});
      if (mesh.streams.size() > 1) {
        // The whole weight, 255, goes to the first of four bone slots; the bone number is byte 4,
        // where BuildFigureResource reads it back.
        const uint8_t skin[8] = {255, 0, 0, 0, bone, 0, 0, 0};
        mesh.streams[1].data.insert(mesh.streams[1].data.end(), skin, skin + 8);
      }
      ++mesh.vertexCount;
    }
    // Splits the quad along the diagonal from corner 0 to corner 2, keeping the same winding in
    // both halves.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
  }
}

// The first vertex replaces whatever the box held, so earlier bounds, or an origin the mesh does
// not touch, never widen the result. Entries 0 to 2 are the minimum and 3 to 5 the maximum; a mesh
// without vertices keeps its box.
void FitBox(StoredMesh& mesh) {
  for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
    const auto p = PositionOf(mesh, v);
    for (int axis = 0; axis < 3; ++axis) {
      if (v == 0 || p[axis] < mesh.box[axis]) mesh.box[axis] = p[axis];
      if (v == 0 || p[axis] > mesh.box[3 + axis]) mesh.box[3 + axis] = p[axis];
    }
  }
}

std::vector<uint8_t> SingleColorMaterial(float r, float g, float b) {
  using Kit::MaterialRecord::CMaterialRecordWriter;
  using Kit::MaterialRecord::Code;
  return CMaterialRecordWriter(0xF8F0, 1)
      .Color(Code("dffs"), r, g, b)
      .Color(Code("spcl"), 0.1f, 0.1f, 0.1f)
      .Float(Code("cst1"), 1.0f)
      .Build();
}

std::vector<uint8_t> BuildCrateResource() {
  MeshFileContent content;
  content.shadow = true;
  MeshFilePart part;
  part.mesh = EmptyMesh(false);
  AppendBox(part.mesh, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 0);
  FitBox(part.mesh);
  part.material = SingleColorMaterial(0.55f, 0.35f, 0.15f);
  // The mesh has to be complete and fitted by now, because the box, the shadow mesh and the part
  // list all take copies of it.
  content.box = part.mesh.box;
  content.shadowMesh = part.mesh;
  content.parts.push_back(part);
  AddShadowData(content);
  content.names.push_back(MeshFilePartName{0, 0, "crate"});

  ChunkFileWriter file;
  file.Root().Add("meshfile", WriteMeshFile(content));
  std::vector<uint16_t> indices;
  // Narrowing loses nothing here, as a single box has 24 vertices.
  for (uint32_t index : part.mesh.indices) indices.push_back(static_cast<uint16_t>(index));
  std::vector<std::array<float, 4>> points;
  for (uint32_t v = 0; v < part.mesh.vertexCount; ++v) {
    const auto p = PositionOf(part.mesh, v);
    points.push_back({p[0], p[1], p[2], 1.0f});
  }
  // The same geometry is stored twice: in the chunk itself and in the child added under it.
  ChunkNode& geometry = file.Root().Add("geomesh", WriteGeoMesh(indices, points));
  geometry.Add("collisionShape", WriteGeoMesh(indices, points));
  return file.Build();
}

namespace {

// `parent` is an index into kFigure, or -1 for the root. The box corners are in model space like
// `bind`, not relative to the bone.
struct FigureBone {
  const char* name;
  int32_t parent;
  std::array<float, 3> bind;  // model-space position at bind time
  std::array<float, 3> boxMin, boxMax;
};

// The position in this table is the bone number. BuildFigureAnimation picks bones by literal
// number (1 spine, 2 head, 3 and 4 arms, 5 and 6 legs), so reordering rows means changing it too.
const FigureBone kFigure[] = {
    {"Bip01", -1, {0.0f, 1.0f, 0.0f}, {-0.18f, 0.9f, -0.1f}, {0.18f, 1.1f, 0.1f}},
    {"Bip01_Spine", 0, {0.0f, 1.1f, 0.0f}, {-0.2f, 1.1f, -0.12f}, {0.2f, 1.55f, 0.12f}},
    {"Bip01_Head", 1, {0.0f, 1.58f, 0.0f}, {-0.1f, 1.6f, -0.1f}, {0.1f, 1.85f, 0.1f}},
    {"Bip01_L_Arm", 1, {0.27f, 1.52f, 0.0f}, {0.22f, 0.95f, -0.06f}, {0.32f, 1.55f, 0.06f}},
    {"Bip01_R_Arm", 1, {-0.27f, 1.52f, 0.0f}, {-0.32f, 0.95f, -0.06f}, {-0.22f, 1.55f, 0.06f}},
    {"Bip01_L_Leg", 0, {0.1f, 0.95f, 0.0f}, {0.03f, 0.0f, -0.07f}, {0.17f, 0.95f, 0.07f}},
    {"Bip01_R_Leg", 0, {-0.1f, 0.95f, 0.0f}, {-0.17f, 0.0f, -0.07f}, {-0.03f, 0.95f, 0.07f}},
};
constexpr uint32_t kFigureBones = sizeof(kFigure) / sizeof(kFigure[0]);

CAniKeyValue Value(float x, float y, float z, float w) { return CAniKeyValue{{x, y, z, w}, {0, 0, 0, 0}}; }

// A rotation of `angle` radians about the x axis (forward swing) or z axis.
CAniKeyValue TurnX(float angle) { return Value(std::sin(angle / 2), 0, 0, std::cos(angle / 2)); }
CAniKeyValue TurnZ(float angle) { return Value(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }

}  // namespace

std::vector<std::string> FigureBones() {
  std::vector<std::string> names;
  for (const FigureBone& bone : kFigure) names.push_back(bone.name);
  return names;
}

CAniSkeleton::Definition FigureSkeleton() {
  std::vector<CAniBone> bones;
  std::vector<int32_t> parents;
  for (const FigureBone& figureBone : kFigure) {
    CAniBone bone{};
    // An identity matrix whose elements 12 to 14 then take the negated bind position, as the bind
    // pose has no rotation. For the head, bound at y = 1.58, a vertex at y = 1.6 lands at 0.02.
    bone.m[0] = bone.m[5] = bone.m[10] = bone.m[15] = 1.0f;
    // Stored bones take a vertex from model space into the bone's space.
    bone.m[12] = -figureBone.bind[0];
    bone.m[13] = -figureBone.bind[1];
    bone.m[14] = -figureBone.bind[2];
    bones.push_back(bone);
    parents.push_back(figureBone.parent);
  }
  return MakeSkeletonDefinition(bones, parents, FigureBones());
}

std::vector<uint8_t> BuildFigureResource() {
  MeshFileContent content;
  content.shadow = true;
  MeshFilePart part;
  part.mesh = EmptyMesh(true);
  // Seven boxes make 168 vertices in one part; each box is bound wholly to the bone of its table
  // row.
  for (uint32_t b = 0; b < kFigureBones; ++b)
    AppendBox(part.mesh, kFigure[b].boxMin, kFigure[b].boxMax, static_cast<uint8_t>(b));
  FitBox(part.mesh);
  part.material = SingleColorMaterial(0.3f, 0.45f, 0.25f);
  content.box = part.mesh.box;
  content.shadowMesh = part.mesh;
  content.parts.push_back(part);
  AddShadowData(content);
  content.names.push_back(MeshFilePartName{0, 0, "body"});

  std::vector<std::array<float, 4>> weights;
  std::vector<std::array<uint32_t, 4>> bones;
  for (uint32_t v = 0; v < part.mesh.vertexCount; ++v) {
    // Repeats the skinned stream in the wider form of the skin info: byte weight 255 becomes 1.0.
    // Vertex 24, the first of the second box, reads byte 24 * 8 + 4 = 196 and gets bone 1.
    weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    bones.push_back({part.mesh.streams[1].data[v * 8u + 4], 0, 0, 0});
  }
  // Each bone maps to itself, because the vertices already hold skeleton bone numbers; the one
  // list belongs to the one part.
  std::vector<uint16_t> identity;
  for (uint16_t b = 0; b < kFigureBones; ++b) identity.push_back(b);

  ChunkFileWriter file;
  file.Root().Add("meshfile", WriteMeshFile(content));
  file.Root().Add("jointmap", WriteJointMap({identity}));
  file.Root().Add("skeleton", WriteSkeleton(FigureSkeleton()));
  file.Root().Add("skininfo", WriteSkinInfo(weights, bones));
  return file.Build();
}

// Key times are fractions of `length`, so idle's key at 0.5 falls one second into its two. Each
// branch must give every bone as many turns as there are times, even if they are zero turns. A
// name other than "walk" or "fire" gives the idle animation.
std::vector<uint8_t> BuildFigureAnimation(const std::string& name) {
  // Swing angles per bone at the keys; positions hold the bind offsets.
  std::vector<float> times;
  std::vector<std::vector<CAniKeyValue>> turns(kFigureBones);
  float length = 1.0f;
  uint32_t mode = CAniAnimation::kTimeWrap;
  if (name == "walk") {
    times = {0.0f, 0.25f, 0.5f, 0.75f};
    const float swing[4] = {0.0f, 0.5f, 0.0f, -0.5f};
    for (uint32_t b = 0; b < kFigureBones; ++b)
      for (float s : swing) {
        // Left arm and right leg swing together, against right arm and left leg, while the trunk
        // and head stay still. At the second key the left arm turns 0.5 * 0.8 = 0.4 radians, the
        // right leg 0.5 and the left leg -0.5.
        const float sign = (b == 3 || b == 6) ? 1.0f : (b == 4 || b == 5) ? -1.0f : 0.0f;
        turns[b].push_back(TurnX(sign * s * (b >= 5 ? 1.0f : 0.8f)));
      }
  } else if (name == "fire") {
    times = {0.0f, 0.15f, 0.6f, 1.0f};
    length = 0.6f;
    mode = CAniAnimation::kTimeClamp;
    const float raise[4] = {-1.45f, -1.5f, -1.5f, -1.45f};
    // Both arms rise together, the left one to 0.85 of the right one's angle: -1.45 becomes about
    // -1.23.
    for (uint32_t b = 0; b < kFigureBones; ++b)
      for (float r : raise) turns[b].push_back(b == 3 ? TurnX(r * 0.85f) : b == 4 ? TurnX(r) : TurnX(0.0f));
  } else {
    // The head turns against the spine by the same angle, which cancels the sway it inherits and
    // keeps it level.
    times = {0.0f, 0.5f};
    length = 2.0f;
    for (uint32_t b = 0; b < kFigureBones; ++b)
      for (float sway : {0.04f, -0.04f}) turns[b].push_back(b == 1 ? TurnZ(sway) : b == 2 ? TurnZ(-sway) : TurnZ(0.0f));
  }
  std::vector<AnimationTrack> tracks;
  for (uint32_t b = 0; b < kFigureBones; ++b) {
    const FigureBone& bone = kFigure[b];
    // Tracks hold offsets from the parent, and plain subtraction is enough because no bone is
    // rotated in the bind pose. The head gets 1.58 - 1.1 = 0.48 in y; the root keeps its
    // model-space position.
    std::array<float, 3> local = bone.bind;
    if (bone.parent >= 0)
      for (int axis = 0; axis < 3; ++axis) local[axis] -= kFigure[bone.parent].bind[axis];
    // One key at time 0 holds the offset for the whole animation; only the rotation track uses
    // `times`.
    AnimationTrack position{0, bone.name, {0.0f}, {Value(local[0], local[1], local[2], 1.0f)}};
    AnimationTrack rotation{1, bone.name, times, turns[b]};
    tracks.push_back(position);
    tracks.push_back(rotation);
  }
  return WriteAnimation(tracks, length, mode);
}

}  // namespace Kit::SceneResource
