/*
 * Turns the `sunlightmaps` requests of a parsed level into light maps by tracing rays from the
 * ground towards the sun. `BakeSunLight` places the triangles of the entities' shadow models in
 * the world once for all requests, then `BakeVariant` appends one shade map and one map per
 * terrain patch to the variant's block. For each texel `GroundAt` gives the height and normal,
 * `SunlitShare` the share of the sun that arrives, and `Channel` the stored byte. The source is
 * changed in place: the first request alone also writes the patches' placements, and later
 * requests rely on its ids.
 */
#include "tools/visual_level/sun_light_bake.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/scene/chunk_directory.h"
#include "code_shared/scene/geo_mesh.h"

namespace Kit::VisualLevel {

namespace {

using Vec = std::array<float, 3>;
using Triangle = std::array<Vec, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A vector of zero length has no direction and becomes straight up; a variant whose falling vector
// is zero is therefore lit from overhead.
Vec Unit(const Vec& v) {
  const float length = std::sqrt(Dot(v, v));
  return length > 0.0f ? Vec{v[0] / length, v[1] / length, v[2] / length} : Vec{0.0f, 1.0f, 0.0f};
}

// Whether the ray from `origin` along `direction` meets the triangle, from
// either side, in front of its origin.
bool Hits(const Vec& origin, const Vec& direction, const Triangle& t) {
  // The Moeller-Trumbore test: it solves for the hit as t[0] + u * e1 + v * e2, which lies inside
  // the triangle when u and v are not negative and their sum is at most 1.
  const Vec e1 = Sub(t[1], t[0]);
  const Vec e2 = Sub(t[2], t[0]);
  const Vec p = Cross(direction, e2);
  const float det = Dot(e1, p);
  // Near zero, the ray runs along the triangle's plane or the triangle has no area, and the
  // division below would give meaningless values. The sign is not tested, so both sides block.
  if (std::fabs(det) < 1e-9f) return false;
  const float inverse = 1.0f / det;
  const Vec s = Sub(origin, t[0]);
  const float u = Dot(s, p) * inverse;
  if (u < 0.0f || u > 1.0f) return false;
  const Vec q = Cross(s, e1);
  const float v = Dot(direction, q) * inverse;
  if (v < 0.0f || u + v > 1.0f) return false;
  // For a direction of unit length this is the distance to the hit. The small margin drops hits at
  // the origin itself and those behind it.
  return Dot(e2, q) * inverse > 1e-4f;
}

// Searches the groups whatever their kind; the first template with the id wins. The pointer leads
// into the source's own lists, so it holds only while no template is added.
const TemplatePack::Template* FindTemplate(const Source& source, uint32_t id) {
  for (const TemplatePack::Group& group : source.templates) {
    for (const TemplatePack::Template& templ : group.templates)
      if (templ.id == id) return &templ;
  }
  return nullptr;
}

// The shadow models of the level's entities in the world, as triangles.
bool CollectOccluders(const Source& source, const OccluderReader& models, std::vector<Triangle>& triangles,
                      std::string& error) {
  for (const Entity& entity : source.entities) {
    if (!PlaceEntityModels(source, entity, kShadowSlot, models, triangles, error)) {
      error = "the shadow model " + error;
      return false;
    }
  }
  return true;
}

// The ground of a patch: its height and normal at a point given as
// fractions of its width (towards +x) and depth (from its far, largest-z
// edge), from its height samples.
void GroundAt(const TerrainSections::Patch& patch, float across, float down, float& height, Vec& normal) {
  const uint32_t columns = patch.columns;
  const uint32_t rows = patch.rows;
  // A patch of columns x rows cells has one sample more each way, hence the row stride of columns
  // + 1. Positions past the edge take the edge's sample, a sample absent from the list counts as
  // 0, and 32767 stands for the full height range.
  const auto sample = [&](uint32_t column, uint32_t row) {
    const size_t index = size_t{std::min(row, rows)} * (columns + 1u) + std::min(column, columns);
    const float h = index < patch.heights.size() ? static_cast<float>(patch.heights[index]) : 0.0f;
    return h * kTerrainHeightRange / 32767.0f;
  };
  const float x = std::clamp(across, 0.0f, 1.0f) * static_cast<float>(columns);
  const float y = std::clamp(down, 0.0f, 1.0f) * static_cast<float>(rows);
  // The last cell also takes the far edge: with 16 columns and `across` 1, x is 16, the column 15
  // and fx 1, so the blend ends exactly on sample 16.
  const uint32_t column = std::min(static_cast<uint32_t>(x), columns - 1u);
  const uint32_t row = std::min(static_cast<uint32_t>(y), rows - 1u);
  const float fx = x - static_cast<float>(column);
  const float fy = y - static_cast<float>(row);
  const float h00 = sample(column, row), h10 = sample(column + 1, row);
  const float h01 = sample(column, row + 1), h11 = sample(column + 1, row + 1);
  height = (h00 * (1 - fx) + h10 * fx) * (1 - fy) + (h01 * (1 - fx) + h11 * fx) * fy;
  // Rows run towards -z: the slope along z is the negative of that along
  // the rows.
  const float alongX = ((h10 - h00) * (1 - fy) + (h11 - h01) * fy) / kTerrainCellSize;
  const float alongRows = ((h01 - h00) * (1 - fx) + (h11 - h10) * fx) / kTerrainCellSize;
  // The normal of a height surface is (-slope along x, 1, -slope along z). The z slope is already
  // the negative of `alongRows`, so the two signs cancel: ground that rises row by row leans its
  // normal towards +z.
  normal = Unit({-alongX, 1.0f, alongRows});
}

// Rounds before clamping, so 0.5 gives 128, and a sun colour above 1 saturates at 255 instead of
// wrapping.
uint8_t Channel(float value) { return static_cast<uint8_t>(std::clamp(std::lround(value * 255.0f), 0L, 255L)); }

}  // namespace

bool PlaceEntityModels(const Source& source, const Entity& entity, size_t slot, const OccluderReader& models,
                       std::vector<std::array<std::array<float, 3>, 3>>& triangles, std::string& error) {
  // A slot the entity lacks, or an id no template has (such as the one for "none"), adds nothing
  // and still succeeds. Only a model that cannot be read is a failure.
  if (slot >= entity.templates.size()) return true;
  const TemplatePack::Template* templ = FindTemplate(source, entity.templates[slot]);
  if (templ == nullptr) return true;
  const float k = entity.scale;
  // The scale is folded into the axes. A heading turns +x towards +z: at a quarter turn the
  // model's +x points along the world's +z and its +z along the world's -x.
  const float c = std::cos(entity.heading) * k;
  const float s = std::sin(entity.heading) * k;
  const Vec axisX{c, 0.0f, s}, axisY{0.0f, k, 0.0f}, axisZ{-s, 0.0f, c};
  for (const TemplatePack::Part& part : templ->parts) {
    // The part's own placement in the entity, when the template gives one.
    TemplatePack::PartTransform placed;
    // When several transforms name the part, the last one counts; without one, the default
    // placement stays.
    for (const TemplatePack::PartTransform& transform : templ->transforms)
      if (transform.part == part.name) placed = transform;
    for (const std::string& asset : part.assets) {
      Occluder model;
      if (!models(asset, model, error)) {
        error = asset + " of entity " + std::to_string(entity.id) + ": " + error;
        return false;
      }
      const auto world = [&](const Vec& p) {
        // The nine axes are three rows, the images of the model's x, y and z. The part's placement
        // comes before the entity's, so its offset is scaled and turned too: a part at x = 1 in an
        // entity of scale 2 stands 2 units from the entity's position.
        const auto& a = placed.axes;
        const Vec local{p[0] * a[0] + p[1] * a[3] + p[2] * a[6] + placed.position[0],
                        p[0] * a[1] + p[1] * a[4] + p[2] * a[7] + placed.position[1],
                        p[0] * a[2] + p[1] * a[5] + p[2] * a[8] + placed.position[2]};
        Vec out;
        for (int i = 0; i < 3; ++i)
          out[i] = local[0] * axisX[i] + local[1] * axisY[i] + local[2] * axisZ[i] + entity.position[i];
        return out;
      };
      // An incomplete triple at the end is dropped, and a triple that points past the model's
      // points is skipped without failing the model.
      for (size_t i = 0; i + 2 < model.indices.size(); i += 3) {
        if (model.indices[i] >= model.points.size() || model.indices[i + 1] >= model.points.size() ||
            model.indices[i + 2] >= model.points.size())
          continue;
        triangles.push_back({world(model.points[model.indices[i]]), world(model.points[model.indices[i + 1]]),
                             world(model.points[model.indices[i + 2]])});
      }
    }
  }
  return true;
}

float SunlitShare(const Vec& point, const Vec& normal, const Vec& towardsSun, float spread,
                  const std::vector<Triangle>& triangles) {
  const float facing = Dot(normal, towardsSun);
  // Ground turned away from the sun is dark by itself, so no ray is traced for it.
  if (facing <= 0.0f) return 0.0f;
  // The rays start a quarter of `spread` from the point along x and z, at the centres of the
  // square's four quarters: for a spread of 2 the offsets are 0.5 each way. All four use the
  // point's own height, whatever the slope.
  const float h = spread * 0.25f;
  int lit = 0;
  for (const auto& [dx, dz] : {std::pair{-h, -h}, std::pair{h, -h}, std::pair{-h, h}, std::pair{h, h}}) {
    // Just above the ground, so that the ground's own models do not stop it.
    const Vec origin{point[0] + dx, point[1] + 0.05f, point[2] + dz};
    bool blocked = false;
    // One hit is enough to block a ray. Every triangle of the level may be tried for each of the
    // four rays of a texel, so the baking time grows with texels times triangles.
    for (const Triangle& t : triangles) {
      if (Hits(origin, towardsSun, t)) {
        blocked = true;
        break;
      }
    }
    lit += blocked ? 0 : 1;
  }
  // With three of four rays free and a cosine of 0.8, the result is 0.8 * 3 / 4 = 0.6.
  return facing * static_cast<float>(lit) / 4.0f;
}

OccluderReader ModelsUnder(const std::string& dataRoot) {
  // The root is captured by value, so the reader may outlive the string it was made from.
  return [dataRoot](const std::string& asset, Occluder& occluder, std::string& error) {
    std::string path = asset;
    // Asset names may separate folders with backslashes, which not every platform's file system
    // takes as separators.
    std::replace(path.begin(), path.end(), '\\', '/');
    path = dataRoot + "/" + path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = path + " is missing";
      return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.empty()) {
      error = path + (bytes.empty() ? " is empty" : " cannot be read");
      return false;
    }
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CScnChunkDirectory directory(stream);
    if (!directory.GetError().empty()) {
      error = path + ": " + directory.GetError();
      return false;
    }
    CScnChunkIterator walk(directory, "geomesh", CScnChunkIterator::kDescend);
    // An entry number of 0 means that the walk found no geometry chunk.
    if (walk.GetCurrent() == 0) {
      error = path + " holds no geometry";
      return false;
    }
    const CScnChunkEntry& entry = directory.GetEntry(walk.GetCurrent());
    auto chunk = directory.GetStream().CreateSubStream(directory.GetBase() + entry.offset, entry.size);
    CScnGeoMesh geometry;
    if (chunk == nullptr || !geometry.Read(*chunk)) {
      error = path + ": its geometry does not read";
      return false;
    }
    // The caller's occluder is touched only after the geometry has been read, so a failure leaves
    // it as it was.
    occluder.points.clear();
    occluder.indices.clear();
    for (const CDspFloat4& p : geometry.points) occluder.points.push_back({p.x, p.y, p.z});
    for (uint16_t index : geometry.indices) occluder.indices.push_back(index);
    return true;
  };
}

