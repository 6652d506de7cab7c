#include "tools/scene_resource/model_import.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cstring>
#include <functional>
#include <map>

#include "tools/scene_resource/chunk_writer.h"
#include "tools/scene_resource/resource_writers.h"
#include "tools/scene_resource/sample_models.h"

namespace Kit::SceneResource {

namespace {

// Left-handed, clockwise front faces, as the engine draws them.
constexpr unsigned kImportFlags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                  aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights |
                                  aiProcess_ConvertToLeftHanded;

const aiScene* Read(Assimp::Importer& importer, const std::string& path, std::string& error) {
  const aiScene* scene = importer.ReadFile(path, kImportFlags);
  if (scene == nullptr) error = importer.GetErrorString();
  return scene;
}

// Row-vector form of an assimp matrix (which transforms column vectors).
CAniBone ToBone(const aiMatrix4x4& m) {
  CAniBone bone{};
  const float rows[4][4] = {{m.a1, m.b1, m.c1, m.d1}, {m.a2, m.b2, m.c2, m.d2}, {m.a3, m.b3, m.c3, m.d3}, {m.a4, m.b4, m.c4, m.d4}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) bone.m[r * 4 + c] = rows[r][c];
  return bone;
}

// The skeleton's bones: every node named by a mesh bone, and their ancestors
// below the root, parents first.
struct Skeleton {
  std::vector<const aiNode*> nodes;
  std::map<std::string, int32_t> index;
  std::map<std::string, aiMatrix4x4> offsets;
};

void CollectSkeleton(const aiScene& scene, Skeleton& skeleton) {
  std::map<std::string, bool> wanted;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m)
    for (unsigned b = 0; b < scene.mMeshes[m]->mNumBones; ++b) {
      const aiBone* bone = scene.mMeshes[m]->mBones[b];
      wanted[bone->mName.C_Str()] = true;
      skeleton.offsets[bone->mName.C_Str()] = bone->mOffsetMatrix;
    }
  if (wanted.empty()) return;
  // A node is a bone when it or a descendant is named by a mesh bone.
  std::function<bool(const aiNode*)> mark = [&](const aiNode* node) {
    bool any = wanted.count(node->mName.C_Str()) != 0;
    for (unsigned c = 0; c < node->mNumChildren; ++c) any = mark(node->mChildren[c]) || any;
    if (any) wanted[node->mName.C_Str()] = true;
    return any;
  };
  mark(scene.mRootNode);
  std::function<void(const aiNode*)> add = [&](const aiNode* node) {
    if (node != scene.mRootNode && wanted.count(node->mName.C_Str()) != 0) {
      skeleton.index[node->mName.C_Str()] = static_cast<int32_t>(skeleton.nodes.size());
      skeleton.nodes.push_back(node);
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) add(node->mChildren[c]);
  };
  add(scene.mRootNode);
}

aiMatrix4x4 GlobalOf(const aiNode* node) {
  aiMatrix4x4 m = node->mTransformation;
  for (const aiNode* p = node->mParent; p != nullptr; p = p->mParent) m = p->mTransformation * m;
  return m;
}

CAniSkeleton::Definition SkeletonDefinition(const Skeleton& skeleton) {
  std::vector<CAniBone> bones;
  std::vector<int32_t> parents;
  std::vector<std::string> names;
  for (const aiNode* node : skeleton.nodes) {
    // Bones the meshes do not name bind where the node hierarchy puts them.
    const auto offset = skeleton.offsets.find(node->mName.C_Str());
    bones.push_back(ToBone(offset != skeleton.offsets.end() ? offset->second : GlobalOf(node).Inverse()));
    const auto parent = node->mParent != nullptr ? skeleton.index.find(node->mParent->mName.C_Str()) : skeleton.index.end();
    parents.push_back(parent != skeleton.index.end() ? parent->second : -1);
    names.push_back(node->mName.C_Str());
  }
  return MakeSkeletonDefinition(bones, parents, names);
}

void PutFloat(std::vector<uint8_t>& data, float value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  data.insert(data.end(), bytes, bytes + 4);
}

}  // namespace

