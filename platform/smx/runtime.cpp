/*
 * Runs particle effects with their sounds and point lights, and hands the host ready-made draw
 * data. SMxManager::Create makes the shaders and quad buffers, Manager::LoadTemplate turns a file
 * into a Template, and Template::CreateEffect builds an Effect that owns one element per
 * description entry. Each Effect::Advance moves the clock, empties the bounds and advances the
 * elements in file order, which grow the bounds again. Camera, settings and resource ids sit in
 * one Shared object that the manager, templates and effects hold jointly. Manager::Update should
 * come before the advance of a frame, because elements copy the camera axes and measure distances
 * during it.
 */
#include "platform/smx/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "code_shared/base/random_source.h"
#include "platform/smx/effect_file.h"
#include "platform/smx/smx.h"

namespace Smx {

// The registers read here must agree with the constant records RenderElement sets up: c[16] to
// c[19] hold the view-projection, c[20] to c[22] the colour and size curves, c[23] and c[24] the
// quad axes. Corners run from -1 to 1, so the size is halved to make it the full width. Corner y 1
// maps to texture v 0, which puts the top of the image at the upper edge.
const char* const kParticleVertexShader =
    "// Particle quads: the particle record (position, age fraction) and the\n"
    "// quad corner; size and colour follow the age along the element's curves.\n"
    "layout(location = 0) in vec4 inPosition;\n"
    "layout(location = 6) in vec2 inTex0;\n"
    "layout(location = 2) out vec2 vTex;\n"
    "layout(location = 4) out vec4 vColor;\n"
    "void main() {\n"
    "  float t = clamp(inPosition.w, 0.0, 1.0);\n"
    "  float size = mix(c[22].x, c[22].y, t) * 0.5;\n"
    "  vec4 w = vec4(inPosition.xyz + (inTex0.x * c[23].xyz + inTex0.y * c[24].xyz) * size, 1.0);\n"
    "  gl_Position = vec4(dot(c[16], w), dot(c[17], w), dot(c[18], w), dot(c[19], w));\n"
    "  vColor = mix(c[20], c[21], t);\n"
    "  vTex = vec2(inTex0.x * 0.5 + 0.5, 0.5 - inTex0.y * 0.5);\n"
    "}\n";

// c[1].x is 0 or 1 from SetTextured; at 0 the mix yields plain white, so one shader serves
// elements with and without a texture. The light in c[0] scales the colour only and leaves the
// alpha alone.
const char* const kParticlePixelShader =
    "layout(binding = 0) uniform sampler2D s0;\n"
    "layout(location = 2) in vec2 vTex;\n"
    "layout(location = 4) in vec4 vColor;\n"
    "void main() {\n"
    "  vec4 texel = mix(vec4(1.0), texture(s0, vTex), c[1].x);\n"
    "  oC0 = texel * vColor * vec4(c[0].rgb, 1.0);\n"
    "}\n";

namespace {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

Vec3 Load3(const float* v) { return Vec3{v[0], v[1], v[2]}; }
void Store3(const Vec3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
// v as row vector times the orientation (rows: axes).
Vec3 Rotate(const Vec3& v, const float* o) {
  // A unit vector picks out its axis: v (0, 0, 1) gives the third row, o[6] to o[8].
  return Vec3{v.x * o[0] + v.y * o[3] + v.z * o[6], v.x * o[1] + v.y * o[4] + v.z * o[7],
              v.x * o[2] + v.y * o[5] + v.z * o[8]};
}
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// -1 to 1 from the injectable generator.
float Signed() { return static_cast<float>(BaseRand()) / 16383.5f - 1.0f; }
// A draw of 0 gives 0 and one of 32767 gives exactly 1, so Spawn can reach both ends of the life
// range.
float Unit() { return static_cast<float>(BaseRand()) / 32767.0f; }

// The camera and resources every object of one manager reads. Effects and
// templates hold it so that a manager destroyed first leaves them harmless.
struct Shared {
  // Null once the manager is gone; templates test it before they load or release textures.
  SMxSystemLayer* system = nullptr;
  int32_t vertexShader = -1;
  int32_t pixelShader = -1;
  int32_t cornerBuffer = -1;
  int32_t indexBuffer = -1;
  float viewProjection[16] = {};  // transposed: one column per register
  float cameraRight[4] = {1, 0, 0, 0};
  float cameraUp[4] = {0, 1, 0, 0};
  Vec3 cameraPosition;
  // Far enough to mean no limit until Settings gives one.
  float emitDistance = 1e30f;
  float detail = 1.0f;

  // Runs when the manager is destroyed and when its creation fails halfway, so ids still below
  // zero are skipped. Clearing system makes a second call do nothing and tells templates that
  // outlive the manager to leave it alone.
  void Release() {
    if (system == nullptr) return;
    if (cornerBuffer >= 0) system->ReleaseVertexBuffer(cornerBuffer);
    if (indexBuffer >= 0) system->ReleaseIndexBuffer(indexBuffer);
    if (vertexShader >= 0) system->ReleaseShader(vertexShader);
    if (pixelShader >= 0) system->ReleasePixelShader(pixelShader);
    system = nullptr;
  }
};

class RenderTemplate final : public SMxRenderElementTemplate {
 public:
  // The description points at this object's own m_texture, so the object must stay at one address;
  // Template keeps it behind a unique_ptr for that. A particle is two triangles, so a limit of 64
  // gives 128 primitives.
  RenderTemplate(const Shared& shared, const RenderDescription& render, int32_t texture) {
    m_texture.stage = 0;
    m_texture.texture = texture;
    m_texture.clamp = render.clamp;
    m_texture.filter = render.filter;
    m_description.blendKind = render.blendKind;
    m_description.alphaReference = render.alphaReference;
    m_description.depthWrite = render.depthWrite;
    m_description.primitiveCount = 2u * render.particleLimit;
    m_description.pixelShader = shared.pixelShader;
    m_description.vertexShader = shared.vertexShader;
    // A negative id means no texture; the pointer below is then still set but counts for nothing.
    m_description.textureCount = texture >= 0 ? 1 : 0;
    m_description.textures = &m_texture;
  }
  const SMxMaterialDescription& GetMaterialDescription() const override { return m_description; }
  int32_t GetTexture() const { return m_texture.texture; }

 private:
  SMxTextureRecord m_texture;
  SMxMaterialDescription m_description;
};

class Effect;

// What every element knows: its description, its effect and its window.
class ElementBase {
 public:
  // Both are kept as references: the effect owns this element, and it also holds the shared
  // description that the second one lies in.
  ElementBase(Effect& effect, const ElementDescription& description) : m_effect(effect), m_description(description) {}
  virtual ~ElementBase() = default;
  // from and to are effect times before and after the advance, step the seconds to simulate. They
  // differ when a repeating effect wraps: from is then 0, and step may be larger than to minus
  // from.
  virtual void Advance(float from, float to, float step) = 0;
  // Still has something to do after its window (particles alive).
  virtual bool Lingers() const { return false; }
  // Back to the state of a new effect.
  virtual void Reset() {}
  // A repeating effect's run starts over; what is in flight stays.
  virtual void Rewind() {}
  // Emission ends; sounds stop looping.
  virtual void StopEmitting() {}

 protected:
  Effect& m_effect;
  const ElementDescription& m_description;
};

class Effect final : public SMxEffect {
 public:
  Effect(std::shared_ptr<Shared> shared, std::shared_ptr<const EffectDescription> description)
      : m_shared(std::move(shared)), m_description(std::move(description)) {
    // The effect runs until the later of its duration and its last window: a duration of 1 with an
    // element ending at 2.5 gives 2.5. This is also the length of one run when it repeats.
    m_end = m_description->duration;
    for (const ElementDescription& element : m_description->elements) m_end = std::max(m_end, element.end);
  }

  // The order of adding is the order in which elements advance and draw their random numbers.
  void Add(std::unique_ptr<ElementBase> element) { m_elements.push_back(std::move(element)); }

  // Deletes the elements too, so pointers given to the responder in CreateEffect end here.
  void Destroy() override { delete this; }
  bool IsAlive(int32_t /*unused*/) const override { return m_alive; }
  // The order inside is fixed: clock, wrap, bounds reset, elements, then the tests for the end,
  // which need to know whether particles are still alive. A negative or non-finite step counts as
  // 0, so the elements still refresh their positions and draw data.
  void Advance(float seconds) override {
    if (!m_alive) return;
    const float step = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    float from = m_time;
    m_time += step;
    // With an end of 2, a time of 1.9 and a step of 0.3, the clock passes to 2.2 and wraps to 0.2.
    // The test of m_end keeps fmod from dividing by zero, and a step longer than several runs
    // still rewinds only once.
    if (m_description->repeat != 0 && m_emitting && m_end > 0.0f && m_time >= m_end) {
      m_time = std::fmod(m_time, m_end);
      from = 0.0f;
      for (auto& element : m_elements) element->Rewind();
    }
    // Must come before the elements advance, since they can only enlarge the box; without it the
    // bounds would never shrink.
    ResetBounds();
    bool lingering = false;
    for (auto& element : m_elements) {
      element->Advance(from, m_time, step);
      lingering = lingering || element->Lingers();
    }
    // The first advance never ends an effect, so that a zero-length one
    // still shows its first frame.
    if (m_time >= m_end && !lingering && m_advanced) m_alive = false;
    // A hard limit that cuts off particles still alive. Wrapping needs m_emitting, which Stop has
    // cleared, so the clock of a stopped effect runs on and does reach this moment.
    if (m_stopAt >= 0.0f && m_time >= m_stopAt) m_alive = false;
    m_advanced = true;
  }
  // Sets the clock without simulating what came before: an effect started at time 3 begins with no
  // particles, and a burst due at 1 is not fired.
  void Start(int32_t /*unused*/, float time) override {
    m_time = std::isfinite(time) && time > 0.0f ? time : 0.0f;
    m_alive = true;
    m_advanced = false;
    m_emitting = true;
    m_stopAt = -1.0f;
    for (auto& element : m_elements) element->Reset();
  }
  // Without a usable time the effect ends at once and its particles vanish; with one, particles
  // may live on for at most that long.
  void Stop(float time) override {
    if (!m_alive) return;
    m_emitting = false;
    // Has to precede Reset, which clears the flags by which a sound element knows that it has
    // loops to stop.
    for (auto& element : m_elements) element->StopEmitting();
    if (!(std::isfinite(time) && time > 0.0f)) {
      for (auto& element : m_elements) element->Reset();
      m_alive = false;
      return;
    }
    m_stopAt = m_time + time;
  }
  bool Emitting() const { return m_emitting; }

  void SetTransform(const float position[3], const float orientation[9]) override {
    SetPosition(position);
    std::copy(orientation, orientation + 9, m_orientation);
  }
  // The bounds move along until the next advance measures them again.
  void SetPosition(const float position[3]) override {
    const Vec3 to = Load3(position);
    const Vec3 delta{to.x - m_position.x, to.y - m_position.y, to.z - m_position.z};
    // Moving the effect by 2 along x shifts both corners by 2, so a culling test between two
    // advances still sees a box in the right place.
    m_boundsMin = Vec3{m_boundsMin.x + delta.x, m_boundsMin.y + delta.y, m_boundsMin.z + delta.z};
    m_boundsMax = Vec3{m_boundsMax.x + delta.x, m_boundsMax.y + delta.y, m_boundsMax.z + delta.z};
    m_position = to;
  }
  void GetPosition(float position[3]) const override { Store3(m_position, position); }
  // Only the first nine of the twelve values are used; the position stays as it was.
  void SetOrientation(const float transform[12]) override { std::copy(transform, transform + 9, m_orientation); }
  void GetOrientation(float orientation[9]) const override { std::copy(m_orientation, m_orientation + 9, orientation); }
  void GetBounds(float minimum[3], float maximum[3]) const override {
    Store3(m_boundsMin, minimum);
    Store3(m_boundsMax, maximum);
  }
  bool IsLit() const override { return m_description->lit != 0; }
  void SetAmbientColor(const float color[3]) override { m_ambient = Load3(color); }
  void SetDirectionalLight(const float color[3], const float /*direction*/[3]) override {
    m_directional = Load3(color);
  }
  uint8_t GetLightCount() const override { return kAcceptedLights; }
  void SetLight(uint8_t index, const float color[3], const float position[3], float range) override {
    // A rejected call leaves the light of that slot as it was.
    if (index >= kAcceptedLights || !std::isfinite(range)) return;
    m_lights[index] = Light{Load3(color), Load3(position), range};
  }

  // The light factor lit particles at a point take: ambient plus
  // directional colour (a particle has no normal to weigh the direction
  // by), plus each accepted light fading linearly to nothing at its range.
  void LightFactor(const Vec3& at, float out[4]) const {
    if (!IsLit()) {
      out[0] = out[1] = out[2] = out[3] = 1.0f;
      return;
    }
    // The sum has no upper limit, so several bright lights can lift a channel above 1.
    Vec3 sum{m_ambient.x + m_directional.x, m_ambient.y + m_directional.y, m_ambient.z + m_directional.z};
    for (const Light& light : m_lights) {
      // Skips slots that were never set, whose range is 0, and keeps the division below defined.
      if (!(light.range > 0.0f)) continue;
      const float dx = at.x - light.position.x;
      const float dy = at.y - light.position.y;
      const float dz = at.z - light.position.z;
      // With a range of 10, a light at distance 4 weighs 0.6; from 10 onwards the clamp holds it
      // at 0.
      const float weight = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy + dz * dz) / light.range, 0.0f, 1.0f);
      sum = Vec3{sum.x + light.color.x * weight, sum.y + light.color.y * weight, sum.z + light.color.z * weight};
    }
    out[0] = sum.x;
    out[1] = sum.y;
    out[2] = sum.z;
    out[3] = 1.0f;
  }
  Vec3 ElementPosition(const float offset[3]) const {
    const Vec3 o = Rotate(Load3(offset), m_orientation);
    return Vec3{m_position.x + o.x, m_position.y + o.y, m_position.z + o.z};
  }
  const float* Orientation() const { return m_orientation; }
  const Shared& GetShared() const { return *m_shared; }
  float Time() const { return m_time; }
  // Shrinks the box to the effect's position, which is all that remains when no element grows it.
  void ResetBounds() { m_boundsMin = m_boundsMax = m_position; }
  void GrowBounds(const Vec3& lo, const Vec3& hi) {
    m_boundsMin = Vec3{std::min(m_boundsMin.x, lo.x), std::min(m_boundsMin.y, lo.y), std::min(m_boundsMin.z, lo.z)};
    m_boundsMax = Vec3{std::max(m_boundsMax.x, hi.x), std::max(m_boundsMax.y, hi.y), std::max(m_boundsMax.z, hi.z)};
  }

