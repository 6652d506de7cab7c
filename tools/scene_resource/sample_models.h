#pragma once
// Small models built in code from the kit's writers: boxes with a lit single
// colour, a static crate and a skinned figure with its animations. Tests,
// fuzz seeds and benchmarks use them; the demo content comes from the model
// sources in content/demo.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/scene_resource/resource_writers.h"

namespace Kit::SceneResource {

// Standard vertices (position, normal, uv: format 0x00020801) of an
// axis-aligned box, four per face, appended to `mesh` with `bone` written to
// the skinned stream when the mesh has one (format 0x0000000C).
void AppendBox(StoredMesh& mesh, const std::array<float, 3>& min, const std::array<float, 3>& max, uint8_t bone);
// An empty mesh with the standard stream and, when `skinned`, a skinned one.
StoredMesh EmptyMesh(bool skinned);
// Grows the box of `mesh` to its vertices.
void FitBox(StoredMesh& mesh);
// The edge list and face data of `content` from its shadow mesh.
void AddShadowData(MeshFileContent& content);
// The lit single-colour material record.
std::vector<uint8_t> SingleColorMaterial(float r, float g, float b);

// A crate: one box part, a shadow mesh with edges and face data, the part
// name "crate", and a collision shape under its "geomesh".
std::vector<uint8_t> BuildCrateResource();

// The bones of the sample figure, root first.
std::vector<std::string> FigureBones();
CAniSkeleton::Definition FigureSkeleton();
// A figure of boxes skinned rigidly to seven bones, with its skeleton, joint
// map and skin info.
std::vector<uint8_t> BuildFigureResource();
// "idle", "walk" or "fire": keyed rotations of the figure's bones.
std::vector<uint8_t> BuildFigureAnimation(const std::string& name);

}  // namespace Kit::SceneResource
