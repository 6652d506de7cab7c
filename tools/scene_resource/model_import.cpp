#include "tools/scene_resource/model_import.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "tools/material_record/material_record_writer.h"

#include "tools/scene_resource/chunk_writer.h"
#include "tools/scene_resource/resource_writers.h"
#include "tools/scene_resource/sample_models.h"

namespace Kit::SceneResource {

namespace {

// Left-handed, clockwise front faces, as the engine draws them.
constexpr unsigned kImportFlags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                                  aiProcess_LimitBoneWeights | aiProcess_ConvertToLeftHanded;

const aiScene* Read(Assimp::Importer& importer, const std::string& path, std::string& error, unsigned extraFlags = 0) {
  const aiScene* scene = importer.ReadFile(path, kImportFlags | extraFlags);
  if (scene == nullptr) error = importer.GetErrorString();
  return scene;
}

// Row-vector form of an assimp matrix (which transforms column vectors).
CAniBone ToBone(const aiMatrix4x4& m) {
  CAniBone bone{};
  const float rows[4][4] = {
      {m.a1, m.b1, m.c1, m.d1}, {m.a2, m.b2, m.c2, m.d2}, {m.a3, m.b3, m.c3, m.d3}, {m.a4, m.b4, m.c4, m.d4}};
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
    const auto parent =
        node->mParent != nullptr ? skeleton.index.find(node->mParent->mName.C_Str()) : skeleton.index.end();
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

// The skeleton of a whole figure: every node of the bone tree that holds the
// meshes' bones (from the topmost bone below the scene's root down), parents
// first, whether or not these meshes weight them, so that each part cut from
// the figure numbers its bones as the figure does.
void CollectFigureSkeleton(const aiScene& scene, const std::vector<const aiMesh*>& meshes, Skeleton& skeleton) {
  const aiNode* top = nullptr;
  for (const aiMesh* mesh : meshes)
    for (unsigned b = 0; b < mesh->mNumBones && top == nullptr; ++b) {
      const aiBone* bone = mesh->mBones[b];
      skeleton.offsets[bone->mName.C_Str()] = bone->mOffsetMatrix;
      top = scene.mRootNode->FindNode(bone->mName);
    }
  for (const aiMesh* mesh : meshes)
    for (unsigned b = 0; b < mesh->mNumBones; ++b)
      skeleton.offsets[mesh->mBones[b]->mName.C_Str()] = mesh->mBones[b]->mOffsetMatrix;
  if (top == nullptr) return;
  while (top->mParent != nullptr && top->mParent != scene.mRootNode) top = top->mParent;
  std::function<void(const aiNode*)> add = [&](const aiNode* node) {
    if (node->mNumMeshes != 0) return;
    skeleton.index[node->mName.C_Str()] = static_cast<int32_t>(skeleton.nodes.size());
    skeleton.nodes.push_back(node);
    for (unsigned c = 0; c < node->mNumChildren; ++c) add(node->mChildren[c]);
  };
  add(top);
}

uint8_t PackUnit(float value) {
  return static_cast<uint8_t>(std::lround(std::clamp(value * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f));
}

int16_t PackCoordinate(float value) {
  return static_cast<int16_t>(std::lround(std::clamp(value * 2.0f - 1.0f, -1.0f, 1.0f) * 32767.0f));
}

void PutBytes(std::vector<uint8_t>& data, const void* bytes, size_t count) {
  const auto* begin = static_cast<const uint8_t*>(bytes);
  data.insert(data.end(), begin, begin + count);
}

// The packed tangent-frame vertex (format 0x0C018021, 32 bytes): position,
// normal as bytes (x, y, z), tangent as bytes, both coordinate sets as signed
// 16-bit values of 2u - 1, binormal as bytes.
void PutPackedVertex(std::vector<uint8_t>& data, const aiMesh& mesh, unsigned v) {
  const aiVector3D& p = mesh.mVertices[v];
  const aiVector3D n = mesh.HasNormals() ? mesh.mNormals[v] : aiVector3D(0, 1, 0);
  const aiVector3D t = mesh.HasTangentsAndBitangents() ? mesh.mTangents[v] : aiVector3D(1, 0, 0);
  const aiVector3D b = mesh.HasTangentsAndBitangents() ? mesh.mBitangents[v] : aiVector3D(0, 0, 1);
  const aiVector3D uv = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0][v] : aiVector3D(0, 0, 0);
  for (float value : {p.x, p.y, p.z}) PutFloat(data, value);
  const uint8_t frame[3][4] = {{PackUnit(n.x), PackUnit(n.y), PackUnit(n.z), 0},
                               {PackUnit(t.x), PackUnit(t.y), PackUnit(t.z), 0},
                               {PackUnit(b.x), PackUnit(b.y), PackUnit(b.z), 0}};
  PutBytes(data, frame[0], 4);
  PutBytes(data, frame[1], 4);
  const int16_t coordinates[4] = {PackCoordinate(uv.x), PackCoordinate(uv.y), PackCoordinate(uv.x),
                                  PackCoordinate(uv.y)};
  PutBytes(data, coordinates, sizeof coordinates);
  PutBytes(data, frame[2], 4);
}

// A texture's name as a material names it: without folder and extension.
std::string TextureStem(const aiString& name) {
  std::string text = name.C_Str();
  const size_t slash = text.find_last_of("/\\");
  if (slash != std::string::npos) text = text.substr(slash + 1);
  const size_t dot = text.find_last_of('.');
  return dot == std::string::npos ? text : text.substr(0, dot);
}

// The material record of a figure's part: the layered tangent-normal kind
// over the material's colour and normal textures when it names them, else
// the lit single colour.
std::vector<uint8_t> PartMaterial(const aiMaterial* material) {
  using Kit::MaterialRecord::CMaterialRecordWriter;
  using Kit::MaterialRecord::Code;
  aiColor4D diffuse(0.7f, 0.7f, 0.7f, 1.0f);
  if (material == nullptr) return SingleColorMaterial(diffuse.r, diffuse.g, diffuse.b);
  material->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
  aiString colour, normals;
  if (material->GetTexture(aiTextureType_DIFFUSE, 0, &colour) != AI_SUCCESS)
    return SingleColorMaterial(diffuse.r, diffuse.g, diffuse.b);
  CMaterialRecordWriter writer(0x6D6E, 1);
  writer.Texture(Code("dffs"), TextureStem(colour), 0);
  if (material->GetTexture(aiTextureType_NORMALS, 0, &normals) == AI_SUCCESS)
    writer.Texture(Code("nrml"), TextureStem(normals), 0);
  return writer.Build();
}

// The material record of a still model's part, its kind chosen from what
// the material source gives (OBJ's .mtl statements in brackets):
// - no colour texture (map_Kd): the lit single colour of the diffuse colour;
// - a refraction index other than 1 (Ni): the translucent kind (colour,
//   normal map when "norm" names one, specular colour Ks, opacity d as its
//   translucency);
// - an opacity below 1 (d): the transparent mono-colour kind, added to the
//   picture, tinted by the diffuse colour;
// - a normal map (norm) and a specular texture (map_Ks): the lacquer kind,
//   painted in the diffuse colour where the specular texture's red is;
// - a normal map alone: object normals with occlusion;
// - a specular texture alone: the multi-platform diffuse-specular kind
//   (specular colour Ks, exponent Ns);
// - else the multi-platform diffuse kind.
// `packed` tells whether the kind reads the packed tangent-frame vertices.
std::vector<uint8_t> StillPartMaterial(const aiMaterial* material, bool& packed) {
  using Kit::MaterialRecord::CMaterialRecordWriter;
  using Kit::MaterialRecord::Code;
  packed = false;
  aiColor4D diffuse(0.7f, 0.7f, 0.7f, 1.0f);
  if (material != nullptr) material->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
  aiString colour, normals, specular;
  if (material == nullptr || material->GetTexture(aiTextureType_DIFFUSE, 0, &colour) != AI_SUCCESS)
    return SingleColorMaterial(diffuse.r, diffuse.g, diffuse.b);
  const bool hasNormals = material->GetTexture(aiTextureType_NORMALS, 0, &normals) == AI_SUCCESS;
  const bool hasSpecular = material->GetTexture(aiTextureType_SPECULAR, 0, &specular) == AI_SUCCESS;
  aiColor4D specularColour(1.0f, 1.0f, 1.0f, 1.0f);
  material->Get(AI_MATKEY_COLOR_SPECULAR, specularColour);
  float opacity = 1.0f, refraction = 1.0f, exponent = 32.0f;
  material->Get(AI_MATKEY_OPACITY, opacity);
  material->Get(AI_MATKEY_REFRACTI, refraction);
  material->Get(AI_MATKEY_SHININESS, exponent);
  if (refraction != 1.0f) {
    packed = true;
    CMaterialRecordWriter writer(0x746C, 1);
    writer.Texture(Code("dffs"), TextureStem(colour), 0);
    if (hasNormals) writer.Texture(Code("nrms"), TextureStem(normals), 0);
    return writer.Color(Code("spcl"), specularColour.r, specularColour.g, specularColour.b)
        .Float(Code("cst2"), opacity)
        .Float(Code("cst5"), refraction)
        .Build();
  }
  if (opacity < 1.0f) {
    // Blend mode "Add": the sign's colours light what lies behind it.
    return CMaterialRecordWriter(0x746D, 1)
        .Texture(Code("dffs"), TextureStem(colour), 0)
        .Color(Code("cst1"), diffuse.r * opacity, diffuse.g * opacity, diffuse.b * opacity)
        .Choice(1)
        .Build();
  }
  if (hasNormals) {
    packed = true;
    CMaterialRecordWriter writer(hasSpecular ? 0x736C : 0x7361, 1);
    writer.Texture(Code("dffs"), TextureStem(colour), 0).Texture(Code("nrms"), TextureStem(normals), 0);
    if (hasSpecular)
      writer.Texture(Code("spcl"), TextureStem(specular), 0).Color(Code("cst1"), diffuse.r, diffuse.g, diffuse.b);
    return writer.Build();
  }
  if (hasSpecular)
    return CMaterialRecordWriter(0x6D73, 1)
        .Texture(Code("dffs"), TextureStem(colour), 0)
        .Texture(Code("spcl"), TextureStem(specular), 0)
        .Color(Code("spcl"), specularColour.r, specularColour.g, specularColour.b)
        .Float(Code("spcl"), exponent)
        .Build();
  return CMaterialRecordWriter(0x6D64, 1).Texture(Code("dffs"), TextureStem(colour), 0).Build();
}

// The resource of `meshes` (with the skeleton when it has bones): with
// `packed` each part in the packed tangent-frame format, named after its
// material; else standard vertices with a lit single colour, named after the
// mesh.
bool BuildResource(const aiScene& scene, const std::vector<const aiMesh*>& meshes, const Skeleton& skeleton,
                   bool packed, std::vector<uint8_t>& out, std::string& error) {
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
  for (size_t m = 0; m < meshes.size(); ++m) {
    const aiMesh* mesh = meshes[m];
    MeshFilePart part;
    part.mesh = EmptyMesh(skinned);
    const aiMaterial* material =
        mesh->mMaterialIndex < scene.mNumMaterials ? scene.mMaterials[mesh->mMaterialIndex] : nullptr;
    bool packedPart = packed;
    part.material = packed ? PartMaterial(material) : StillPartMaterial(material, packedPart);
    if (packedPart) part.mesh.streams[0] = StoredStream{0x0C018021u, 32, {}, {}, 0};
    part.groupId = static_cast<uint32_t>(m);
    // Per vertex: up to four (weight, local bone) pairs.
    std::vector<std::vector<std::pair<float, uint8_t>>> influences(mesh->mNumVertices);
    std::vector<uint16_t> local;
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
      const aiBone* bone = mesh->mBones[b];
      const auto found = skeleton.index.find(bone->mName.C_Str());
      if (found == skeleton.index.end()) {
        error = std::string("bone \"") + bone->mName.C_Str() + "\" is not in the skeleton";
        return false;
      }
      local.push_back(static_cast<uint16_t>(found->second));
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
      if (packedPart) {
        PutPackedVertex(part.mesh.streams[0].data, *mesh, v);
      } else {
        for (float value : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y}) PutFloat(part.mesh.streams[0].data, value);
      }
      for (float value : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y})
        PutFloat(content.shadowMesh.streams[0].data, value);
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
        uint8_t global[8] = {bytes[0],
                             bytes[1],
                             bytes[2],
                             bytes[3],
                             static_cast<uint8_t>(bones[0]),
                             static_cast<uint8_t>(bones[1]),
                             static_cast<uint8_t>(bones[2]),
                             static_cast<uint8_t>(bones[3])};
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
    content.parts.push_back(part);
    aiString name = mesh->mName;
    if (packed && material != nullptr) material->Get(AI_MATKEY_NAME, name);
    content.names.push_back(MeshFilePartName{0, 0, name.C_Str()});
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

}  // namespace

bool ImportModel(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = Read(importer, path, error, aiProcess_CalcTangentSpace);
  if (scene == nullptr) return false;
  if (scene->mNumMeshes == 0) {
    error = "the model has no meshes";
    return false;
  }
  Skeleton skeleton;
  CollectSkeleton(*scene, skeleton);
  std::vector<const aiMesh*> meshes(scene->mMeshes, scene->mMeshes + scene->mNumMeshes);
  return BuildResource(*scene, meshes, skeleton, false, out, error);
}

bool ImportFigurePart(const std::string& path, const std::vector<std::string>& nodes, std::vector<uint8_t>& out,
                      std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, kImportFlags | aiProcess_CalcTangentSpace);
  if (scene == nullptr) {
    error = importer.GetErrorString();
    return false;
  }
  std::vector<const aiMesh*> meshes;
  for (const std::string& name : nodes) {
    const aiNode* node = scene->mRootNode->FindNode(name.c_str());
    if (node == nullptr || node->mNumMeshes == 0) {
      error = "no node \"" + name + "\" with meshes";
      return false;
    }
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
      if (node->mMeshes[i] < scene->mNumMeshes) meshes.push_back(scene->mMeshes[node->mMeshes[i]]);
  }
  if (meshes.empty()) {
    error = "no meshes named";
    return false;
  }
  Skeleton skeleton;
  CollectFigureSkeleton(*scene, meshes, skeleton);
  if (skeleton.nodes.empty()) {
    error = "the meshes have no bones";
    return false;
  }
  return BuildResource(*scene, meshes, skeleton, true, out, error);
}

bool ImportAnimation(const std::string& path, const std::string& name, bool wrap, std::vector<uint8_t>& out,
                     std::string& error) {
  return ImportAnimation(path, name, wrap, 0.0f, out, error);
}

bool ImportAnimation(const std::string& path, const std::string& name, bool wrap, float length,
                     std::vector<uint8_t>& out, std::string& error) {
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
      tracks.push_back(AnimationTrack{
          0, node->mName.C_Str(), {0.0f}, {CAniKeyValue{{position.x, position.y, position.z, 1.0f}, {0, 0, 0, 0}}}});
    if (!turned)
      tracks.push_back(
          AnimationTrack{1,
                         node->mName.C_Str(),
                         {0.0f},
                         {CAniKeyValue{{-rotation.x, -rotation.y, -rotation.z, rotation.w}, {0, 0, 0, 0}}}});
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
        if (last[0] * value.value[0] + last[1] * value.value[1] + last[2] * value.value[2] + last[3] * value.value[3] <
            0)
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
  // Key times are fractions of the clip, so another length only retimes it.
  const float seconds = length > 0.0f ? length : static_cast<float>(duration / ticks);
  out = WriteAnimation(tracks, seconds, wrap ? CAniAnimation::kTimeWrap : CAniAnimation::kTimeClamp);
  return true;
}

}  // namespace Kit::SceneResource
