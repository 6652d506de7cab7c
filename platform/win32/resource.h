#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

// Resources of the program's own module: named, typed blocks of bytes that
// code carrying data inside the program registers at start-up (there is no
// resource section in an ELF program). The bytes must outlive the program's
// use of them.
struct Win32Resource;
using HRSRC = const Win32Resource*;
using HGLOBAL = const Win32Resource*;

// Replaces an earlier block of the same type and name. Names and types are
// matched without regard to case, as the module's resource table does.
void Win32RegisterResource(LPCSTR type, LPCSTR name, const void* data, DWORD size);
// Forgets every registered block (for tests).
void Win32ClearResources();

// module: null (the program itself) is the only module.
HRSRC FindResourceA(HINSTANCE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);
const void* LockResource(HGLOBAL resource);
