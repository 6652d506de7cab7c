/*
 * Enters a handler in the display's handle table when built and gives the entry back when
 * destroyed.
 */
#include "code_shared/display/material_handler.h"

CDspMaterialHandler::CDspMaterialHandler(const std::string& name) : m_name(name) {
  if (CDspMain::Instance != nullptr) CDspMain::Instance->AllocateHandle(this, m_handle);
}

CDspMaterialHandler::~CDspMaterialHandler() {
  if (CDspMain::Instance != nullptr && m_handle >= 0) CDspMain::Instance->ReleaseHandle(m_handle);
}
