/*
 * Hands a Direct3D failure to the installed reporter, or formats it as text for standard error
 * when none is installed.
 */
#include "code_shared/display/fatal_error.h"

#include <cstdio>

#include "platform/d3d9/d3d9_format.h"

namespace dsp_fatal_error {
DspFatalErrorReporter g_reporter = nullptr;
}

void DspSetFatalErrorReporter(DspFatalErrorReporter reporter) { dsp_fatal_error::g_reporter = reporter; }

void DspReportFatalError(HRESULT result, const char* text) {
  if (dsp_fatal_error::g_reporter != nullptr) {
    dsp_fatal_error::g_reporter(result, text);
    return;
  }
  std::fputs(("Fatal DX9 Error: " + DspFormatFatalError(result, text)).c_str(), stderr);
}

std::string DspFormatFatalError(HRESULT result, const char* text) {
  char buffer[2000];
  // Longer text is cut to fit the buffer and still ends in a null, but then loses its closing
  // quote.
  std::snprintf(buffer, sizeof buffer, "(%s) '%s'\n", D3D9ErrorName(result), text != nullptr ? text : "");
  return buffer;
}
