#include "engine/visual/template_instance.h"

#include "engine/visual/template.h"

namespace Visual {

CTemplateInstance::CTemplateInstance(CTemplate* templ) : m_template(templ) { m_template->AddInstance(); }

CTemplateInstance::~CTemplateInstance() { m_template->RemoveInstance(); }

}  // namespace Visual
