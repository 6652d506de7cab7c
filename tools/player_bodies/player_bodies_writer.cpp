/*
 * Builds the contents of body files in memory and hands them back; writing them to disk is left to
 * the caller. Bone files and textures come from line-based text that is split into words and
 * checked statement by statement, while portrait clips come from fixed tables of names that are
 * expanded and passed to the animation importer. Each writer clears its result first and stops at
 * the first error with false and a message. What was gathered up to then stays in the result, so
 * it is to be used after true alone.
 */
#include "tools/player_bodies/player_bodies_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/dds/dds_writer.h"
#include "tools/kit_files/source_lines.h"
#include "tools/scene_resource/model_import.h"

namespace Kit::PlayerBodies {

namespace {

// The statements of a source: the words of each line, with its number.
std::vector<std::pair<int, std::vector<std::string>>> Statements(const std::string& text) {
  std::vector<std::pair<int, std::vector<std::string>>> out;
  // Both parsers read the first word of a statement without a test, so they rely on every line
  // here having at least one.
  for (const SourceLine& line : ReadSourceLines(text)) out.emplace_back(line.number, line.Words());
  return out;
}

// Requires the whole word to be used, so "12abc" is refused although stol would take the 12. The
// limit of a million either way keeps later sums such as 2 * noise + 1 within 32 bits. The value
// is set on success alone.
bool ToInt(const std::string& word, int32_t& value) {
  try {
    size_t used = 0;
    const long parsed = std::stol(word, &used);
    if (used != word.size() || parsed < -1000000 || parsed > 1000000) return false;
    value = static_cast<int32_t>(parsed);
    return true;
  } catch (...) {
    return false;
  }
}

bool ToFloat(const std::string& word, float& value) {
  try {
    size_t used = 0;
    value = std::stof(word, &used);
    return used == word.size();
  } catch (...) {
    return false;
  }
}

bool Fail(std::string& error, int line, const std::string& reason) {
  error = LineError(line, reason);
  return false;
}

}  // namespace

// The bones statement must come before bone and actor lines, because their indices are checked
// against the list it sizes; node lines may stand anywhere.
bool ParseBoneFile(const std::string& text, BoneMap::BoneFile& file, std::string& error) {
  file = BoneMap::BoneFile{};
  std::vector<bool> seen;
  for (const auto& [line, words] : Statements(text)) {
    const std::string& keyword = words[0];
    std::vector<int32_t> numbers;
    // Node lines carry fractions, so they are left out of the whole-number pass and read their
    // words themselves.
    if (keyword != "node") {
      for (size_t i = 1; i < words.size(); ++i) {
        int32_t value = 0;
        if (!ToInt(words[i], value)) return Fail(error, line, "\"" + words[i] + "\" is no whole number");
        numbers.push_back(value);
      }
    }
    if (keyword == "bones") {
      if (numbers.size() != 1 || numbers[0] < 0 || numbers[0] > 255) return Fail(error, line, "bones COUNT (0 to 255)");
      // The records and their seen marks are made at the same length, so one index serves both.
      file.bones.assign(static_cast<size_t>(numbers[0]), BoneMap::BoneRecord{});
      seen.assign(file.bones.size(), false);
    } else if (keyword == "bone") {
      if (numbers.size() < 2) return Fail(error, line, "bone INDEX KEY ...");
      if (numbers[0] < 0 || static_cast<size_t>(numbers[0]) >= file.bones.size())
        return Fail(error, line, "bone " + std::to_string(numbers[0]) + " is outside the skeleton");
      BoneMap::BoneRecord& bone = file.bones[static_cast<size_t>(numbers[0])];
      seen[static_cast<size_t>(numbers[0])] = true;
      // The first number is the index and the rest share the weight evenly: "bone 3 7 9" gives
      // keys 7 and 9 a weight of 0.5 each. The count test above rules out a division by zero.
      const float weight = 1.0f / static_cast<float>(numbers.size() - 1);
      for (size_t i = 1; i < numbers.size(); ++i) bone.influences.push_back({numbers[i], weight, 0.0f});
    } else if (keyword == "actor") {
      if (numbers.size() < 2 || numbers[0] < 0 || numbers[0] > 255) return Fail(error, line, "actor INDEX BONE ...");
      // Grows the list to reach the index, leaving default records in any gap: "actor 3" on an
      // empty list makes four. The reference below is taken after this, since a resize may move
      // the records.
      if (file.actors.size() <= static_cast<size_t>(numbers[0]))
        file.actors.resize(static_cast<size_t>(numbers[0]) + 1);
      BoneMap::ActorRecord& actor = file.actors[static_cast<size_t>(numbers[0])];
      const float weight = 1.0f / static_cast<float>(numbers.size() - 1);
      for (size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] < 0 || static_cast<size_t>(numbers[i]) >= file.bones.size())
          return Fail(error, line, "bone " + std::to_string(numbers[i]) + " is outside the skeleton");
        BoneMap::ActorInfluence influence;
        influence.bone = numbers[i];
        influence.weight = weight;
        actor.influences.push_back(influence);
      }
    } else if (keyword == "node") {
      int32_t key = 0;
      float p[3] = {};
      if (words.size() != 5 || !ToInt(words[1], key) || key < 0 || !ToFloat(words[2], p[0]) ||
          !ToFloat(words[3], p[1]) || !ToFloat(words[4], p[2]))
        return Fail(error, line, "node KEY X Y Z");
      BoneMap::Node node;
      std::copy(p, p + 3, node.position);
      // The key was checked to be non-negative, so the cast keeps its value. A later line with the
      // same KEY replaces the earlier place.
      file.nodes[static_cast<uint32_t>(key)] = node;
    } else {
      return Fail(error, line, "unknown statement \"" + keyword + "\"");
    }
  }
  for (size_t i = 0; i < seen.size(); ++i)
    if (!seen[i]) return Fail(error, 0, "bone " + std::to_string(i) + " has no line");
  return true;
}