 private:
  // Private, so that the object is deleted only through Destroy.
  ~Effect() = default;

  struct Light {
    Vec3 color;
    Vec3 position;
    float range = 0.0f;
  };

  std::shared_ptr<Shared> m_shared;
  // Shared with the template, which may go before its effects.
  std::shared_ptr<const EffectDescription> m_description;
  std::vector<std::unique_ptr<ElementBase>> m_elements;
  Vec3 m_position;
  float m_orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 m_boundsMin, m_boundsMax;
  // White, so a lit effect shows its own colours until the host sets an ambient colour.
  Vec3 m_ambient{1, 1, 1};
  Vec3 m_directional;
  Light m_lights[kAcceptedLights];
  float m_time = 0.0f;
  float m_end = 0.0f;
  // Negative stands for no limit set.
  float m_stopAt = -1.0f;  // when a stopped effect ends at the latest
  bool m_alive = true;
  bool m_advanced = false;
  bool m_emitting = true;
};

// Start is included and end is not: a window from 1 to 2 holds 1.0 but not 2.0, and one with equal
// ends holds nothing.
bool Inside(float time, const ElementDescription& d) { return time >= d.start && time < d.end; }

class RenderElement final : public ElementBase, public SMxRenderElement {
 public:
  // Wires m_data to arrays that live in this object and in Shared, so later advances only rewrite
  // the contents. The element must therefore never be copied or moved.
  RenderElement(Effect& effect, const ElementDescription& description)
      : ElementBase(effect, description), m_render(description.render) {
    const Shared& shared = effect.GetShared();
    // Both vectors get their full size here. m_records must not be resized later, because
    // m_data.dynamicVertices keeps its address; at four floats per particle a limit of 64 takes
    // 256 floats.
    m_particles.reserve(m_render.particleLimit);
    m_records.resize(4u * m_render.particleLimit);
    std::copy(m_render.colorStart, m_render.colorStart + 4, m_curves);
    std::copy(m_render.colorEnd, m_render.colorEnd + 4, m_curves + 4);
    // The third register holds the two sizes; its last two floats stay 0 and the vertex shader
    // does not read them.
    m_curves[8] = m_render.sizeStart;
    m_curves[9] = m_render.sizeEnd;
    m_vertexRecords[0] = {kRegisterCurves, 3, m_curves};
    // Points straight into Shared, so a camera update reaches the draw data without another
    // advance. The effect's hold on Shared keeps the address valid.
    m_vertexRecords[1] = {kRegisterViewProjection, 4, shared.viewProjection};
    m_vertexRecords[2] = {kRegisterAxes, 2, m_axes};
    m_pixelRecords[0] = {kRegisterLight, 1, m_light};
    m_pixelRecords[1] = {kRegisterTextured, 1, m_textured};
    m_streams[0] = static_cast<uint32_t>(shared.cornerBuffer);
    m_data.vertexConstantCount = 3;
    m_data.vertexConstants = m_vertexRecords;
    // Record 0, the curves, is fixed from here on; the view-projection and the axes from record 1
    // on change over time.
    m_data.firstChangingVertexConstant = 1;
    m_data.pixelConstantCount = 2;
    m_data.pixelConstants = m_pixelRecords;
    m_data.streamCount = 1;
    m_data.vertexBuffers = m_streams;
    m_data.indexBuffer = static_cast<uint32_t>(shared.indexBuffer);
    m_data.dynamicVertices = m_records.data();
    m_position = effect.ElementPosition(description.offset);
  }

