#pragma once

#include <cstdint>
#include <string>

// The settings the physics object is made from; the first three floats are
// the gravity vector.
struct CPskSettings {
  float m_gravity[3] = {0.0f, -9.81f, 0.0f};
};

// The physics main object: one per process, made by Create and reached
// through Instance. It exists after Create even when the physics engine did
// not come up; then the started flag is false and the error text and caption
// say why.
class CPskMain {
 public:
  static constexpr int32_t kKindDefault = 0;

  // Null before Create and after Release.
  static CPskMain* Instance;

  // Creates the object once (later calls keep the first); false only when
  // no object could be made.
  static bool Create(int32_t kind, const CPskSettings& settings);

  // Deletes the object and clears Instance.
  void Release();

  bool IsStarted() const { return m_started; }
  const std::u16string& GetErrorText() const { return m_errorText; }
  const std::u16string& GetErrorCaption() const { return m_errorCaption; }
  const CPskSettings& GetSettings() const { return m_settings; }

 protected:
  explicit CPskMain(const CPskSettings& settings) : m_settings(settings) {}
  virtual ~CPskMain() = default;

  bool m_started = false;
  std::u16string m_errorText;
  std::u16string m_errorCaption;

 private:
  CPskSettings m_settings;
};