// Each statement makes one square texture: the words are checked, the texels computed at full
// size, then the mip chain and the DDS bytes built from them.
bool WriteTextures(const std::string& text, std::vector<std::pair<std::string, std::vector<uint8_t>>>& out,
                   std::string& error) {
  out.clear();
  for (const auto& [line, words] : Statements(text)) {
    const std::string& kind = words[0];
    if (kind != "texture" && kind != "normal" && kind != "glow")
      return Fail(error, line, "unknown statement \"" + kind + "\"");
    int32_t size = 0;
    // A power of two has a single bit set, so clearing the lowest one leaves zero: 64 & 63 is 0,
    // but 48 & 47 is 32 and is refused.
    if (words.size() < 3 || !ToInt(words[2], size) || size < 1 || size > 1024 || (size & (size - 1)) != 0)
      return Fail(error, line, "a size of a power of two up to 1024");
    // For a normal map these defaults stay: 128, 128, 255 encodes a direction straight out of the
    // surface.
    int32_t rgb[3] = {128, 128, 255};
    int32_t noise = 0;
    int32_t band[3] = {0, 0, 0};
    float bandEnd = 0.0f;
    // Index of the first option word: 3 for a normal map, which has no colour words, and 6 for the
    // others.
    size_t next = 3;
    if (kind != "normal") {
      if (words.size() < 6 || !ToInt(words[3], rgb[0]) || !ToInt(words[4], rgb[1]) || !ToInt(words[5], rgb[2]))
        return Fail(error, line, kind + " NAME SIZE R G B ...");
      next = 6;
    }
    // Options: noise AMOUNT; top FRACTION R G B (the top rows another colour).
    while (next < words.size()) {
      // The length is tested before the words are read, so an option cut short ends in the error
      // branch, as does one whose numbers cannot be read.
      if (words[next] == "noise" && next + 1 < words.size() && ToInt(words[next + 1], noise)) {
        next += 2;
      } else if (words[next] == "top" && next + 4 < words.size() && ToFloat(words[next + 1], bandEnd) &&
                 ToInt(words[next + 2], band[0]) && ToInt(words[next + 3], band[1]) &&
                 ToInt(words[next + 4], band[2])) {
        next += 5;
      } else {
        return Fail(error, line, "unknown option \"" + words[next] + "\"");
      }
    }
    const auto side = static_cast<uint32_t>(size);
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    // The seed starts afresh from the name, so textures with different names get different grain,
    // and reordering the list does not change a texture.
    uint32_t seed = 0x2545F491u;
    for (char c : words[1]) seed = seed * 31u + static_cast<uint8_t>(c);
    for (uint32_t y = 0; y < side; ++y) {
      for (uint32_t x = 0; x < side; ++x) {
        // A small linear congruential step per texel: the same file every build.
        seed = seed * 1664525u + 1013904223u;
        // Noise 8 takes the remainder by 17, 0 to 16, and subtracts 8 for a range of -8 to 8. The
        // upper half of the seed is used because the low bits of such a generator repeat after
        // short periods.
        const int32_t vary =
            noise > 0 ? static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(2 * noise + 1)) - noise : 0;
        // With FRACTION 0.25 and size 64, rows 0 to 15 take the band colour. The default of 0
        // selects no row.
        const bool top = static_cast<float>(y) < bandEnd * static_cast<float>(side);
        const int32_t* colour = top ? band : rgb;
        float fade = 1.0f;
        if (kind == "glow") {
          // Bright in the middle, black (nothing, when added) at the edge.
          const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
          const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
          // Corners lie farther than 1 from the middle and would go negative, hence the clamp.
          // Squaring steepens the falloff: half way out gives 0.25.
          fade = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
          fade *= fade;
        }
        // The same variation goes to all three channels, so noise changes brightness more than
        // hue. It is added before the fade and dies out with the glow; the clamp catches sums such
        // as 250 + 8.
        const auto channel = [&](int32_t value) {
          return static_cast<uint8_t>(
              std::clamp(static_cast<int32_t>(static_cast<float>(value + vary) * fade), 0, 255));
        };
        uint8_t* texel = &pixels[(static_cast<size_t>(y) * side + x) * 4];
        // Texels are stored as B, G, R, A, the memory order of A8R8G8B8, so the colour's indices
        // run backwards.
        texel[0] = channel(colour[2]);
        texel[1] = channel(colour[1]);
        texel[2] = channel(colour[0]);
        texel[3] = kind == "glow" ? static_cast<uint8_t>(fade * 255.0f) : 255;
      }
    }
    Dds::Texture texture;
    texture.width = side;
    texture.height = side;
    texture.levels.push_back(Dds::BuildMipChain(pixels, side, side));
    std::vector<uint8_t> bytes = Dds::WriteDds(texture);
    if (bytes.empty()) return Fail(error, line, "the texture cannot be written");
    out.emplace_back(words[1] + ".dds", std::move(bytes));
  }
  return true;
}