  void SetTextured(bool on) { m_textured[0] = on ? 1.0f : 0.0f; }

  // Existing particles are moved first and new ones are added after them, so a particle born in
  // this advance is shown unmoved at age 0. Finish comes last because it needs the final count and
  // box.
  void Advance(float from, float to, float step) override {
    const Shared& shared = m_effect.GetShared();
    m_position = m_effect.ElementPosition(m_description.offset);
    // Age, move and drop the particles that died (the last takes a dead
    // one's place, which keeps the order the same on every run), writing
    // each survivor's record in the same pass.
    float loX = m_position.x, loY = m_position.y, loZ = m_position.z;
    // The box starts at the element's own position, so it is valid even with no particle.
    float hiX = loX, hiY = loY, hiZ = loZ;
    // Locals, so that the stores to particles and records need not reload
    // the acceleration or the bounds.
    const float acceleration[3] = {m_acceleration[0] * step, m_acceleration[1] * step, m_acceleration[2] * step};
    Particle* particles = m_particles.data();
    float* records = m_records.data();
    size_t count = m_particles.size();
    // The index moves on only for a survivor. If particle 0 of 3 dies, particle 2 is copied into
    // its slot, the count falls to 2 and slot 0 is handled again, since the moved particle has not
    // aged yet.
    for (size_t i = 0; i < count;) {
      Particle& p = particles[i];
      p.age += step;
      if (p.age >= p.life) {
        p = particles[--count];
        continue;
      }
      // The velocity changes before the position uses it: from rest, with an acceleration of -10
      // and a step of 0.1, the velocity becomes -1 and the particle moves by -0.1 in the same
      // step. Swapping the two would change every path.
      p.velocity[0] += acceleration[0];
      p.velocity[1] += acceleration[1];
      p.velocity[2] += acceleration[2];
      const float x = p.position[0] + p.velocity[0] * step;
      const float y = p.position[1] + p.velocity[1] * step;
      const float z = p.position[2] + p.velocity[2] * step;
      p.position[0] = x;
      p.position[1] = y;
      p.position[2] = z;
      float* record = records + 4 * i;
      record[0] = x;
      record[1] = y;
      // Below 1 here, since particles that reached their life were dropped above.
      record[2] = z;
      record[3] = p.age / p.life;
      loX = std::min(loX, x);
      loY = std::min(loY, y);
      loZ = std::min(loZ, z);
      hiX = std::max(hiX, x);
      hiY = std::max(hiY, y);
      hiZ = std::max(hiZ, z);
      ++i;
    }
    m_particles.resize(count);
    float lo[3] = {loX, loY, loZ};
    float hi[3] = {hiX, hiY, hiZ};
    // Slots from this index on will hold the particles born below, whose records are not written
    // yet.
    const size_t survivors = m_particles.size();
    const float dx = m_position.x - shared.cameraPosition.x;
    const float dy = m_position.y - shared.cameraPosition.y;
    const float dz = m_position.z - shared.cameraPosition.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The distance limits births only; particles already in flight keep moving when the camera
    // goes away.
    const bool emits = distance <= shared.emitDistance && m_effect.Emitting();
    // Fires when this advance reaches or crosses the start of the window. The flag is needed
    // because an advance that ends exactly on the start is followed by one that begins on it, and
    // both satisfy the comparison.
    if (emits && from <= m_description.start && to >= m_description.start && !m_burstDone) {
      m_burstDone = true;
      // Spawn does nothing once the limit is reached, so a burst of 100 with a limit of 64 gives
      // 64. The detail setting does not scale it.
      for (uint32_t i = 0; i < m_render.burst; ++i) Spawn();
    }
    // The fraction is carried over, so low rates work at short steps: a rate of 100 at detail 0.5
    // and a step of 0.03 gives 1.5, which means one particle now and 0.5 kept for the next
    // advance.
    if (emits && Inside(to, m_description) && m_render.rate > 0.0f) {
      // Whole particles are due; more than there is room for are dropped,
      // so that no rate makes the loop long.
      m_pending += m_render.rate * shared.detail * step;
      // A huge rate can overflow to infinity, and subtracting its floor would then leave NaN for
      // good; the particle limit is as much as could be used anyway.
      if (!std::isfinite(m_pending)) m_pending = static_cast<float>(m_render.particleLimit);
      if (m_pending >= 1.0f) {
        const float whole = std::floor(m_pending);
        // Takes off all whole particles, including those without room, so no backlog builds up
        // while the element is full.
        m_pending -= whole;
        const auto room = static_cast<float>(m_render.particleLimit - m_particles.size());
        // Taking the minimum before the cast keeps the value within the particle limit and so
        // within the integer's range.
        const auto due = static_cast<uint32_t>(std::min(whole, room));
        for (uint32_t i = 0; i < due; ++i) Spawn();
      }
    }
    for (size_t i = survivors; i < m_particles.size(); ++i) Record(i, lo, hi);
    // Follows the movement loop, so the next advance uses the orientation the effect has now.
    UpdateAcceleration();
    Finish(shared, lo, hi);
  }
  bool Lingers() const override { return !m_particles.empty(); }
  // Lets the burst fire again in the new run; particles and the pending fraction carry over.
  void Rewind() override { m_burstDone = false; }
  // The counts are cleared as well, because the host may read m_data before the next advance.
  void Reset() override {
    m_particles.clear();
    m_pending = 0.0f;
    m_burstDone = false;
    m_data.quadCount = 0;
    m_data.drawCount = 0;
  }

