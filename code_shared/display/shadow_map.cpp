/*
 * Computes the light camera, the shadow-texture matrix and the jitter data of a shadow map. FitTo
 * boxes the view frustum, puts an orthographic camera around that box and chains its matrix with
 * the bias. SetJitter derives the sampling scales from the map's size and rebuilds the offset
 * texture.
 */
#include "code_shared/display/shadow_map.h"

#include <cmath>
#include <cstring>

#include "code_shared/base/random.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/display/view.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
// A8R8G8B8.
constexpr CDspTextureFormat kJitterFormat = 0;

// Maps -1..1 to a byte around 128, truncating toward zero: -1 gives 1, -0.5 gives 65, 0 gives 128
// and 1 gives 255.
uint8_t JitterByte(float v) { return static_cast<uint8_t>(128 + static_cast<int32_t>(127.0f * v)); }

}  // namespace

CDspShadowMap::CDspShadowMap(uint32_t width, uint32_t height) : m_width(width), m_height(height) {
  SetJitter(32, 4, 5.0f);
}

CDspShadowMap::~CDspShadowMap() = default;

void CDspShadowMap::SetJitter(uint32_t size, uint32_t depth, float radius) {
  m_jitterSize = size;
  m_jitterDepth = depth;
  // A size of 0 is replaced by 1 only for the division; CreateJitterTexture then makes no texture.
  // For a map 1024 wide, size 32 gives a scale of 32 repeats, and radius 5 becomes 5 / 1024, about
  // 0.0049 in texture coordinates.
  const float s = size != 0 ? static_cast<float>(size) : 1.0f;
  m_jitterScaleU = static_cast<float>(m_width) / s;
  m_jitterScaleV = static_cast<float>(m_height) / s;
  m_filterRadiusU = m_width != 0 ? radius / static_cast<float>(m_width) : 0.0f;
  m_filterRadiusV = m_height != 0 ? radius / static_cast<float>(m_height) : 0.0f;
  CreateJitterTexture();
}

std::vector<uint8_t> CDspShadowMap::JitterTexels(uint32_t size, uint32_t depth) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(size) * size * depth * 4);
  CBaseSimpleRandom random(1, 0xEA8965F5u);
  for (uint32_t z = 0; z < depth; ++z) {
    // Two offsets in the unit disc a texel, each in one quadrant; the
    // quadrants alternate between even and odd slices.
    const float even[4] = {-1, -1, 1, 1};
    const float odd[4] = {-1, 1, 1, -1};
    const float* s = (z & 1) == 0 ? even : odd;
    for (uint32_t y = 0; y < size; ++y) {
      for (uint32_t x = 0; x < size; ++x) {
        // Four separate statements fix the order of the random draws; inside one expression the
        // order could vary and change the texels.
        const float a1 = random.NextFloat() * kHalfPi;
        const float a2 = random.NextFloat() * kHalfPi;
        const float r1 = random.NextFloat();
        const float r2 = random.NextFloat();
        // Red and green hold the first offset, blue and alpha the second. Even slices place them
        // in the (-, -) and (+, +) quadrants, odd slices in (+, -) and (-, +), so two neighbouring
        // slices cover all four.
        out.push_back(JitterByte(s[3] * std::cos(a2) * r2));
        out.push_back(JitterByte(s[0] * std::sin(a1) * r1));
        out.push_back(JitterByte(s[1] * std::cos(a1) * r1));
        out.push_back(JitterByte(s[2] * std::sin(a2) * r2));
      }
    }
  }
  return out;
}

void CDspShadowMap::CreateJitterTexture() {
  m_jitter.reset();
  if (m_jitterSize == 0 || m_jitterDepth == 0) return;
  m_jitter = std::make_unique<CDspVolumeTexture>(kJitterFormat, m_jitterSize, m_jitterSize, m_jitterDepth);
  const std::vector<uint8_t> texels = JitterTexels(m_jitterSize, m_jitterSize == 0 ? 0 : m_jitterDepth);
  CDspTextureLock lock;
  if (!m_jitter->Lock(lock, false)) return;
  const uint32_t rowBytes = m_jitterSize * 4;
  for (uint32_t z = 0; z < m_jitterDepth; ++z)
    for (uint32_t y = 0; y < m_jitterSize; ++y) {
      // The locked texture may pad its rows and slices, so the target steps by the lock's pitches
      // while the source is packed: at size 32, slice 1 starts at source byte 32 * 128 = 4096.
      auto* row = static_cast<uint8_t*>(lock.data) + static_cast<size_t>(z) * lock.slicePitch +
                  static_cast<size_t>(y) * lock.pitch;
      std::memcpy(row, texels.data() + (static_cast<size_t>(z) * m_jitterSize + y) * rowBytes, rowBytes);
    }
  m_jitter->Unlock();
}

void CDspShadowMap::AddCaster(const CDspShadowCaster& caster, CDspMaterial* material) {
  CDspShadowCaster record = caster;
  // The default points into this map, so a record must not be used after the map is gone.
  record.material = material != nullptr ? material : &m_casterMaterial;
  record.last = 0;
  m_casters.push_back(record);
}

CMatMatrix44 CDspShadowMap::BiasFor(uint32_t width, uint32_t height) {
  CMatMatrix44 bias;
  bias.m00 = 0.5f;
  bias.m11 = -0.5f;
  bias.m22 = 1.0f;
  // Clip x -1 lands on 0.5 / width and clip y 1 on 0.5 / height, the centre of the top left texel.
  // Both sizes must be nonzero.
  bias.m30 = 0.5f + 0.5f / static_cast<float>(width);
  bias.m31 = 0.5f + 0.5f / static_cast<float>(height);
  bias.m33 = 1.0f;
  return bias;
}

void CDspShadowMap::FitTo(const CMatFrustum& viewFrustum) {
  const CMatVector3* c = viewFrustum.corners;
  CMatBoundingBox box(c[0], c[0]);
  for (int i = 1; i < 8; ++i) box.Extend(c[i]);
  const CMatVector3 centre = (box.min + box.max) * 0.5f;
  const CMatVector3 up = (c[0] + c[1] + c[2] + c[3]) * 0.25f - (c[4] + c[5] + c[6] + c[7]) * 0.25f;
  CMatTransform light;
  light.SetLookAt(centre, centre + m_lightDirection, up);
  const CMatBoundingBox seen = box.Transformed(light);
  CMatMatrix44 projection;
  // The camera sits at the box's centre, so width and height are enough to enclose it. Depth gets
  // one unit of margin at each end: -10..10 becomes -11..11.
  projection.SetOrthographic(seen.max.x - seen.min.x, seen.max.y - seen.min.y, seen.min.z - 1.0f, seen.max.z + 1.0f);
  m_lightFrustum = CMatFrustum(MultiplyMatrix44(TransformToMatrix44(light), projection));
  if (m_view != nullptr) m_view->SetProjectionMatrix(light, projection);
  m_biasMatrix = BiasFor(m_width, m_height);
  // Read after SetProjectionMatrix, so that a view supplies the matrix of this fit and not of the
  // previous one.
  const CMatMatrix44& viewProjection = m_view != nullptr ? m_view->GetMatrices().ViewProjection : m_lightFrustum.matrix;
  m_shadowMatrix = MultiplyMatrix44(viewProjection, m_biasMatrix).GetTransposed();
}