namespace {

bool BakeVariant(Source& source, const SunLightMaps& request, const std::vector<Triangle>& triangles, bool place,
                 std::string& error) {
  // The position is needed as well as the variant: the light-map blocks stand in the order of the
  // environments, so this index selects the block below.
  size_t variant = 0;
  while (variant < source.lights.environments.size() && source.lights.environments[variant].variant != request.variant)
    ++variant;
  if (variant == source.lights.environments.size()) {
    error = "sunlightmaps: no light-environment " + std::to_string(request.variant);
    return false;
  }
  const LightScene::Environment& environment = source.lights.environments[variant];
  const LightScene::Vec3& falling = environment.vectors[0];
  // The environment keeps the direction the light falls in, while the rays go the other way: (0,
  // -1, 0) becomes (0, 1, 0).
  const Vec towardsSun = Unit({-falling[0], -falling[1], -falling[2]});
  const LightScene::Vec3& sun = environment.colors[2];

  TerrainSections::Terrain& terrain = source.terrain.terrain;
  float lowest = 0.0f, highest = 0.0f, minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
  // The first patch sets the bounds, since starting from the zeros would stretch them to the
  // world's origin.
  for (size_t i = 0; i < terrain.patches.size(); ++i) {
    const TerrainSections::Patch& p = terrain.patches[i];
    minX = i == 0 ? p.boundsMin[0] : std::min(minX, p.boundsMin[0]);
    maxX = i == 0 ? p.boundsMax[0] : std::max(maxX, p.boundsMax[0]);
    minZ = i == 0 ? p.boundsMin[2] : std::min(minZ, p.boundsMin[2]);
    maxZ = i == 0 ? p.boundsMax[2] : std::max(maxZ, p.boundsMax[2]);
    lowest = i == 0 ? p.boundsMin[1] : std::min(lowest, p.boundsMin[1]);
    highest = i == 0 ? p.boundsMax[1] : std::max(highest, p.boundsMax[1]);
  }
  LightScene::LightMapBlock& block = source.lightMaps[variant];
  // The shade's even light, shared by every patch.
  {
    LightScene::LightMap shade;
    shade.id = request.firstId;
    shade.box = {minX, lowest - 10.0f, minZ, maxX, highest + 10.0f, maxZ};
    const uint32_t size = 4;
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < size * size; ++i) {
      // The texels are stored blue, green, red, alpha, so the R G B shade is written backwards. It
      // is already on the 0 to 255 scale and does not pass through `Channel`.
      pixels.insert(pixels.end(), {static_cast<uint8_t>(std::clamp(request.shade[2], 0.0f, 255.0f)),
                                   static_cast<uint8_t>(std::clamp(request.shade[1], 0.0f, 255.0f)),
                                   static_cast<uint8_t>(std::clamp(request.shade[0], 0.0f, 255.0f)), 255});
    }
    if (!LightScene::EncodeImage(pixels, size, size, 4, 0, shade.image, error)) return false;
    block.maps.push_back(std::move(shade));
  }
  // front() needs a set to exist. The first request's run creates it when there is none, so that
  // run must come before those with `place` false.
  if (place && terrain.lightMaps.sets.empty()) terrain.lightMaps.sets.emplace_back();
  auto& placements = terrain.lightMaps.sets.front();
  const uint32_t size = request.size;
  for (size_t i = 0; i < terrain.patches.size(); ++i) {
    TerrainSections::Patch& patch = terrain.patches[i];
    const float width = kTerrainCellSize * static_cast<float>(patch.columns);
    const float depth = kTerrainCellSize * static_cast<float>(patch.rows);
    const float far = patch.origin[2] + depth;
    // Texel (x, y) covers the patch from its west edge eastwards and from
    // its far (largest z) edge southwards, as the terrain reads its maps.
    std::vector<uint8_t> pixels(size_t{size} * size * 4);
    for (uint32_t y = 0; y < size; ++y) {
      for (uint32_t x = 0; x < size; ++x) {
        // Samples at the texel's centre: for a size of 4 the fractions are 0.125, 0.375, 0.625 and
        // 0.875.
        const float across = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
        const float down = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
        float height = 0.0f;
        Vec normal;
        GroundAt(patch, across, down, height, normal);
        const Vec point{patch.origin[0] + across * width, height, far - down * depth};
        const float share = SunlitShare(point, normal, towardsSun, width / static_cast<float>(size), triangles);
        uint8_t* texel = &pixels[(size_t{y} * size + x) * 4];
        texel[0] = Channel(sun[2] * share);
        texel[1] = Channel(sun[1] * share);
        texel[2] = Channel(sun[0] * share);
        texel[3] = 255;
      }
    }
    LightScene::LightMap map;
    // With a FIRST_ID of 100, the shade map has id 100, the first patch 101 and the third 103.
    const uint32_t id = request.firstId + 1u + static_cast<uint32_t>(i);
    map.id = id;
    map.box = {patch.boundsMin[0], patch.boundsMin[1] - 10.0f, patch.boundsMin[2],
               patch.boundsMax[0], patch.boundsMax[1] + 10.0f, patch.boundsMax[2]};
    // A failure here returns with the maps of earlier patches already added to the source.
    if (!LightScene::EncodeImage(pixels, size, size, 4, 0, map.image, error)) return false;
    block.maps.push_back(std::move(map));
    // The other variants' maps of the patch take the same ids.
    if (!place) continue;
    TerrainSections::LightMapPlacement placement;
    placement.idA = id;
    placement.idB = request.firstId;
    // The patch's former list is replaced by one index, taken before the placement is appended:
    // with 3 placements present, the first patch gets 3 and the second 4.
    patch.lightMaps = {static_cast<uint32_t>(placements.size())};
    placements.emplace_back(placement);
  }
  return true;
}

}  // namespace

bool BakeSunLight(Source& source, const OccluderReader& models, std::string& error) {
  // Without a request no model is read, so a level that asks for no sunlight does not need its
  // shadow models on disk.
  if (source.sunLightMaps.empty()) return true;
  std::vector<Triangle> triangles;
  if (!CollectOccluders(source, models, triangles, error)) return false;
  // Only the first request places the maps. `ParseSource` holds all requests to one FIRST_ID and
  // SIZE, so those placements fit the other variants too. The requests stay in the source, so a
  // second call would append maps with the same ids again.
  for (size_t i = 0; i < source.sunLightMaps.size(); ++i) {
    if (!BakeVariant(source, source.sunLightMaps[i], triangles, i == 0, error)) return false;
  }
  return true;
}

}  // namespace Kit::VisualLevel