  bool IsActive() const override { return !m_particles.empty(); }
  void GetPosition(float position[3]) const override { Store3(m_position, position); }
  void GetBounds(float minimum[3], float maximum[3]) const override {
    Store3(m_min, minimum);
    Store3(m_max, maximum);
  }
  float GetSortValue() const override { return m_sort; }
  void GetOrientation(float orientation[9]) const override {
    std::copy(m_effect.Orientation(), m_effect.Orientation() + 9, orientation);
  }
  const SMxRenderData& GetRenderData() const override { return m_data; }

 private:
  // Position and velocity are in world axes, so particles in flight do not follow when the effect
  // moves or turns.
  struct Particle {
    float position[3];
    float velocity[3];
    float age;
    float life;
  };

  // The acceleration in world axes (the effect may turn).
  void UpdateAcceleration() {
    // The file gives the acceleration in the effect's axes; turning it here makes the pull on
    // living particles follow the effect.
    Store3(Smx::Rotate(Load3(m_render.acceleration), m_effect.Orientation()), m_acceleration);
  }

  // Draws of chance per particle, in this order: life, then the spread of
  // x, y and z.
  void Spawn() {
    // Returns before any random number is drawn, so particles that find no room do not shift the
    // sequence for later ones.
    if (m_particles.size() >= m_render.particleLimit) return;
    Particle p{};
    p.life = Lerp(m_render.lifeMin, m_render.lifeMax, Unit());
    Vec3 v = Load3(m_render.velocity);
    // A velocity of 2 with a spread of 0.5 gives 1.5 to 2.5 along that axis.
    v.x += m_render.spread[0] * Signed();
    v.y += m_render.spread[1] * Signed();
    v.z += m_render.spread[2] * Signed();
    // Turned once at birth; a later turn of the effect does not bend the velocity of this
    // particle.
    Store3(Smx::Rotate(v, m_effect.Orientation()), p.velocity);
    Store3(m_position, p.position);
    p.age = 0.0f;
    // Brings the acceleration up to date for the first particle; while others are alive, the end
    // of each advance has done so.
    if (m_particles.empty()) UpdateAcceleration();
    m_particles.push_back(p);
  }

