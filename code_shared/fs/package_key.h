#pragma once

#include <cstddef>

// Default of the package-key setting: the AES-128 key of the encrypted content
// packages, used byte for byte. The package writer and the mounting code both
// take it from here, so packages made by the kit always mount. The running
// game reads the key from its settings and falls back to this value.
inline constexpr size_t kFsPackageKeySize = 16;
inline constexpr char kFsDefaultPackageKey[kFsPackageKeySize + 1] = "Vq7Lm2Rx9Tb4Kw8N";
