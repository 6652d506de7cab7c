/*
 * Turns in-memory descriptions of meshes, joint maps, skin weights, geometry, skeletons and
 * animations into the byte layouts the resource format stores. Each writer fills a stream of its
 * own and returns the bytes through Take, so calls share no state and can run in any order. The
 * sequence of writes is the format itself: counts go ahead of the arrays they size, and some
 * fields exist only from a given version on. MakeSkeletonDefinition writes no bytes; it prepares
 * the sorted, cross-linked definition that WriteSkeleton then stores exactly as given.
 */
#include "tools/scene_resource/resource_writers.h"

#include <algorithm>

#include "code_shared/base/checksum32.h"
#include "code_shared/base/memory_stream_out.h"

namespace Kit::SceneResource {

namespace {

// The write position marks the end of the used bytes; the result is a copy that outlives the
// stream.
std::vector<uint8_t> Take(const CBaseMemoryStreamOut& out) {
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// Stores four triangles per block as four x, four y, then four z values. The block count rounds
// up: 6 triangles give (6 + 3) / 4 = 2 blocks, or 24 floats, and lanes past the end of `values`
// are filled with zero.
void WriteFaceBlocks(CBaseMemoryStreamOut& out, const std::vector<std::array<float, 3>>& values, uint32_t triangles) {
  for (uint32_t group = 0; group < (triangles + 3) / 4; ++group) {
    for (int axis = 0; axis < 3; ++axis) {
      for (uint32_t lane = 0; lane < 4; ++lane) {
        const uint32_t t = group * 4 + lane;
        StreamWriteF32(out, t < values.size() ? values[t][axis] : 0.0f);
      }
    }
  }
}

}  // namespace

std::vector<uint8_t> WriteMeshFile(const MeshFileContent& content) {
  CBaseMemoryStreamOut out;
  // The version is masked to 15 bits so that it cannot spill into the shadow bit: version 6 gives
  // 0x10006 without a shadow mesh and 0x18006 with one.
  StreamWriteU32(out, 0x10000u | (content.version & 0x7FFFu) | (content.shadow ? 0x8000u : 0u));
  StreamWriteU32(out, static_cast<uint32_t>(content.parts.size()));
  for (float value : content.box) StreamWriteF32(out, value);
  for (const MeshFilePart& part : content.parts) {
    WriteStoredMesh(out, part.mesh);
    // The record follows the mesh with no length or padding of its own, and an empty one adds
    // nothing.
    if (!part.material.empty()) out.Write(part.material.data(), static_cast<uint32_t>(part.material.size()));
    if (content.version >= 4) StreamWriteU32(out, part.groupId);
  }
  if (content.shadow) {
    WriteStoredMesh(out, content.shadowMesh);
    if (content.version >= 5) {
      StreamWriteU32(out, 0);
      StreamWriteU32(out, static_cast<uint32_t>(content.edges.size()));
      for (const MeshFileEdge& edge : content.edges) {
        StreamWriteU16(out, edge.vertex0);
        StreamWriteU16(out, edge.vertex1);
        StreamWriteU32(out, edge.triangle0);
        StreamWriteU32(out, edge.triangle1);
      }
    }
    if (content.version >= 6) {
      // The count comes from the shadow indices, not from the face arrays, so both blocks have the
      // same size even when an array is short.
      const auto triangles = static_cast<uint32_t>(content.shadowMesh.indices.size() / 3);
      StreamWriteU32(out, triangles);
      WriteFaceBlocks(out, content.faceNormals, triangles);
      WriteFaceBlocks(out, content.facePoints, triangles);
    }
  }
  // Names depend on the version alone and are written with or without a shadow mesh.
  if (content.version >= 3) {
    for (const MeshFilePartName& name : content.names) {
      StreamWriteU8(out, name.code0);
      StreamWriteU8(out, name.code1);
      // std::string::copy adds no terminator; the zeroed field and the limit of 95 characters keep
      // the last byte zero. A name of 120 characters keeps its first 95.
      char field[96] = {};
      name.name.copy(field, sizeof(field) - 1);
      out.Write(field, sizeof(field));
    }
    // A pair of 0xFF codes closes a list of fewer than 50 names; a list of 50 or more gets no
    // closing pair.
    if (content.names.size() < 50) {
      StreamWriteU8(out, 0xFF);
      StreamWriteU8(out, 0xFF);
    }
  }
  return Take(out);
}

// Lists are packed without padding: the single list {0, 1, 2} takes 4 + 4 + 6 = 14 bytes.
std::vector<uint8_t> WriteJointMap(const std::vector<std::vector<uint16_t>>& lists) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, static_cast<uint32_t>(lists.size()));
  for (const auto& list : lists) {
    StreamWriteU32(out, static_cast<uint32_t>(list.size()));
    for (uint16_t bone : list) StreamWriteU16(out, bone);
  }
  return Take(out);
}