  // Particle i's record, and the box of the centres grown by it.
  void Record(size_t i, float lo[3], float hi[3]) {
    // Must write the same four floats as the movement loop in Advance, as the shader reads both
    // alike.
    const Particle& p = m_particles[i];
    float* record = &m_records[4 * i];
    for (int k = 0; k < 3; ++k) {
      const float v = p.position[k];
      record[k] = v;
      lo[k] = std::min(lo[k], v);
      hi[k] = std::max(hi[k], v);
    }
    record[3] = p.age / p.life;
  }

  // Turns the box of centres into the element's bounds and refreshes what the host reads: counts,
  // axes, light and sort value.
  void Finish(const Shared& shared, const float lo[3], const float hi[3]) {
    // Quads reach half their largest size around their centres.
    const float half = m_particles.empty() ? 0.0f : 0.5f * std::max(m_render.sizeStart, m_render.sizeEnd);
    // The element's own position stays inside the box even when all particles have drifted to one
    // side.
    m_min = Vec3{std::min(lo[0] - half, m_position.x), std::min(lo[1] - half, m_position.y),
                 std::min(lo[2] - half, m_position.z)};
    m_max = Vec3{std::max(hi[0] + half, m_position.x), std::max(hi[1] + half, m_position.y),
                 std::max(hi[2] + half, m_position.z)};
    // Five particles make five quads and ten triangles.
    m_data.quadCount = static_cast<uint32_t>(m_particles.size());
    m_data.drawCount = 2u * m_data.quadCount;
    if (m_render.renderKind == 1) {
      // Flat quads lie in the effect's own x-z plane.
      const float* o = m_effect.Orientation();
      // Copies the first and third row of the orientation. The fourth float of each register is
      // left alone, as the shader uses only three.
      std::copy(o, o + 3, m_axes);
      std::copy(o + 6, o + 9, m_axes + 4);
    } else {
      // Every other render kind faces the camera through the same two axes.
      std::copy(shared.cameraRight, shared.cameraRight + 4, m_axes);
      std::copy(shared.cameraUp, shared.cameraUp + 4, m_axes + 4);
    }
    // Measured once at the element's position, so all its particles share one light factor.
    m_effect.LightFactor(m_position, m_light);
    const float dx = m_position.x - shared.cameraPosition.x;
    const float dy = m_position.y - shared.cameraPosition.y;
    const float dz = m_position.z - shared.cameraPosition.z;
    m_sort = std::sqrt(dx * dx + dy * dy + dz * dz);
    // An element without particles must not stretch the effect's bounds to its empty position.
    if (!m_particles.empty()) m_effect.GrowBounds(m_min, m_max);
  }

