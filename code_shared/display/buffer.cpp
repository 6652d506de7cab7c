/*
 * Publishes the most recently constructed buffer manager until it is destroyed.
 */
#include "code_shared/display/buffer.h"

CDspBuffer* CDspBuffer::Instance = nullptr;

CDspBuffer::CDspBuffer() { Instance = this; }

CDspBuffer::~CDspBuffer() {
  if (Instance == this) Instance = nullptr;
}