// Makes 51 clips for each variant: 11 numbered ones and 4 talk kinds at 10 lengths. The male body
// has one variant and so 51 files, the female four and so 204.
bool WritePortraitClips(const std::string& figure, const std::string& body,
                        std::vector<std::pair<std::string, std::vector<uint8_t>>>& out, std::string& error) {
  out.clear();
  if (body != "male" && body != "female") {
    error = "no portraits for the body \"" + body + "\"";
    return false;
  }
  struct Kind {
    const char* name;
    int count;
    const char* source;
  };
  // The order matters: the loop below picks out the talk loops by their positions 6 to 9. Their
  // counts are not read, as the frame table decides how many there are.
  static const Kind kKinds[11] = {{"idle_loop_relaxed", 3, "portrait_relaxed"},
                                  {"idle_loop_injured", 1, "portrait_injured"},
                                  {"idle_loop_angry", 1, "portrait_angry"},
                                  {"walk", 1, "portrait_walk"},
                                  {"run", 1, "portrait_walk"},
                                  {"attack", 1, "portrait_attack"},
                                  {"talk_loop_relaxed", 2, "portrait_talk"},
                                  {"talk_loop_happy", 2, "portrait_talk"},
                                  {"talk_loop_angry", 2, "portrait_talk"},
                                  {"talk_loop_surprised", 2, "portrait_talk"},
                                  {"hit_react", 3, "portrait_hit"}};
  static const char* const kFrames[10] = {"15", "30", "45", "60", "75", "90", "120", "180", "240", "300"};
  static const char* const kVariants[4] = {"14", "17", "25", "75"};
  const bool female = body == "female";
  // The male list holds one empty entry so that the loop over variants still runs once.
  const std::vector<std::string> variants =
      female ? std::vector<std::string>(kVariants, kVariants + 4) : std::vector<std::string>{""};
  // Stores a clip after its import succeeded; on failure the importer's message is passed on
  // through error.
  const auto add = [&](const std::string& name, const char* source, float length) {
    std::vector<uint8_t> bytes;
    if (!SceneResource::ImportAnimation(figure, source, true, length, bytes, error)) return false;
    out.emplace_back(name, std::move(bytes));
    return true;
  };
  for (int kind = 0; kind < 11; ++kind) {
    const Kind& k = kKinds[kind];
    for (const std::string& variant : variants) {
      const std::string suffix = female ? "_" + variant : "";
      if (kind >= 6 && kind <= 9) {
        for (const char* frames : kFrames) {
          // An example is "female_portrait_talk_loop_happy_45frames_01_14.caf", which gets a
          // length of 45 / 30 = 1.5 seconds.
          const std::string name = body + "_portrait_" + k.name + "_" + frames + "frames_01" + suffix + ".caf";
          if (!add(name, k.source, static_cast<float>(std::stoi(frames)) / 30.0f)) return false;
        }
      } else {
        for (int n = 1; n <= k.count; ++n) {
          char number[12];
          // Pads to two digits, so the third is "03", as in "male_portrait_hit_react_03.caf".
          // Twelve characters hold any 32-bit int with its sign and end mark.
          std::snprintf(number, sizeof number, "%2.2d", n);
          // The numbered clips of a kind share one source and length, so they differ by name
          // alone.
          if (!add(body + "_portrait_" + k.name + "_" + number + suffix + ".caf", k.source, 0.0f)) return false;
        }
      }
    }
  }
  return true;
}

}  // namespace Kit::PlayerBodies