  const RenderDescription& m_render;
  std::vector<Particle> m_particles;
  std::vector<float> m_records;
  float m_curves[12] = {};
  float m_axes[8] = {};
  float m_light[4] = {1, 1, 1, 1};
  float m_textured[4] = {};
  float m_acceleration[3] = {};
  SMxConstantRecord m_vertexRecords[3];
  SMxConstantRecord m_pixelRecords[2];
  uint32_t m_streams[1] = {};
  SMxRenderData m_data;
  Vec3 m_position, m_min, m_max;
  // Fraction of a particle still owed by the rate.
  float m_pending = 0.0f;
  float m_sort = 0.0f;
  bool m_burstDone = false;
};

class SoundElement final : public ElementBase, public SMxSoundElement {
 public:
  // Copies the names and values into the form GetDescription returns.
  SoundElement(Effect& effect, const ElementDescription& description) : ElementBase(effect, description) {
    m_sound.sounds.names = description.sound.names;
    m_sound.sounds.values = description.sound.values;
    m_sound.minDistance = description.sound.minDistance;
    m_sound.maxDistance = description.sound.maxDistance;
    m_position = effect.ElementPosition(description.offset);
  }

  // Starts the sounds once when the clock reaches the window, stops loops once at its end, and in
  // between only passes the position on.
  void Advance(float from, float to, float /*step*/) override {
    m_position = m_effect.ElementPosition(m_description.offset);
    m_active = Inside(to, m_description) && m_effect.Emitting();
    // Without a responder the started flag stays clear, so nothing counts as played.
    if (m_responder == nullptr) return;
    float position[3];
    Store3(m_position, position);
    const SoundDescription& s = m_description.sound;
    if (!m_started && to >= m_description.start && (from <= m_description.start || from == 0.0f)) {
      m_started = true;
      // The position goes first, so the sounds do not begin at an old place. The index passed to
      // PlaySound counts within this element's own names.
      m_responder->SetSoundPosition(position);
      for (uint32_t i = 0; i < s.names.size(); ++i) m_responder->PlaySound(i, s.volume, s.pitch, s.loop != 0);
      return;
    }
    if (m_started && !m_stopped && to >= m_description.end) {
      m_stopped = true;
      m_responder->StopLoopingSounds();
      return;
    }
    // Keeps the sounds at the element while the effect moves.
    if (m_active) m_responder->SetSoundPosition(position);
  }

  // Clears flags only and tells the responder nothing, which is why Effect::Stop calls
  // StopEmitting first.
  void Reset() override {
    m_started = false;
    m_stopped = false;
    m_active = false;
  }
  // A sound still looping from the last run goes on; one that ended
  // plays again when its window comes round.
  void Rewind() override {
    if (!m_stopped) return;
    m_started = false;
    m_stopped = false;
  }
  // Setting both flags blocks the two branches of Advance: started prevents a late start, stopped
  // prevents a second stop call.
  void StopEmitting() override {
    if (m_started && !m_stopped && m_responder != nullptr) m_responder->StopLoopingSounds();
    m_stopped = true;
    m_started = true;
  }

  bool IsActive() const override { return m_active; }
  void GetPosition(float position[3]) const override { Store3(m_position, position); }
  void GetBounds(float minimum[3], float maximum[3]) const override {
    Store3(m_position, minimum);
    Store3(m_position, maximum);
  }
  const SMxSoundDescription& GetDescription() const override { return m_sound; }
  void SetResponder(SMxEffectSoundElementResponder* responder) override { m_responder = responder; }

 private:
  SMxSoundDescription m_sound;
  SMxEffectSoundElementResponder* m_responder = nullptr;
  Vec3 m_position;
  bool m_active = false;
  bool m_started = false;
  bool m_stopped = false;
};

class LightElement final : public ElementBase, public SMxPointLightElement {
 public:
  LightElement(Effect& effect, const ElementDescription& description) : ElementBase(effect, description) {
    m_position = effect.ElementPosition(description.offset);
  }

  // Colour and range follow the share of the window that has passed. In a window from 1 to 3, time
  // 2.5 gives 0.75, so a range going from 4 to 0 stands at 1.
  void Advance(float /*from*/, float to, float /*step*/) override {
    m_position = m_effect.ElementPosition(m_description.offset);
    m_active = Inside(to, m_description) && m_effect.Emitting();
    const float span = m_description.end - m_description.start;
    // An empty window keeps the start values instead of dividing by zero.
    const float t = span > 0.0f ? std::clamp((to - m_description.start) / span, 0.0f, 1.0f) : 0.0f;
    const LightDescription& l = m_description.light;
    for (int k = 0; k < 3; ++k) m_color[k] = Lerp(l.colorStart[k], l.colorEnd[k], t);
    m_range = Lerp(l.rangeStart, l.rangeEnd, t);
    // A light outside its window keeps its values but does not widen the effect's bounds.
    if (m_active) {
      const Vec3 r{m_range, m_range, m_range};
      m_effect.GrowBounds(Vec3{m_position.x - r.x, m_position.y - r.y, m_position.z - r.z},
                          Vec3{m_position.x + r.x, m_position.y + r.y, m_position.z + r.z});
    }
  }

  bool IsActive() const override { return m_active; }
  void GetPosition(float position[3]) const override { Store3(m_position, position); }
  void GetBounds(float minimum[3], float maximum[3]) const override {
    Store3(Vec3{m_position.x - m_range, m_position.y - m_range, m_position.z - m_range}, minimum);
    Store3(Vec3{m_position.x + m_range, m_position.y + m_range, m_position.z + m_range}, maximum);
  }
  void GetColor(float color[3]) const override { std::copy(m_color, m_color + 3, color); }
  float GetRange() const override { return m_range; }

