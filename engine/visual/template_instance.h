#pragma once

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"

class CDspContext;
class CScnList;
class CScnNode;

namespace Visual {

class CTemplate;

// One placed copy of a template. While it lives it counts as a user of the
// template, so the template keeps (or gets) its assets.
class CTemplateInstance : public CBaseSmallObject<> {
 public:
  ~CTemplateInstance() override;
  CTemplateInstance(const CTemplateInstance&) = delete;
  CTemplateInstance& operator=(const CTemplateInstance&) = delete;

  virtual void EnablePart(const char* name, bool on) = 0;
  virtual void ShowOnlyPart(const char* name) = 0;
  virtual void Update(float timeStep) { (void)timeStep; }
  virtual void AddPart(const char* name) { (void)name; }
  virtual void SetTransform(const CMatTransform& transform) { (void)transform; }
  virtual void CollectVisible(CScnList& list, bool shadowView, const CDspContext* context) {
    (void)list, (void)shadowView, (void)context;
  }
  virtual void CollectShadowCasters(CScnList& list, bool shadowView) { (void)list, (void)shadowView; }

  CTemplate* GetTemplate() const { return m_template; }

 protected:
  explicit CTemplateInstance(CTemplate* templ);

  CTemplate* m_template;
};

// The box around both.
CMatBoundingBox WidenedBox(const CMatBoundingBox& a, const CMatBoundingBox& b);
// Sets or clears the scene node's hidden bit.
void SetNodeHidden(CScnNode& node, bool hidden);

}  // namespace Visual
