#pragma once
// Light descriptions that the visual world and the effects hand to a render
// context. Plain values; nothing here touches the device.

#include <cstdint>

#include "code_shared/math/color.h"
#include "code_shared/math/vector3.h"

class CDspSpotLight;

// Kinds: 0 ambient, 1 directional, 2 point, 3 spot.
class CDspLight {
 public:
  CDspLight(int32_t kind, const CMatColor& color) : Color(color), Kind(kind) {}
  virtual ~CDspLight() = default;

  CMatColor Color;
  int32_t Kind = 0;

 protected:
  CDspLight(const CDspLight&) = default;
  CDspLight& operator=(const CDspLight&) = default;
};

class CDspAmbientLight : public CDspLight {
 public:
  explicit CDspAmbientLight(const CMatColor& color) : CDspLight(0, color) {}
};

class CDspDirectionalLight : public CDspLight {
 public:
  // The direction is normalised; the colour defaults to magenta (1, 0, 1).
  explicit CDspDirectionalLight(const CMatVector3& direction);
  CDspDirectionalLight(const CMatVector3& direction, const CMatColor& color);

  CMatVector3 Direction;
};

class CDspPointLight : public CDspLight {
 public:
  // Colour (1, 0, 1), range 0, second value 1, position 0, word 0.
  explicit CDspPointLight(int32_t kind);
  CDspPointLight(int32_t kind, const CMatColor& color, float range, float secondValue, const CMatVector3& position,
                 uint32_t word);
  CDspPointLight(const CDspPointLight&) = default;
  CDspPointLight& operator=(const CDspPointLight&) = default;

  // An all-round spot light (cone 2 pi, extension 0, exponent 1, pointing
  // down); the render list adds point lights in this form.
  void ToSpotLight(CDspSpotLight& spot) const;

  float Range = 0.0f;
  // Carried into the light record beside the colour.
  float SecondValue = 1.0f;
  CMatVector3 Position;
  uint32_t Word = 0;
};

class CDspSpotLight : public CDspPointLight {
 public:
  // Points down, cone pi/2, extension 0, exponent 1.
  CDspSpotLight();
  // The direction is normalised.
  CDspSpotLight(const CMatColor& color, float range, float secondValue, const CMatVector3& position,
                const CMatVector3& direction, float coneAngle, float extension, float exponent);
  CDspSpotLight(const CDspSpotLight&) = default;
  CDspSpotLight& operator=(const CDspSpotLight&) = default;

  // Writes the spot as a kind-2 light and answers whether its cone (angle
  // plus extension) covers the full circle, so that it may stand for it.
  bool ToPointLight(CDspPointLight& point) const;

  CMatVector3 Direction{0.0f, -1.0f, 0.0f};
  float ConeAngle = 1.5707964f;
  float ConeExtension = 0.0f;
  float FalloffExponent = 1.0f;
};

// 2 pi as the lights compare it, and the tolerance of the full-circle test.
inline constexpr float kDspTwoPi = 6.2831855f;
inline constexpr float kDspFullCircle = kDspTwoPi - 1.1920929e-7f;
