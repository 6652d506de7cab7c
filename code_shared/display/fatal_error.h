#pragma once
// The display's report of a Direct3D failure it cannot work around: the
// back end shows "Fatal DX9 Error" with the error's name and the caller's
// text, and the caller returns its failure. Managers of this library reach
// the back end's report here.

#include <string>

#include "platform/d3d9/d3d9_types.h"

using DspFatalErrorReporter = void (*)(HRESULT result, const char* text);

// The back end installs its report; null falls back to standard error only.
void DspSetFatalErrorReporter(DspFatalErrorReporter reporter);
void DspReportFatalError(HRESULT result, const char* text);

// "(<error name>) '<text>'\n", at most 1999 characters.
std::string DspFormatFatalError(HRESULT result, const char* text);
