#pragma once
// The usage word every buffer and texture is created with.

#include <cstdint>

namespace DspUsage {
constexpr uint32_t Dynamic = 0x01;
constexpr uint32_t WriteOnly = 0x02;
constexpr uint32_t SystemMemory = 0x04;
// Video memory: released on a device loss, re-created empty after the reset.
constexpr uint32_t VideoMemory = 0x08;
// Buffers lock without overwrite by default, so one buffer takes several
// appends per frame.
constexpr uint32_t Append = 0x10;
constexpr uint32_t RenderTarget = 0x20;
constexpr uint32_t AutoMipMaps = 0x40;
}  // namespace DspUsage
