#pragma once
// Imports models made in common tools (glTF 2.0, OBJ and whatever else the
// assimp library reads) into scene resources and animation files.

#include <cstdint>
#include <string>
#include <vector>

namespace Kit::SceneResource {

// A chunk file with the model's meshes as mesh-file parts (each with a lit
// single-colour material from its diffuse colour), a shadow mesh of all of
// them, and for skinned models the skeleton, joint map and skin info. False
// with `error` set when the model cannot be read or does not fit the format
// (more than 255 bones, a part above 65,535 vertices of a skinned model).
bool ImportModel(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// A part of a skinned figure: the meshes of the named nodes, with the
// skeleton of the whole figure (every node of its bone tree, so that all the
// parts cut from one figure number their bones alike), in the packed
// tangent-frame vertex format of the layered materials. Each mesh-file part
// is named after its material; a material with a colour texture (and a
// normal texture) becomes the layered tangent-normal kind over them, others
// the lit single colour. False with `error` set for a node without meshes or
// meshes without bones.
bool ImportFigurePart(const std::string& path, const std::vector<std::string>& nodes, std::vector<uint8_t>& out,
                      std::string& error);

// The named animation of a skinned model (the first one when `name` is
// empty) as an animation file: key times normalised to the animation's
// length, `wrap` choosing the time mode.
bool ImportAnimation(const std::string& path, const std::string& name, bool wrap, std::vector<uint8_t>& out,
                     std::string& error);
// The same, played over `length` seconds (its own length when not above 0).
bool ImportAnimation(const std::string& path, const std::string& name, bool wrap, float length,
                     std::vector<uint8_t>& out, std::string& error);

}  // namespace Kit::SceneResource
