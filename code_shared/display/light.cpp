/*
 * Fills in light values, normalising each direction passed in, and converts between point and spot
 * lights by building a fresh value and assigning it over the caller's.
 */
#include "code_shared/display/light.h"

CDspDirectionalLight::CDspDirectionalLight(const CMatVector3& direction)
    : CDspLight(1, CMatColor()), Direction(direction.GetNormalized()) {}

CDspDirectionalLight::CDspDirectionalLight(const CMatVector3& direction, const CMatColor& color)
    : CDspLight(1, color), Direction(direction.GetNormalized()) {}

CDspPointLight::CDspPointLight(int32_t kind) : CDspLight(kind, CMatColor()) {}

CDspPointLight::CDspPointLight(int32_t kind, const CMatColor& color, float range, float secondValue,
                               const CMatVector3& position, uint32_t word)
    : CDspLight(kind, color), Range(range), SecondValue(secondValue), Position(position), Word(word) {}

void CDspPointLight::ToSpotLight(CDspSpotLight& spot) const {
  // Word is not carried over: the spot constructor sets it to 0. A cone of 2 pi with extension 0
  // passes the test in ToPointLight, so the result can convert back.
  spot = CDspSpotLight(Color, Range, SecondValue, Position, CMatVector3(0.0f, -1.0f, 0.0f), kDspTwoPi, 0.0f, 1.0f);
}

CDspSpotLight::CDspSpotLight() : CDspPointLight(3) {}

CDspSpotLight::CDspSpotLight(const CMatColor& color, float range, float secondValue, const CMatVector3& position,
                             const CMatVector3& direction, float coneAngle, float extension, float exponent)
    : CDspPointLight(3, color, range, secondValue, position, 0), Direction(direction.GetNormalized()),
      ConeAngle(coneAngle), ConeExtension(extension), FalloffExponent(exponent) {}

bool CDspSpotLight::ToPointLight(CDspPointLight& point) const {
  // The target is overwritten even when the answer is false, as for a cone of pi/2; direction and
  // cone are not kept in it.
  point = CDspPointLight(2, Color, Range, SecondValue, Position, Word);
  return ConeAngle + ConeExtension >= kDspFullCircle;
}
