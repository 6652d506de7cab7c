/*
 * Reads a level's ambient sounds from a stream and switches them by the listener's distance. Load
 * makes the templates first, then the instances, because each instance record names its template
 * and the instance keeps a bare pointer to it. An instance builds one channel per channel
 * template. From then on Update compares the listener's position with each instance's radius,
 * passing time to the channels of those in range and releasing the channels of the others.
 */
#include "code_shared/sound/ambient_scene.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/sound/ambient_channel.h"
#include "code_shared/sound/ambient_channel_template.h"
#include "code_shared/sound/main.h"

// Defaulted here, where CSndAmbientChannelTemplate is a complete type: the header only
// forward-declares it, and a unique_ptr cannot delete an incomplete type.
CSndAmbientTemplate::CSndAmbientTemplate() = default;
CSndAmbientTemplate::~CSndAmbientTemplate() = default;

// Expects a fresh object, since channels are appended to what is there. The fields must be read in
// exactly this order.
bool CSndAmbientTemplate::Read(CBaseStreamIn& stream) {
  uint8_t hasTag = 0;
  uint8_t channelCount = 0;
  StreamReadU8(stream, hasTag);
  StreamReadF32(stream, m_radius);
  StreamReadString(stream, m_name);
  // Without the flag the record holds no tag bytes, and m_tag stays kNoTag.
  if (hasTag >= 1) StreamReadU32(stream, m_tag);
  StreamReadU8(stream, channelCount);
  for (uint8_t i = 0; i < channelCount && !stream.HasFailed(); ++i) {
    m_channels.push_back(std::make_unique<CSndAmbientChannelTemplate>(stream));
  }
  return !stream.HasFailed();
}

CSndAmbientTemplate* CSndAmbientScene::CFactory::Create(CBaseStreamIn& stream) {
  auto ambientTemplate = std::make_unique<CSndAmbientTemplate>();
  if (!ambientTemplate->Read(stream)) return nullptr;
  // Ownership passes to the caller; Load puts the pointer into m_templates.
  return ambientTemplate.release();
}

CSndAmbientInstance::CSndAmbientInstance(const CSndAmbientTemplate* ambientTemplate, const CMatVector3& position)
    : m_template(ambientTemplate), m_position(position), m_radius(ambientTemplate->GetRadius()) {
  CreateChannels();
}

CSndAmbientInstance::~CSndAmbientInstance() = default;

void CSndAmbientInstance::CreateChannels() {
  for (const auto& channelTemplate : m_template->GetChannels()) {
    m_channels.push_back(std::make_unique<CSndAmbientChannel>(channelTemplate.get()));
  }
}

// The radius is recomputed from the template's base, not from the current one, so repeated calls
// do not compound: base 10 with scale 2 and then 3 gives 30, not 60.
void CSndAmbientInstance::SetScale(float scale) {
  m_scale = scale;
  m_radius = m_template->GetRadius() * scale;
}

void CSndAmbientInstance::Update(float dt) {
  for (const auto& channel : m_channels) channel->Update(dt, m_position, m_radius, m_scale);
}

void CSndAmbientInstance::Stop() {
  for (const auto& channel : m_channels) channel->Release();
}

CSndAmbientScene::CSndAmbientScene(CBaseStreamIn& stream, int32_t /*lightingVariant*/, CFactory* factory) {
  // The fallback factory lives only for this constructor, which is enough because Load does not
  // keep the reference.
  CFactory plain;
  Load(stream, factory != nullptr ? *factory : plain);
}

CSndAmbientScene::~CSndAmbientScene() {
  // Instances first: their channels play the templates' sounds.
  m_instances.clear();
  m_templates.clear();
}

void CSndAmbientScene::Load(CBaseStreamIn& stream, CFactory& factory) {
  uint32_t templateCount = 0;
  uint32_t instanceCount = 0;
  StreamReadU32(stream, templateCount);
  StreamReadU32(stream, instanceCount);
  // The counts come from the file: reading stops at the first record the
  // stream cannot hold, so a corrupt count costs no more than the section.
  for (uint32_t i = 0; i < templateCount && !stream.HasFailed(); ++i) {
    CSndAmbientTemplate* ambientTemplate = factory.Create(stream);
    // A factory may return an object although the stream failed, so both are tested and the
    // partial template is deleted. Marking the stream failed tells the caller even when only the
    // factory refused.
    if (ambientTemplate == nullptr || stream.HasFailed()) {
      delete ambientTemplate;
      stream.SetFailed();
      return;
    }
    m_templates.emplace_back(ambientTemplate);
  }
  for (uint32_t i = 0; i < instanceCount && !stream.HasFailed(); ++i) {
    uint32_t tag = 0;
    std::string name;
    std::string templateName;
    CMatVector3 position;
    float scale = 1.0f;
    StreamReadU32(stream, tag);
    StreamReadString(stream, name);
    StreamReadString(stream, templateName);
    StreamReadF32(stream, position.x);
    StreamReadF32(stream, position.y);
    StreamReadF32(stream, position.z);
    StreamReadF32(stream, scale);
    if (stream.HasFailed()) return;
    const CSndAmbientTemplate* found = nullptr;
    for (const auto& candidate : m_templates) {
      // The match is exact, including case, and the first of several equal names wins.
      if (candidate->GetName() == templateName) {
        found = candidate.get();
        break;
      }
    }
    // The record has been read in full by now, so skipping an unknown template leaves the stream
    // at the next record.
    if (found == nullptr) continue;
    auto instance = std::make_unique<CSndAmbientInstance>(found, position);
    instance->SetName(name);
    instance->SetTag(tag);
    instance->SetScale(scale);
    m_instances.push_back(std::move(instance));
  }
}

void CSndAmbientScene::Update(float dt) {
  const CSndMain* main = CSndMain::Instance;
  if (main == nullptr) return;
  const CMatVector3& listener = main->GetListener().position;
  for (const auto& instance : m_instances) {
    const float radius = instance->GetRadius();
    const float distanceSquared = (listener - instance->GetPosition()).LengthSquared();
    // Comparing squares avoids a square root. With radius 20, a listener 15 away gives 225 against
    // 400 and is inside; 25 away gives 625 and is outside. Exactly on the edge counts as inside.
    if (distanceSquared > radius * radius) {
      instance->Stop();
    } else {
      instance->Update(dt);
    }
  }
}
