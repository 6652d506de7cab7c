/*
 * Defines the shared hook table; its pointers start out null.
 */
#include "code_shared/display/texture_hooks.h"

CDspTextureHooks CDspTextureHooks::Instance;
