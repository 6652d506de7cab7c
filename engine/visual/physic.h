#pragma once

#include <cstdint>

#include "engine/visual/template_instance.h"

class CPskActor;

namespace Visual {

class CPhysicTemplate;

// The physics actor of one placed copy of a collision template. The actor is
// made at the first placement once the template's layout is ready (its
// meshes loaded); until then each placement tries again.
class CPhysic : public CTemplateInstance {
 public:
  explicit CPhysic(CPhysicTemplate* templ);
  ~CPhysic() override;

  void EnablePart(const char* name, bool on) override { (void)name, (void)on; }
  void ShowOnlyPart(const char* name) override { (void)name; }
  void SetTransform(const CMatTransform& transform) override;

  // Ray-cast hits report it: the entity passes its identifier.
  void SetUserValue(int32_t value);
  CPskActor* GetActor() const { return m_actor; }

 private:
  CPhysicTemplate* m_physicTemplate;
  CPskActor* m_actor = nullptr;
  int32_t m_userValue = 0;
};

}  // namespace Visual
