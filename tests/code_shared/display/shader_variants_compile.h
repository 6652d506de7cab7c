/*
 * Makes each shader class from its factory, inflates its variants one at a time and offers each
 * text to the device as a vertex or pixel shader. A refused variant is reported and the loop goes
 * on. The device must really be a d3d9_gl::GlDevice, because the failure message reads its
 * lastShaderError.
 */
#pragma once
// Checks that every variant of the given generated shader classes is
// accepted by the device.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "code_shared/display/generated_shader.h"
#include "platform/d3d9/gl/gl_device.h"

inline void ExpectEveryVariantCompiles(IDirect3DDevice9* device,
                                       const std::vector<std::function<CDspGeneratedShader*()>>& classes) {
  auto* gl = static_cast<d3d9_gl::GlDevice*>(device);
  for (const auto& make : classes) {
    std::unique_ptr<CDspGeneratedShader> shader(make());
    for (uint32_t i = 0; i < shader->GetVariantCount(); ++i) {
      CDspShaderVariant variant;
      shader->GetVariant(i, variant);
      CDspInflatedBuffer text(variant.data, variant.compressedSize, variant.uncompressedSize);
      // Returns from the whole function on a mismatch, so a text of the wrong size never reaches
      // the device.
      ASSERT_EQ(text.GetSize(), variant.uncompressedSize);
      HRESULT hr;
      if (shader->GetKind() == 0) {
        IDirect3DVertexShader9* created = nullptr;
        hr = device->CreateVertexShader(text.GetData(), text.GetSize(), &created);
        // The pointer stays null when creation leaves it unset, hence the check.
        if (created != nullptr) created->Release();
      } else {
        IDirect3DPixelShader9* created = nullptr;
        hr = device->CreatePixelShader(text.GetData(), text.GetSize(), &created);
        if (created != nullptr) created->Release();
      }
      EXPECT_TRUE(D3DSucceeded(hr)) << "variant " << i << " flags 0x" << std::hex << variant.flags << "\n"
                                    << gl->lastShaderError;
    }
  }
}
