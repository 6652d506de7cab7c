#pragma once

#include "platform/win32/win32_types.h"

// Process and thread identity and the processors the process may run on.
// Thread creation, events and locks are the base library's (thread.h,
// event.h, critical_section.h).

using HANDLE = void*;
using DWORD_PTR = uintptr_t;

// The kernel's id of the calling thread.
DWORD GetCurrentThreadId();
HANDLE GetCurrentProcess();
// Processors 0 to 63 that the process may use and that exist. FALSE when the
// affinity cannot be read.
BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask);
// Restricts the calling thread to the processors of the mask; returns the
// previous mask, 0 on failure (an empty mask, or processors not available).
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
HANDLE GetCurrentThread();
// Processors the process may use.
DWORD Win32GetActiveProcessorCount();