 private:
  Vec3 m_position;
  float m_color[3] = {};
  float m_range = 0.0f;
  bool m_active = false;
};

class Template final : public SMxEffectTemplate {
 public:
  // m_description refers into m_owned, so m_owned has to be declared, and thereby initialised,
  // first. Effects share m_owned and can outlive the template.
  Template(std::shared_ptr<Shared> shared, EffectDescription description)
      : m_shared(std::move(shared)), m_owned(std::make_shared<const EffectDescription>(std::move(description))),
        m_description(*m_owned) {}

  // Sounds, then one render template per render element, in file order.
  void Prepare(SMxEffectTemplateResponder& responder) {
    // Gathers the sounds of all elements into one list, so the host gets a single preload call,
    // and none if there are no sounds.
    SMxSoundList sounds;
    for (const ElementDescription& element : m_description.elements) {
      if (element.kind != ElementKind::Sound) continue;
      sounds.names.insert(sounds.names.end(), element.sound.names.begin(), element.sound.names.end());
      sounds.values.insert(sounds.values.end(), element.sound.values.begin(), element.sound.values.end());
    }
    if (!sounds.names.empty()) responder.PreloadSounds(sounds);
    for (const ElementDescription& element : m_description.elements) {
      if (element.kind != ElementKind::Render) {
        // Keeps m_renderIndices parallel to the elements, so CreateEffect can index it by element
        // number.
        m_renderIndices.push_back(-1);
        continue;
      }
      // Stays -1 without a texture name or a living system, and the element is then drawn
      // untextured.
      int32_t texture = -1;
      if (!element.render.texture.empty() && m_shared->system != nullptr) {
        texture = m_shared->system->LoadTexture(element.render.texture.c_str(), 0);
      }
      // The responder gets a raw pointer; the template remains the owner until Destroy.
      m_renderTemplates.push_back(std::make_unique<RenderTemplate>(*m_shared, element.render, texture));
      m_renderIndices.push_back(responder.CreateRenderTemplate(m_renderTemplates.back().get()));
    }
  }

  // Textures go back only while the system is still known; after the manager's end system is null
  // and only the object is deleted.
  void Destroy() override {
    if (m_shared->system != nullptr) {
      for (const auto& renderTemplate : m_renderTemplates) {
        if (renderTemplate->GetTexture() >= 0) m_shared->system->ReleaseTexture(renderTemplate->GetTexture());
      }
    }
    delete this;
  }

  // Builds the elements in file order and announces each to the responder, which may be null.
  // Prepare must have run, as its render templates and indices are read here.
  SMxEffect* CreateEffect(SMxEffectResponder* responder) override {
    auto* effect = new (std::nothrow) Effect(m_shared, m_owned);
    if (effect == nullptr) return nullptr;
    for (size_t i = 0; i < m_description.elements.size(); ++i) {
      const ElementDescription& element = m_description.elements[i];
      switch (element.kind) {
        case ElementKind::Render: {
          auto render = std::make_unique<RenderElement>(*effect, element);
          render->SetTextured(m_renderTemplates[RenderOrdinal(i)]->GetTexture() >= 0);
          // Taken before ownership moves to the effect; the responder may use it only as long as
          // the effect exists.
          RenderElement* raw = render.get();
          effect->Add(std::move(render));
          if (responder != nullptr) AddRender(*responder, raw, element.render.renderKind, m_renderIndices[i]);
          break;
        }
        case ElementKind::Sound: {
          auto sound = std::make_unique<SoundElement>(*effect, element);
          SoundElement* raw = sound.get();
          effect->Add(std::move(sound));
          if (responder != nullptr) responder->AddSoundElement(raw);
          break;
        }
        case ElementKind::PointLight: {
          auto light = std::make_unique<LightElement>(*effect, element);
          LightElement* raw = light.get();
          effect->Add(std::move(light));
          if (responder != nullptr) responder->AddPointLightElement(raw);
          break;
        }
      }
    }
    // Gives the new effect a point-sized box at its position until the first advance measures it.
    effect->ResetBounds();
    return effect;
  }

 private:
  ~Template() = default;

  // Maps an element number to its place in m_renderTemplates, which holds render elements only.
  // For sound, render, light, render, element 3 has one render element before it and gets ordinal
  // 1.
  size_t RenderOrdinal(size_t element) const {
    size_t ordinal = 0;
    for (size_t i = 0; i < element; ++i) ordinal += m_description.elements[i].kind == ElementKind::Render ? 1 : 0;
    return ordinal;
  }

  static void AddRender(SMxEffectResponder& responder, SMxRenderElement* element, uint8_t kind, int32_t index) {
    switch (kind) {
      case 1: responder.AddFlatElement(element, index); break;
      case 2: responder.AddStretchedElement(element, index); break;
      case 3: responder.AddRingElement(element, index); break;
      case 4: responder.AddSparkElement(element, index); break;
      // Kind 0 ends up here; ReadEffect has already refused kinds above 4.
      default: responder.AddBillboardElement(element, index); break;
    }
  }

