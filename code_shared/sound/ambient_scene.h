#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

class CBaseStreamIn;
class CSndAmbientChannel;
class CSndAmbientChannelTemplate;

// What a kind of place sounds like: a base radius and its channels.
class CSndAmbientTemplate {
 public:
  static constexpr uint32_t kNoTag = 0xFFFFFFFF;

  CSndAmbientTemplate();
  virtual ~CSndAmbientTemplate();
  CSndAmbientTemplate(const CSndAmbientTemplate&) = delete;
  CSndAmbientTemplate& operator=(const CSndAmbientTemplate&) = delete;

  // Reads one template record with its channel records; false when the
  // stream failed on the way.
  bool Read(CBaseStreamIn& stream);

  const std::string& GetName() const { return m_name; }
  float GetRadius() const { return m_radius; }
  uint32_t GetTag() const { return m_tag; }
  const std::vector<std::unique_ptr<CSndAmbientChannelTemplate>>& GetChannels() const { return m_channels; }

 private:
  std::string m_name;
  float m_radius = 0.0f;
  uint32_t m_tag = kNoTag;
  std::vector<std::unique_ptr<CSndAmbientChannelTemplate>> m_channels;
};

// A place in the level that sounds like its template: audible within
// template radius × scale of its centre.
class CSndAmbientInstance {
 public:
  CSndAmbientInstance(const CSndAmbientTemplate* ambientTemplate, const CMatVector3& position);
  virtual ~CSndAmbientInstance();
  CSndAmbientInstance(const CSndAmbientInstance&) = delete;
  CSndAmbientInstance& operator=(const CSndAmbientInstance&) = delete;

  void SetScale(float scale);
  void Update(float dt);
  // Stops what the channels play; their timers and streams stay.
  void Stop();

  void SetName(const std::string& name) { m_name = name; }
  void SetTag(uint32_t tag) { m_tag = tag; }
  const std::string& GetName() const { return m_name; }
  uint32_t GetTag() const { return m_tag; }
  const CSndAmbientTemplate* GetTemplate() const { return m_template; }
  const CMatVector3& GetPosition() const { return m_position; }
  float GetScale() const { return m_scale; }
  float GetRadius() const { return m_radius; }
  const std::vector<std::unique_ptr<CSndAmbientChannel>>& GetChannels() const { return m_channels; }

 private:
  void CreateChannels();

  const CSndAmbientTemplate* m_template;
  float m_scale = 1.0f;
  std::string m_name;
  uint32_t m_tag = 0;
  std::vector<std::unique_ptr<CSndAmbientChannel>> m_channels;
  CMatVector3 m_position;
  float m_radius;
};

// A level's background sound, read from its "Ambient sounds" section: each
// instance is switched on while the listener of CSndMain::Instance is inside
// its sphere and off when it leaves.
class CSndAmbientScene {
 public:
  // Makes the template of every template record.
  class CFactory {
   public:
    virtual ~CFactory() = default;
    // Null when the record could not be read.
    virtual CSndAmbientTemplate* Create(CBaseStreamIn& stream);
  };

  // Reads the section at once (the lighting variant is not used: the scene
  // holds every instance). With no factory, plain templates are made. A
  // section cut short keeps what was complete and leaves the stream failed.
  CSndAmbientScene(CBaseStreamIn& stream, int32_t lightingVariant, CFactory* factory = nullptr);
  virtual ~CSndAmbientScene();
  CSndAmbientScene(const CSndAmbientScene&) = delete;
  CSndAmbientScene& operator=(const CSndAmbientScene&) = delete;

  void Update(float dt);

  const std::vector<std::unique_ptr<CSndAmbientTemplate>>& GetTemplates() const { return m_templates; }
  const std::vector<std::unique_ptr<CSndAmbientInstance>>& GetInstances() const { return m_instances; }

 private:
  void Load(CBaseStreamIn& stream, CFactory& factory);

  std::vector<std::unique_ptr<CSndAmbientTemplate>> m_templates;
  std::vector<std::unique_ptr<CSndAmbientInstance>> m_instances;
};
