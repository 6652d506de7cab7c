#pragma once

#include <cstdint>

// Answers of the volume tests.
inline constexpr int32_t kMatInside = 0;    // wholly on the inner side of every plane, or inside the other volume
inline constexpr int32_t kMatCrossing = 1;  // straddles a plane, or overlaps the other volume
inline constexpr int32_t kMatOutside = 2;   // wholly outside one plane, or disjoint

// Answers of a point against a plane.
inline constexpr int32_t kMatOnPlane = 0;
inline constexpr int32_t kMatInFront = 1;  // positive side; inside for inward normals
inline constexpr int32_t kMatBehind = 2;