  std::shared_ptr<Shared> m_shared;
  std::shared_ptr<const EffectDescription> m_owned;
  const EffectDescription& m_description;
  std::vector<std::unique_ptr<RenderTemplate>> m_renderTemplates;
  std::vector<int32_t> m_renderIndices;
};

class Manager final : public SMxManager {
 public:
  explicit Manager(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

  // Templates and effects may still hold Shared, so the resources are released explicitly and not
  // left to its last owner.
  void Destroy() override {
    m_shared->Release();
    delete this;
  }

  // Returns null for missing arguments, an empty or unreadable file, or a failed allocation; only
  // a parse error is also printed.
  SMxEffectTemplate* LoadTemplate(const char* fileName, SMxEffectTemplateResponder* responder) override {
    if (fileName == nullptr || responder == nullptr) return nullptr;
    std::vector<uint8_t> bytes;
    const uint32_t size = responder->LoadFile(fileName, bytes, 0);
    // The reported size must lie within the buffer, since ReadEffect trusts it as the length.
    if (size == 0 || size > bytes.size()) return nullptr;
    EffectDescription description;
    std::string error;
    if (!ReadEffect(bytes.data(), size, description, error)) {
      std::fprintf(stderr, "effect \"%s\": %s\n", fileName, error.c_str());
      return nullptr;
    }
    auto* effectTemplate = new (std::nothrow) Template(m_shared, std::move(description));
    // Done before the template is handed out, because CreateEffect depends on the indices it
    // collects.
    if (effectTemplate != nullptr) effectTemplate->Prepare(*responder);
    return effectTemplate;
  }

  void Update(const float position[3], const float orientation[9], const float projection[16]) override {
    Shared& s = *m_shared;
    // view = rows (orientation | 0) and (position | 1); clip = p x view x projection.
    float view[16] = {
        orientation[0], orientation[1], orientation[2], 0.0f, orientation[3], orientation[4], orientation[5], 0.0f,
        orientation[6], orientation[7], orientation[8], 0.0f, position[0],    position[1],    position[2],    1.0f};
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += view[row * 4 + k] * projection[k * 4 + column];
        // Row and column are swapped on storing, so each group of four floats is one clip column
        // and the shader gets a clip coordinate from a single dot product.
        s.viewProjection[column * 4 + row] = sum;
      }
    }
    // The camera's own axes are the columns of the view orientation, and
    // its position the view position taken back through them.
    for (int k = 0; k < 3; ++k) {
      s.cameraRight[k] = orientation[k * 3 + 0];
      s.cameraUp[k] = orientation[k * 3 + 1];
    }
    // Valid for an orientation without scale, whose transpose is its inverse. With the identity
    // and a view position of (0, 0, -5) the camera stands at (0, 0, 5).
    s.cameraPosition =
        Vec3{-(position[0] * orientation[0] + position[1] * orientation[1] + position[2] * orientation[2]),
             -(position[0] * orientation[3] + position[1] * orientation[4] + position[2] * orientation[5]),
             -(position[0] * orientation[6] + position[1] * orientation[7] + position[2] * orientation[8])};
  }

  void Settings(float emitDistance, float /*cullDistance*/, float detail) override {
    // An unusable distance leaves the previous one in force, while a finite detail is clamped: 1.5
    // becomes 1, and 0 stops emission by rate.
    if (std::isfinite(emitDistance) && emitDistance > 0.0f) m_shared->emitDistance = emitDistance;
    if (std::isfinite(detail)) m_shared->detail = std::clamp(detail, 0.0f, 1.0f);
  }

 private:
  ~Manager() = default;

  std::shared_ptr<Shared> m_shared;
};

// The corner of each quad vertex and six indices per quad, shared by every
// render element of the manager.
bool CreateQuadBuffers(Shared& s) {
  // The contents never change after this, so one pair of buffers serves all elements; what differs
  // per particle comes from the dynamic records.
  const SMxVertexElement corner{0, 8, 1, 5, 0};
  const uint32_t vertices = 4 * kMaxParticles;
  s.cornerBuffer = s.system->CreateVertexBuffer(vertices, &corner, 1, false);
  s.indexBuffer = s.system->CreateIndexBuffer(6 * kMaxParticles, false);
  // Whatever was created stays recorded in Shared, and the caller releases it.
  if (s.cornerBuffer < 0 || s.indexBuffer < 0) return false;
  // Goes round the quad from the lower left corner, so the two triangles of the index pattern
  // share the diagonal from corner 0 to corner 2.
  static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::vector<float> corners(2 * vertices);
  for (uint32_t i = 0; i < vertices; ++i) {
    corners[2 * i] = kCorners[i % 4][0];
    corners[2 * i + 1] = kCorners[i % 4][1];
  }
  s.system->FillVertexBuffer(s.cornerBuffer, corners.data(), static_cast<uint32_t>(corners.size() * 4));
  std::vector<uint16_t> indices(6 * kMaxParticles);
  for (uint32_t q = 0; q < kMaxParticles; ++q) {
    // Quad 2 starts at vertex 8 and gets 8, 9, 10 and 8, 10, 11. The last vertex is 32767, which
    // fits 16 bits.
    const auto base = static_cast<uint16_t>(4 * q);
    const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                              base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
    std::copy(quad, quad + 6, &indices[6 * q]);
  }
  // 6 times 8192 is 49152 indices, so the cast to 16 bits loses nothing; raising kMaxParticles
  // beyond 10922 would break it.
  s.system->FillIndexBuffer(s.indexBuffer, indices.data(), static_cast<uint16_t>(indices.size()));
  return true;
}

}  // namespace

}  // namespace Smx

// Accepts exactly version 1.0 and ignores the flags. The system pointer is borrowed and has to
// outlive the manager.
SMxManager* SMxManager::Create(SMxSystemLayer* system, uint32_t /*flags*/, float version) {
  if (system == nullptr || version != 1.0f) return nullptr;
  auto shared = std::make_shared<Smx::Shared>();
  shared->system = system;
  shared->vertexShader = system->CreateVertexShaderFromAssembly(0, Smx::kParticleVertexShader, 0);
  shared->pixelShader = system->CreatePixelShaderFromAssembly(0, Smx::kParticlePixelShader, 0);
  if (shared->vertexShader < 0 || shared->pixelShader < 0 || !Smx::CreateQuadBuffers(*shared)) {
    // Gives back the shaders and buffers that were made before the failing step.
    shared->Release();
    return nullptr;
  }
  return new (std::nothrow) Smx::Manager(shared);
}