bool ImportModel(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = Read(importer, path, error);
  if (scene == nullptr) return false;
  if (scene->mNumMeshes == 0) {
    error = "the model has no meshes";
    return false;
  }
  Skeleton skeleton;
  CollectSkeleton(*scene, skeleton);
  const bool skinned = !skeleton.nodes.empty();
  if (skeleton.nodes.size() > 255) {
    error = "more than 255 bones";
    return false;
  }

  MeshFileContent content;
  content.shadow = true;
  content.shadowMesh = EmptyMesh(skinned);
  std::vector<std::vector<uint16_t>> jointMap;
  std::vector<std::array<float, 4>> skinWeights;
  std::vector<std::array<uint32_t, 4>> skinBones;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    MeshFilePart part;
    part.mesh = EmptyMesh(skinned);
    part.groupId = m;
    // Per vertex: up to four (weight, local bone) pairs.
    std::vector<std::vector<std::pair<float, uint8_t>>> influences(mesh->mNumVertices);
    std::vector<uint16_t> local;
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
      const aiBone* bone = mesh->mBones[b];
      local.push_back(static_cast<uint16_t>(skeleton.index[bone->mName.C_Str()]));
      for (unsigned w = 0; w < bone->mNumWeights; ++w) {
        const aiVertexWeight& weight = bone->mWeights[w];
        if (weight.mVertexId < mesh->mNumVertices)
          influences[weight.mVertexId].emplace_back(weight.mWeight, static_cast<uint8_t>(b));
      }
    }
    if (skinned && mesh->mNumBones == 0) {
      error = "a mesh of a skinned model has no bones";
      return false;
    }
    jointMap.push_back(local);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D& p = mesh->mVertices[v];
      const aiVector3D n = mesh->HasNormals() ? mesh->mNormals[v] : aiVector3D(0, 1, 0);
      const aiVector3D uv = mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0][v] : aiVector3D(0, 0, 0);
      for (float value : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y}) PutFloat(part.mesh.streams[0].data, value);
      for (float value : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y}) PutFloat(content.shadowMesh.streams[0].data, value);
      if (skinned) {
        auto& list = influences[v];
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        list.resize(4, {0.0f, 0});
        float total = 0.0f;
        for (const auto& [weight, bone] : list) total += weight;
        uint8_t bytes[8] = {};
        std::array<float, 4> weights{};
        std::array<uint32_t, 4> bones{};
        for (int k = 0; k < 4; ++k) {
          const float w = total > 0.0f ? list[k].first / total : (k == 0 ? 1.0f : 0.0f);
          bytes[k] = static_cast<uint8_t>(std::lround(w * 255.0f));
          bytes[4 + k] = list[k].second;
          weights[k] = w;
          bones[k] = local.empty() ? 0 : local[list[k].second];
        }
        part.mesh.streams[1].data.insert(part.mesh.streams[1].data.end(), bytes, bytes + 8);
        // The shadow mesh is skinned on the processor with skeleton bones.
        uint8_t global[8] = {bytes[0], bytes[1], bytes[2], bytes[3], static_cast<uint8_t>(bones[0]),
                             static_cast<uint8_t>(bones[1]), static_cast<uint8_t>(bones[2]), static_cast<uint8_t>(bones[3])};
        content.shadowMesh.streams[1].data.insert(content.shadowMesh.streams[1].data.end(), global, global + 8);
        skinWeights.push_back(weights);
        skinBones.push_back(bones);
      }
    }
    const uint32_t base = content.shadowMesh.vertexCount;
    part.mesh.vertexCount = mesh->mNumVertices;
    content.shadowMesh.vertexCount += mesh->mNumVertices;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      for (unsigned k = 0; k < 3; ++k) {
        part.mesh.indices.push_back(face.mIndices[k]);
        content.shadowMesh.indices.push_back(base + face.mIndices[k]);
      }
    }
    if (content.shadowMesh.vertexCount > 65535) {
      error = "the shadow mesh would pass 65,535 vertices";
      return false;
    }
    FitBox(part.mesh);
    aiColor4D diffuse(0.7f, 0.7f, 0.7f, 1.0f);
    if (mesh->mMaterialIndex < scene->mNumMaterials)
      scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    part.material = SingleColorMaterial(diffuse.r, diffuse.g, diffuse.b);
    content.parts.push_back(part);
    content.names.push_back(MeshFilePartName{0, 0, mesh->mName.C_Str()});
  }
  content.names.resize(std::min<size_t>(content.names.size(), 50));
  FitBox(content.shadowMesh);
  content.box = content.shadowMesh.box;
  AddShadowData(content);

  ChunkFileWriter file;
  file.Root().Add("meshfile", WriteMeshFile(content));
  if (skinned) {
    file.Root().Add("jointmap", WriteJointMap(jointMap));
    file.Root().Add("skeleton", WriteSkeleton(SkeletonDefinition(skeleton)));
    file.Root().Add("skininfo", WriteSkinInfo(skinWeights, skinBones));
  } else {
    std::vector<uint16_t> indices;
    for (uint32_t index : content.shadowMesh.indices) indices.push_back(static_cast<uint16_t>(index));
    std::vector<std::array<float, 4>> points;
    for (uint32_t v = 0; v < content.shadowMesh.vertexCount; ++v) {
      float p[3];
      std::memcpy(p, content.shadowMesh.streams[0].data.data() + v * 32u, 12);
      points.push_back({p[0], p[1], p[2], 1.0f});
    }
    file.Root().Add("geomesh", WriteGeoMesh(indices, points)).Add("collisionShape", WriteGeoMesh(indices, points));
  }
  out = file.Build();
  return true;
}

