#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/bone_map/bone_map_writer.h"

// Writers of the files the characters' bodies are made of, from text
// sources. One statement per line, '#' starts a comment.
namespace Kit::PlayerBodies {

// A ragdoll's bone file from its source:
//   bones COUNT                    (the skeleton's bone count; every bone
//                                   then needs a line)
//   bone INDEX KEY ...              (the bodies that move the bone, equal weights)
//   actor INDEX BONE ...            (the bones that carry the actor)
//   node KEY X Y Z                  (a body's rest place, unturned)
// False with "line N: reason" for anything else.
bool ParseBoneFile(const std::string& text, BoneMap::BoneFile& file, std::string& error);

// Textures (A8R8G8B8 DDS with mip maps) from a list:
//   texture NAME SIZE R G B [options]   a colour
//   normal NAME SIZE [options]          a flat normal map
//   glow NAME SIZE R G B [options]      a round glow fading to black and
//                                       clear at its edge (for added light)
// Options: noise AMOUNT (each texel varied by up to AMOUNT); top FRACTION R G
// B (that share of the rows, from the top, in another colour).
// Each entry as (file name NAME.dds, bytes).
bool WriteTextures(const std::string& text, std::vector<std::pair<std::string, std::vector<uint8_t>>>& out,
                   std::string& error);

// The live portraits' clips of a body ("male" or "female") from a figure's
// portrait animations ("portrait_relaxed", "portrait_injured",
// "portrait_angry", "portrait_walk", "portrait_attack", "portrait_talk",
// "portrait_hit"), each under the file names the bodies registry loads
// (below "character\"), the talk loops timed to their frame counts at 30
// frames a second. Entries as (file name, bytes).
bool WritePortraitClips(const std::string& figure, const std::string& body,
                        std::vector<std::pair<std::string, std::vector<uint8_t>>>& out, std::string& error);

}  // namespace Kit::PlayerBodies
