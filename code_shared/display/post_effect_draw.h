#pragma once
// Draw-step helpers the post-effect kinds share: stage set-up and constants
// by register-record field.

#include <cstdint>
#include <memory>
#include <string>

class CBaseStreamIn;
class CDspRenderStateCache;
class CDspTexture;

namespace DspPostEffectDraw {

inline constexpr int32_t kFilterLinear = 0;
inline constexpr int32_t kFilterPoint = 1;
inline constexpr int32_t kAddressWrap = 0;
inline constexpr int32_t kAddressClamp = 1;

// A texture of the effect's, by name, in the default format.
std::unique_ptr<CDspTexture> LoadTexture(const std::string& name);
// Binds the texture (or clears the stage) with its filter and addressing;
// nothing for a stage below 0.
void SetStage(CDspRenderStateCache& cache, int32_t stage, const CDspTexture* texture, int32_t filter, int32_t address);
void SetVertexConstants(const int32_t* record, int field, const float* data, uint32_t count);
void SetPixelConstants(CDspRenderStateCache& cache, const int32_t* record, int field, const float* data,
                       uint32_t count);
// Reads a payload version; outside 1 to `newest` the stream is failed and
// false returned.
bool ReadVersion(CBaseStreamIn& stream, uint32_t newest, uint32_t& version);
// A flag stored as 32 bits before `byteFromVersion` and as one byte from it on.
bool ReadVersionedFlag(CBaseStreamIn& stream, uint32_t version, uint32_t byteFromVersion);

}  // namespace DspPostEffectDraw
