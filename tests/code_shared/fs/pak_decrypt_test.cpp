/*
 * Checks the decryption of package images and the opening of encrypted packages from disk. The
 * first tests run DecryptPackageImage between memory streams, against a published AES-128 vector
 * and against images made by KitEncryptPackageImage. The later ones put encrypted packages on disk
 * and open them with OpenEncryptedPackage. A missing file quietly gives a null pointer, while one
 * that is there but unusable ends the process, so those cases run as exit tests.
 */
#include "code_shared/fs/pak_decrypt.h"

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/fs/package_key.h"
#include "code_shared/fs/pak_entry_reader.h"
#include "tests/code_shared/fs/fs_test_support.h"

namespace {

using fs_test::Bytes;
using fs_test::FsTest;
using fs_test::Pattern;

// Hands back both the result and whatever was written. plain is filled even after a failure, which
// lets the callers check that a refused file left no output behind.
bool Decrypt(const std::vector<uint8_t>& file, std::string_view key, std::vector<uint8_t>& plain) {
  CBaseMemoryStreamIn input(file.data(), static_cast<uint32_t>(file.size()), false, false);
  CBaseMemoryStreamOut output;
  bool ok = DecryptPackageImage(output, input, key);
  plain.assign(output.GetBuffer(), output.GetBuffer() + output.GetPosition());
  return ok;
}

TEST(PakDecryptTest, DecryptsTheStandardAes128KnownAnswer) {
  // FIPS-197 appendix C.1: key 00..0f, plain 00112233..eeff.
  const std::string key("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
  // The little-endian plain size sits at offset 6 of the 10-byte header. Here it is 16, so exactly
  // one cipher block follows.
  std::vector<uint8_t> file = {1,    0,    0,    0,    0,    0,    16,   0,    0,    0,    0x69, 0xc4, 0xe0,
                               0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
  std::vector<uint8_t> plain;
  ASSERT_TRUE(Decrypt(file, key, plain));
  EXPECT_EQ(plain, (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc,
                                         0xdd, 0xee, 0xff}));
}

TEST(PakDecryptTest, APlainSizeOf20HoldsTwoBlocksAndDecryptsToExactly20Bytes) {
  std::vector<uint8_t> image = Pattern(20, 4);
  std::vector<uint8_t> file = KitEncryptPackageImage(image, kFsDefaultPackageKey);
  // Cipher data comes in 16-byte blocks: 20 plain bytes round up to 32, and the header makes that
  // 42. The stored size of 20 is what lets decryption drop the 12 surplus bytes.
  EXPECT_EQ(file.size(), 10u + 2 * 16);
  std::vector<uint8_t> plain;
  ASSERT_TRUE(Decrypt(file, kFsDefaultPackageKey, plain));
  EXPECT_EQ(plain, image);
}

TEST(PakDecryptTest, DecryptionThatCannotSucceedFails) {
  std::vector<uint8_t> good = KitEncryptPackageImage(Pattern(100, 1), kFsDefaultPackageKey);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string key;
  };
  std::vector<uint8_t> cutBlock(good.begin(), good.end() - 1);
  std::vector<uint8_t> cutHeader(good.begin(), good.begin() + 9);
  std::vector<uint8_t> bigSize = good;
  // Claims nearly 4 GiB of plain data where 7 blocks, 112 bytes, follow, so the size has to be
  // compared with the data before anything is written.
  fs_test::PutU32(bigSize, 6, 0xFFFFFFF0u);
  const Case cases[] = {
      {"last block cut short", cutBlock, kFsDefaultPackageKey},
      {"header cut short", cutHeader, kFsDefaultPackageKey},
      {"empty file", {}, kFsDefaultPackageKey},
      {"plain size beyond the data", bigSize, kFsDefaultPackageKey},
      {"key of 15 bytes", good, std::string(kFsDefaultPackageKey).substr(1)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> plain;
    EXPECT_FALSE(Decrypt(c.file, c.key, plain)) << c.what;
    EXPECT_TRUE(plain.empty()) << c.what;  // nothing is produced from a size that cannot hold
  }
}

class EncryptedPackageTest : public FsTest {};

TEST_F(EncryptedPackageTest, AnEncryptedPackageOpensAndReadsBackLikeAPlainOne) {
  CKitPakWriter writer;
  writer.AddFile("Interface/Menu.txt", "menu layout");
  writer.AddFile("interface/big.bin", Pattern(100001, 8));
  fs_test::WriteDiskFile("interface_win32.pak.crypt", KitEncryptPackageImage(writer.Build(), kFsDefaultPackageKey));

  std::unique_ptr<CFsPak> package = OpenEncryptedPackage("interface_win32.pak.crypt", kFsDefaultPackageKey);
  ASSERT_NE(package, nullptr);
  ASSERT_TRUE(CFsFileSystem::Instance()->AddPackage(package.get(), false));
  CFsPak::CFile* entry = CFsFileSystem::Instance()->FindPackageEntry("interface\\big.bin");
  ASSERT_NE(entry, nullptr);
  CFsPakEntryReader reader(entry);
  std::vector<uint8_t> bytes(entry->GetSize());
  EXPECT_EQ(reader.Read(bytes.data(), bytes.size()), bytes.size());
  EXPECT_EQ(bytes, Pattern(100001, 8));
  // The unique_ptr still owns the package, so the shared file system has to let go of it before it
  // is destroyed at the end of the test.
  CFsFileSystem::Instance()->RemovePackage(package.get());
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(EncryptedPackageTest, AMissingEncryptedPackageGivesNoPackageAndNoReport) {
  EXPECT_EQ(OpenEncryptedPackage("configs_win32.pak.crypt", kFsDefaultPackageKey), nullptr);
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(EncryptedPackageTest, AnEncryptedPackageThatDoesNotDecryptIsFatalUnderItsNameAndWhy) {
  CKitPakWriter writer;
  writer.AddFile("a.txt", "a");
  // This key has 16 bytes too and the file is complete, so the failure has to come from what the
  // decrypted bytes hold, not from a length check.
  fs_test::WriteDiskFile("wrong_key.pak.crypt", KitEncryptPackageImage(writer.Build(), "0123456789abcdef"));
  std::vector<uint8_t> truncated = KitEncryptPackageImage(writer.Build(), kFsDefaultPackageKey);
  truncated.resize(truncated.size() - 5);
  fs_test::WriteDiskFile("truncated.pak.crypt", truncated);
  std::filesystem::create_directories("folder.pak.crypt");
  const struct {
    const char* name;
    int32_t code;
    const char* why;
  } cases[] = {
      {"wrong_key.pak.crypt", kFsErrorRead, "does not open with the package key"},
      {"truncated.pak.crypt", kFsErrorRead, ""},
      {"folder.pak.crypt", kFsErrorRead, "a folder stands where the package belongs"},
  };
  // The callback is set inside the exit statement, so it changes just the child process. The
  // pattern lets other lines stand between the reason and the report, and an empty why leaves the
  // reason unchecked.
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          CFsFileSystem::Instance()->SetErrorCallback(nullptr, &fs_test::PrintReport);
          OpenEncryptedPackage(c.name, kFsDefaultPackageKey);
        },
        ::testing::ExitedWithCode(1),
        std::string(c.why) + "(.|\n)*reported code " + std::to_string(c.code) + " severity 0 name \\[" + c.name +
            "\\]");
  }
}

}  // namespace
