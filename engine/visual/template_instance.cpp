/*
 * Ties the life of a placed instance to its template's instance count, and supplies two small
 * helpers for bounding boxes and scene nodes.
 */
#include "engine/visual/template_instance.h"

#include <algorithm>

#include "code_shared/scene/node.h"
#include "engine/visual/template.h"

namespace Visual {

// The template must outlive the instance, because the destructor calls it again.
CTemplateInstance::CTemplateInstance(CTemplate* templ) : m_template(templ) { m_template->AddInstance(); }

CTemplateInstance::~CTemplateInstance() { m_template->RemoveInstance(); }

CMatBoundingBox WidenedBox(const CMatBoundingBox& a, const CMatBoundingBox& b) {
  // On each axis, 0..2 and 1..5 give 0..5.
  return CMatBoundingBox(
      CMatVector3(std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)),
      CMatVector3(std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)));
}

void SetNodeHidden(CScnNode& node, bool hidden) {
  node.flags = hidden ? (node.flags | CScnNode::kHidden) : (node.flags & ~CScnNode::kHidden);
}

}  // namespace Visual
