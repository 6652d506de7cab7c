/*
 * Checks how CSndWaveFile reads RIFF WAVE data from memory, a file or a program resource, and what
 * it refuses. The writer helpers build good images, and the broken ones are made by cutting,
 * patching or lying about sizes. A successful open provides the format block and data size and
 * leaves reading at the first data byte; Read then moves on, SeekData and Rewind set the position,
 * and Close ends reading and empties the format.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code_shared/fs/file_system.h"
#include "code_shared/sound/wave_file.h"
#include "platform/win32/resource.h"
#include "tools/wav/wav_writer.h"

namespace {

using Kit::Wav::CWavWriter;
using Kit::Wav::Format;

std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Gives 3, 10, 17 and so on, modulo 256. As 7 is odd, the values repeat only after 256 bytes, so
  // data read from a slightly wrong offset does not match.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(WaveFile, PcmFileGivesAnEighteenByteFormatBlockAndItsSamples) {
  Format format;
  format.channels = 2;
  format.sampleRate = 44100;
  const std::vector<uint8_t> samples = Kit::Wav::MakeTone(format, 440.0f, 0.01f, 0.5f);
  CSndWaveFile wave;
  ASSERT_TRUE(wave.OpenMemory(Kit::Wav::MakeWav(format, samples).data(),
                              static_cast<uint32_t>(Kit::Wav::MakeWav(format, samples).size())))
      << wave.GetError();
  // Sixteen fixed bytes plus a two-byte extra size, which is 0 for PCM.
  ASSERT_EQ(wave.GetFormat().size(), 18u);
  EXPECT_EQ(wave.GetFormat()[16], 0);
  EXPECT_EQ(wave.GetFormat()[17], 0);
  EXPECT_EQ(wave.GetFormatTag(), 1);
  EXPECT_EQ(wave.GetChannels(), 2);
  EXPECT_EQ(wave.GetSamplesPerSecond(), 44100u);
  // Two channels of 16 bits take 2 * 2 = 4 bytes per frame.
  EXPECT_EQ(wave.GetBlockAlign(), 4);
  EXPECT_EQ(wave.GetBitsPerSample(), 16);
  EXPECT_EQ(wave.GetDataSize(), samples.size());
  std::vector<uint8_t> read(samples.size());
  uint32_t count = 0;
  ASSERT_TRUE(wave.Read(read.data(), static_cast<uint32_t>(read.size()), count));
  EXPECT_EQ(count, samples.size());
  EXPECT_EQ(read, samples);
}

TEST(WaveFile, OtherTagsCarryTheirExtraBytesInTheFormatBlock) {
  Format format;
  format.tag = 2;
  format.bitsPerSample = 4;
  format.extra = Counting(32);
  CWavWriter writer;
  // Chunks before fmt, with odd sizes, are skipped over with their padding.
  writer.AddChunk("LIST", Counting(5));
  writer.AddFormat(format);
  writer.AddChunk("fact", Counting(4));
  writer.AddData(Counting(11));
  const auto bytes = writer.Build();
  CSndWaveFile wave;
  ASSERT_TRUE(wave.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()))) << wave.GetError();
  // The block is 16 fixed bytes, 2 for the extra size and the 32 extra bytes, 50 in all. The extra
  // bytes therefore begin at offset 18.
  ASSERT_EQ(wave.GetFormat().size(), 50u);
  EXPECT_EQ(wave.GetFormat()[16], 32);
  EXPECT_EQ(std::vector<uint8_t>(wave.GetFormat().begin() + 18, wave.GetFormat().end()), Counting(32));
  // An odd chunk is padded to an even length in the file, but the padding is not counted as data.
  EXPECT_EQ(wave.GetDataSize(), 11u);
}

TEST(WaveFile, ReadsStopAtTheEndOfTheDataChunkUntilRewind) {
  Format format;
  format.bitsPerSample = 8;
  const auto bytes = Kit::Wav::MakeWav(format, Counting(600));
  CSndWaveFile wave;
  ASSERT_TRUE(wave.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
  std::vector<uint8_t> buffer(1000);
  uint32_t count = 0;
  // Asking for more than is left is no failure: the call succeeds and count tells how much
  // arrived. At the end it still succeeds, with a count of 0, so a reading loop has to test the
  // count.
  ASSERT_TRUE(wave.Read(buffer.data(), 1000, count));
  EXPECT_EQ(count, 600u);
  ASSERT_TRUE(wave.Read(buffer.data(), 1000, count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(wave.Rewind());
  ASSERT_TRUE(wave.Read(buffer.data(), 250, count));
  EXPECT_EQ(count, 250u);
  EXPECT_EQ(buffer[249], Counting(600)[249]);
  // A null buffer does fail, and count is set to 0 so that no earlier value is taken for bytes
  // read.
  EXPECT_FALSE(wave.Read(nullptr, 10, count));
  EXPECT_EQ(count, 0u);
  wave.Close();
  EXPECT_FALSE(wave.Read(buffer.data(), 10, count));
  EXPECT_TRUE(wave.GetFormat().empty());
}

TEST(WaveFile, CorruptTruncatedAndHostileFilesAreRefusedWithAReason) {
  Format pcm;
  Format adpcm;
  adpcm.tag = 2;
  adpcm.extra = Counting(8);
  const auto good = Kit::Wav::MakeWav(pcm, Counting(40));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The data pointer of an empty vector may be null, so the size has to be looked at before any
  // byte.
  cases.push_back({"empty", {}});
  // Ten bytes end inside the 12-byte RIFF header, before the form type is complete.
  cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
  // The sizes in the headers still describe the full file, so they now reach 5 bytes past the end.
  cases.push_back({"file cut inside the data", std::vector<uint8_t>(good.begin(), good.end() - 5)});
  {
    auto bytes = good;
    bytes[0] = 'X';
    cases.push_back({"not RIFF", bytes});
  }
  {
    CWavWriter w;
    w.SetFormType("AVI ");
    w.AddFormat(pcm);
    w.AddData(Counting(4));
    cases.push_back({"form not WAVE", w.Build()});
  }
  {
    CWavWriter w;
    // Two bytes short of the 16 that the fixed format fields need.
    w.AddChunk("fmt ", Counting(14));
    w.AddData(Counting(4));
    cases.push_back({"fmt of 14 bytes", w.Build()});
  }
  {
    CWavWriter w;
    w.AddData(Counting(4));
    cases.push_back({"no fmt", w.Build()});
  }
  {
    CWavWriter w;
    w.AddFormat(pcm);
    cases.push_back({"no data", w.Build()});
  }
  {
    CWavWriter w;
    w.AddFormat(pcm);
    // Close to the 32-bit limit, so that adding it to an offset can wrap: 44 + 0xFFFFFFF0 is 28 in
    // 32 bits, which would look like a position inside the file.
    w.AddChunkWithSize("data", 0xFFFFFFF0u, Counting(8));
    cases.push_back({"data size past the end", w.Build()});
  }
  {
    CWavWriter w;
    w.AddChunkWithSize("fmt ", 0x7FFFFFFFu, Counting(16));
    cases.push_back({"fmt size past the end", w.Build()});
  }
  {
    auto bytes = good;
    // Bytes 4 to 7 hold the RIFF size in little-endian order, right after the four letters of the
    // tag.
    bytes[4] = 0xFF;
    bytes[5] = 0xFF;
    bytes[6] = 0xFF;
    bytes[7] = 0xFF;
    cases.push_back({"RIFF size past the end", bytes});
  }
  {
    CWavWriter w;
    Format lying = adpcm;
    w.AddFormat(lying);
    w.AddData(Counting(4));
    auto bytes = w.Build();
    // The RIFF header takes 12 bytes, the chunk header 8 and the fixed fields 16, so offset 36 is
    // the low byte of the extra size. It claims 200 bytes where the chunk holds 8.
    bytes[12 + 8 + 16] = 200;  // extra size beyond the fmt chunk
    cases.push_back({"extra size past the fmt chunk", bytes});
  }
  for (const Case& c : cases) {
    CSndWaveFile wave;
    EXPECT_FALSE(wave.OpenMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()))) << c.what;
    EXPECT_FALSE(wave.GetError().empty()) << c.what;
    // A refused image must leave nothing half set: no open state, no format and no data size.
    EXPECT_FALSE(wave.IsOpen()) << c.what;
    EXPECT_TRUE(wave.GetFormat().empty()) << c.what;
    EXPECT_EQ(wave.GetDataSize(), 0u) << c.what;
  }
}

TEST(WaveFile, SixteenByteFormatOfAnotherTagHasNoExtraBytes) {
  // The extra size is not taken from the chunk that follows.
  CWavWriter w;
  std::vector<uint8_t> fmt = Counting(16);
  // The first two bytes are the tag, low byte first. The other fields keep their counting values,
  // so opening must not depend on them making sense together.
  fmt[0] = 3;
  fmt[1] = 0;
  w.AddChunk("fmt ", fmt);
  w.AddData(Counting(6));
  const auto bytes = w.Build();
  CSndWaveFile wave;
  ASSERT_TRUE(wave.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()))) << wave.GetError();
  EXPECT_EQ(wave.GetFormat().size(), 18u);
  EXPECT_EQ(wave.GetFormatTag(), 3);
}

TEST(WaveFile, OpensFilesThroughTheFileSystemAndRefusesMissingOnes) {
  const auto old = std::filesystem::current_path();
  const auto folder = std::filesystem::temp_directory_path() / ("kst_sound_wave_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "sounds");
  std::filesystem::current_path(folder);
  Format format;
  ASSERT_TRUE(Kit::Wav::WriteFile("sounds/bell.wav", Kit::Wav::MakeWav(format, Counting(20))));

  // The file on disk is "sounds/bell.wav", so the name is found in spite of its backslash and
  // capital letter.
  CSndWaveFile wave("sounds\\Bell.wav");
  EXPECT_TRUE(wave.IsOpen()) << wave.GetError();
  EXPECT_EQ(wave.GetDataSize(), 20u);
  CSndWaveFile missing("sounds\\none.wav");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.GetError(), "file not found");

  // Read as asked from the file: a seek into the data and the rest of it.
  ASSERT_TRUE(wave.SeekData(15));
  std::vector<uint8_t> rest(10);
  uint32_t count = 0;
  ASSERT_TRUE(wave.Read(rest.data(), 10, count));
  ASSERT_EQ(count, 5u);
  const std::vector<uint8_t> all = Counting(20);
  EXPECT_EQ(std::vector<uint8_t>(rest.begin(), rest.begin() + 5), std::vector<uint8_t>(all.begin() + 15, all.end()));

  // The file system instance and the current directory belong to the whole process, so both are
  // given back before the folder is removed.
  CFsFileSystem::Instance()->DestroyInstance();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(folder);
}

// A name that is no file may be a sound the program carries: a resource of
// type "WAVE", else "WAV".
TEST(WaveFile, ANameThatIsNoFileOpensTheProgramsWaveResource) {
  Format format;
  const auto wave = Kit::Wav::MakeWav(format, Counting(8));
  const auto wav = Kit::Wav::MakeWav(format, Counting(4));
  Win32RegisterResource("WAV", "click", wav.data(), static_cast<DWORD>(wav.size()));
  Win32RegisterResource("WAV", "beep", wav.data(), static_cast<DWORD>(wav.size()));
  // "beep" now exists under both types with different data, 8 bytes here and 4 under "WAV", so the
  // size read below tells which was chosen. The capitals show that case does not matter.
  Win32RegisterResource("WAVE", "BEEP", wave.data(), static_cast<DWORD>(wave.size()));
  // The pointer is good but the size is 0, which has to be reported as an empty resource and not
  // as a missing file.
  Win32RegisterResource("WAVE", "empty", wave.data(), 0);

  CSndWaveFile click("click");
  EXPECT_TRUE(click.IsOpen()) << click.GetError();
  EXPECT_EQ(click.GetDataSize(), 4u);
  CSndWaveFile beep("beep");
  EXPECT_TRUE(beep.IsOpen()) << beep.GetError();
  EXPECT_EQ(beep.GetDataSize(), 8u);
  CSndWaveFile empty("empty");
  EXPECT_FALSE(empty.IsOpen());
  EXPECT_EQ(empty.GetError(), "resource is empty");
  // The registry outlives the test, so its entries have to go before another test looks up a name.
  Win32ClearResources();
  CFsFileSystem::Instance()->DestroyInstance();
}

}  // namespace