bool ImportAnimation(const std::string& path, const std::string& name, bool wrap, std::vector<uint8_t>& out,
                     std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = Read(importer, path, error);
  if (scene == nullptr) return false;
  const aiAnimation* animation = nullptr;
  for (unsigned a = 0; a < scene->mNumAnimations && animation == nullptr; ++a)
    if (name.empty() || name == scene->mAnimations[a]->mName.C_Str()) animation = scene->mAnimations[a];
  if (animation == nullptr || animation->mDuration <= 0.0) {
    error = "no animation \"" + name + "\" of some length";
    return false;
  }
  const double duration = animation->mDuration;
  const double ticks = animation->mTicksPerSecond > 0.0 ? animation->mTicksPerSecond : 1.0;
  std::vector<AnimationTrack> tracks;
  // Bones the animation leaves alone hold their rest pose: a track for each,
  // as the pose keeps no values of its own for untracked bones.
  Skeleton skeleton;
  CollectSkeleton(*scene, skeleton);
  for (const aiNode* node : skeleton.nodes) {
    bool moved = false, turned = false;
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
      if (animation->mChannels[c]->mNodeName != node->mName) continue;
      moved = animation->mChannels[c]->mNumPositionKeys != 0;
      turned = animation->mChannels[c]->mNumRotationKeys != 0;
    }
    aiVector3D scaling, position;
    aiQuaternion rotation;
    node->mTransformation.Decompose(scaling, rotation, position);
    if (!moved)
      tracks.push_back(AnimationTrack{0, node->mName.C_Str(), {0.0f}, {CAniKeyValue{{position.x, position.y, position.z, 1.0f}, {0, 0, 0, 0}}}});
    if (!turned)
      tracks.push_back(AnimationTrack{1, node->mName.C_Str(), {0.0f}, {CAniKeyValue{{-rotation.x, -rotation.y, -rotation.z, rotation.w}, {0, 0, 0, 0}}}});
  }
  for (unsigned c = 0; c < animation->mNumChannels; ++c) {
    const aiNodeAnim* channel = animation->mChannels[c];
    AnimationTrack position{0, channel->mNodeName.C_Str(), {}, {}};
    for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
      const aiVectorKey& key = channel->mPositionKeys[k];
      position.times.push_back(static_cast<float>(key.mTime / duration));
      position.keys.push_back(CAniKeyValue{{key.mValue.x, key.mValue.y, key.mValue.z, 1.0f}, {0, 0, 0, 0}});
    }
    AnimationTrack rotation{1, channel->mNodeName.C_Str(), {}, {}};
    for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
      const aiQuatKey& key = channel->mRotationKeys[k];
      // The engine builds rotation rows for row vectors: the conjugate of the
      // column-vector quaternion turns points the same way.
      CAniKeyValue value{{-key.mValue.x, -key.mValue.y, -key.mValue.z, key.mValue.w}, {0, 0, 0, 0}};
      if (!rotation.keys.empty()) {
        const float* last = rotation.keys.back().value;
        if (last[0] * value.value[0] + last[1] * value.value[1] + last[2] * value.value[2] + last[3] * value.value[3] < 0)
          for (float& component : value.value) component = -component;
      }
      rotation.times.push_back(static_cast<float>(key.mTime / duration));
      rotation.keys.push_back(value);
    }
    // Tangents from the neighbouring keys, so segments join smoothly.
    for (AnimationTrack* track : {&position, &rotation}) {
      const size_t n = track->times.size();
      for (size_t k = 0; k + 1 < n && n > 2; ++k) {
        if (k == 0) continue;
        const float dt = track->times[k + 1] - track->times[k - 1];
        if (dt <= 0.0f) continue;
        for (int i = 0; i < 4; ++i)
          track->keys[k].tangent[i] = (track->keys[k + 1].value[i] - track->keys[k - 1].value[i]) / dt;
      }
      if (!track->times.empty()) tracks.push_back(*track);
    }
  }
  out = WriteAnimation(tracks, static_cast<float>(duration / ticks), wrap ? CAniAnimation::kTimeWrap : CAniAnimation::kTimeClamp);
  return true;
}

}  // namespace Kit::SceneResource