// Each vertex takes 32 bytes, four weights and then four bone numbers. The count comes from
// `weights`, so `bones` needs at least as many entries.
std::vector<uint8_t> WriteSkinInfo(const std::vector<std::array<float, 4>>& weights,
                                   const std::vector<std::array<uint32_t, 4>>& bones) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, 1);
  StreamWriteU32(out, static_cast<uint32_t>(weights.size()));
  for (size_t v = 0; v < weights.size(); ++v) {
    for (float w : weights[v]) StreamWriteF32(out, w);
    for (uint32_t b : bones[v]) StreamWriteU32(out, b);
  }
  return Take(out);
}

std::vector<uint8_t> WriteGeoMesh(const std::vector<uint16_t>& indices,
                                  const std::vector<std::array<float, 4>>& points) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, 1);
  StreamWriteU32(out, static_cast<uint32_t>(indices.size()));
  for (uint16_t index : indices) StreamWriteU16(out, index);
  StreamWriteU32(out, static_cast<uint32_t>(points.size()));
  for (const auto& point : points)
    for (float value : point) StreamWriteF32(out, value);
  return Take(out);
}

// Bones and the root are copied as raw memory, so the layout of those structs is the stored layout
// and changing a struct changes the file.
std::vector<uint8_t> WriteSkeleton(const CAniSkeleton::Definition& definition) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, 0);
  StreamWriteU32(out, static_cast<uint32_t>(definition.bones.size()));
  if (!definition.bones.empty())
    out.Write(definition.bones.data(), static_cast<uint32_t>(definition.bones.size() * sizeof(CAniBone)));
  StreamWriteU32(out, static_cast<uint32_t>(definition.names.size()));
  for (const CAniBoneName& name : definition.names) {
    StreamWriteU32(out, name.hash);
    StreamWriteI32(out, name.boneIndex);
    StreamWriteString(out, name.name);
    StreamWriteU32(out, static_cast<uint32_t>(name.children.size()));
    for (int32_t child : name.children) StreamWriteI32(out, child);
  }
  out.Write(&definition.root, sizeof(definition.root));
  StreamWriteU8(out, definition.flag);
  return Take(out);
}

// Bones keep their order while name records are sorted, so each side stores the other's index. If
// bones 0 and 1 hash to 9 and 4, the records end up as bone 1, bone 0, and bone 0 gets name index
// 1. `bones` and `parents` need an entry for every name.
CAniSkeleton::Definition MakeSkeletonDefinition(std::vector<CAniBone> bones, const std::vector<int32_t>& parents,
                                                const std::vector<std::string>& names) {
  CAniSkeleton::Definition def;
  for (size_t b = 0; b < names.size(); ++b) {
    const uint32_t hash = CBaseChecksum32::Update(0, names[b].data(), static_cast<uint32_t>(names[b].size()));
    def.names.push_back(CAniBoneName{hash, names[b], static_cast<int32_t>(b), {}});
  }
  std::sort(def.names.begin(), def.names.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
  // Must follow the sort, because `i` is stored as the record's final position.
  for (size_t i = 0; i < def.names.size(); ++i) {
    const auto b = static_cast<size_t>(def.names[i].boneIndex);
    bones[b].SetParent(parents[b]);
    bones[b].SetNameIndex(static_cast<uint32_t>(i));
  }
  def.bones = std::move(bones);
  return def;
}

// Times and keys are stored as two runs in the same track order, so one `first` index serves both.
// Tracks of 1 and 4 keys start at 0 and 1, with a total of 5. Counts come from `times` alone, so
// `keys` must have the same size.
std::vector<uint8_t> WriteAnimation(const std::vector<AnimationTrack>& tracks, float length, uint32_t timeMode) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, static_cast<uint32_t>(tracks.size()));
  uint32_t first = 0;
  for (const AnimationTrack& track : tracks) {
    const auto count = static_cast<uint32_t>(track.times.size());
    StreamWriteU32(out, first);
    StreamWriteU32(out, count);
    StreamWriteU32(out, track.channel);
    // The bone is stored as a hash, computed with the same zero start value as in
    // MakeSkeletonDefinition so that the two match.
    StreamWriteU32(out, CBaseChecksum32::Update(0, track.bone.data(), static_cast<uint32_t>(track.bone.size())));
    first += count;
  }
  StreamWriteU32(out, first);
  for (const AnimationTrack& track : tracks)
    for (float time : track.times) StreamWriteF32(out, time);
  for (const AnimationTrack& track : tracks)
    for (const CAniKeyValue& key : track.keys) {
      for (float v : key.value) StreamWriteF32(out, v);
      for (float v : key.tangent) StreamWriteF32(out, v);
    }
  StreamWriteF32(out, length);
  StreamWriteU32(out, timeMode);
  return Take(out);
}

}  // namespace Kit::SceneResource
