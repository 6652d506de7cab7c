#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/fs/pak.h"

// Encrypted package file: u8 -, u8 -, u32 -, u32 plain size P, then
// ceil(P / 16) blocks of AES-128 decrypted one by one (ECB, no chaining); the
// plain image is the first P bytes of the decrypted blocks.

// Decrypts an encrypted package file (input) into the plain image (output).
// `key` holds the 16 key bytes (the package-key setting). False when the key
// is not 16 bytes, the input ends before its header or its last block, or the
// output refuses the bytes; a wrong key cannot be told apart.
bool DecryptPackageImage(CBaseStreamOut& output, CBaseStreamIn& input, std::string_view key);

// Reads an encrypted package file whole, decrypts it and builds the package
// from its own copy of the image. Null without a report when the file does
// not exist (as a missing plain package mounts nothing). Reported fatally
// under its name: a file that is there but cannot be opened (code 6), one
// that decrypts to no package header, i.e. was made with another key
// (code 7), and one that cannot be read or loaded (code 2).
std::unique_ptr<CFsPak> OpenEncryptedPackage(const std::string& fileName, std::string_view key);
