/*
 * Drives DirectSound buffers on the null output, where a test moves time on by itself: each
 * rendered frame advances a playing buffer by one output frame. The fixture sets up the device,
 * Make fills a buffer through Lock and Unlock, and Render returns interleaved stereo floats. Tests
 * then compare samples, byte cursors, status flags and notification counts. The fixture owns the
 * device, while a test releases the buffers it makes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dsound/dsound.h"

namespace dsound_test {

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) { return MakePcmFormat(channels, rate, bits); }

void CountNotify(void* user) { ++*static_cast<int*>(user); }

// A device on the null output at 48 kHz.
class DSound : public ::testing::Test {
 protected:
  // The output choice is a global, so it is set before the device is created. The primary buffer's
  // format then fixes the mix at 48 kHz, the rate Make uses, so one output frame takes one source
  // frame until a test changes the frequency.
  void SetUp() override {
    g_dsoundOutput = DSoundOutput::kNull;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &m_device, nullptr), DS_OK);
    DSBUFFERDESC description;
    description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_device->CreateSoundBuffer(&description, &primary, nullptr), DS_OK);
    const WAVEFORMATEX output = Pcm(2, 48000, 16);
    ASSERT_EQ(primary->SetFormat(&output), DS_OK);
    primary->Release();
    EXPECT_EQ(m_device->GetOutputRate(), 48000u);
  }
  void TearDown() override {
    m_device->Release();
    g_dsoundOutput = DSoundOutput::kAudio;
  }
  // A 16-bit mono buffer of `frames` frames of one value.
  IDirectSoundBuffer* Make(int16_t value, DWORD frames, DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY) {
    const WAVEFORMATEX format = Pcm(1, 48000, 16);
    DSBUFFERDESC description;
    description.dwFlags = flags;
    description.dwBufferBytes = frames * 2;
    description.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(m_device->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
    void* area = nullptr;
    DWORD bytes = 0;
    EXPECT_EQ(buffer->Lock(0, frames * 2, &area, &bytes, nullptr, nullptr, 0), DS_OK);
    for (DWORD i = 0; i < frames; ++i) std::memcpy(static_cast<uint8_t*>(area) + 2 * i, &value, 2);
    buffer->Unlock(area, bytes, nullptr, 0);
    return buffer;
  }
  std::vector<float> Render(uint32_t frames) {
    std::vector<float> out(2 * frames);
    m_device->Render(out.data(), frames);
    return out;
  }

  IDirectSound8* m_device = nullptr;
};

TEST_F(DSound, ABufferPlaysFromItsCursorAndStopsRewoundAtItsEnd) {
  // 16384 of 32768 is 0.5, and a mono source reaches both sides at that level.
  IDirectSoundBuffer* buffer = Make(16384, 100);
  DWORD status = 9;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  buffer->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  std::vector<float> out = Render(60);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  DWORD play = 0, write = 0;
  buffer->GetCurrentPosition(&play, &write);
  // Cursors count bytes: 60 mono 16-bit frames are 120, and the write cursor stands one frame
  // further on.
  EXPECT_EQ(play, 120u);
  EXPECT_EQ(write, 122u);
  out = Render(60);
  // Only 40 of the 100 frames are left, so output frame 39 is the last with sound.
  EXPECT_FLOAT_EQ(out[2 * 39], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 40], 0.0f);
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);

  // Looping plays on; a volume of −20 dB is a tenth, a doubled frequency
  // runs through twice as fast.
  buffer->SetVolume(-2000);
  // Two source frames now pass per output frame, so 500 rendered frames cover 1000, ten whole
  // laps, and the cursor is back at 0.
  buffer->SetFrequency(96000);
  buffer->Play(0, 0, DSBPLAY_LOOPING);
  out = Render(500);
  EXPECT_NEAR(out[2 * 499], 0.05f, 1e-5f);
  buffer->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, (1000u % 100u) * 2u);
  buffer->Release();
}

TEST_F(DSound, NotificationsFireAsTheCursorPassesAndAtTheStop) {
  IDirectSoundBuffer* buffer = Make(100, 100, DSBCAPS_CTRLPOSITIONNOTIFY);
  void* notify = nullptr;
  ASSERT_EQ(buffer->QueryInterface(DSInterface::kNotify, &notify), DS_OK);
  int half = 0, stopped = 0;
  // Byte 100 is frame 50. After 49 frames it is not reached, after 51 it is, and after 151 the
  // second lap has passed it too. Wrapping round does not count as a stop.
  const DSBPOSITIONNOTIFY positions[] = {{100, CountNotify, &half}, {DSBPN_OFFSETSTOP, CountNotify, &stopped}};
  ASSERT_EQ(static_cast<IDirectSoundNotify*>(notify)->SetNotificationPositions(2, positions), DS_OK);
  // Offset 200 is one past the last byte of the 200-byte buffer. The refused call must leave the
  // two earlier positions standing, as the counts below rely on them.
  const DSBPOSITIONNOTIFY outside{200, CountNotify, &half};
  EXPECT_NE(static_cast<IDirectSoundNotify*>(notify)->SetNotificationPositions(1, &outside), DS_OK);
  buffer->Play(0, 0, DSBPLAY_LOOPING);
  Render(49);
  EXPECT_EQ(half, 0);
  Render(2);
  EXPECT_EQ(half, 1);
  Render(100);
  EXPECT_EQ(half, 2);
  EXPECT_EQ(stopped, 0);
  buffer->Stop();
  EXPECT_EQ(stopped, 1);
  static_cast<IDirectSoundNotify*>(notify)->Release();
  buffer->Release();
}

TEST_F(DSound, LockStaysInsideTheBufferAndLostBuffersRefuseUntilRestored) {
  IDirectSoundBuffer* buffer = Make(0, 10);
  void* area = nullptr;
  DWORD bytes = 0;
  // 10 + 12 is 22, past the 20 bytes of ten frames.
  EXPECT_NE(buffer->Lock(10, 12, &area, &bytes, nullptr, nullptr, 0), DS_OK);
  EXPECT_NE(buffer->Lock(0, 0, &area, &bytes, nullptr, nullptr, 0), DS_OK);
  m_device->LoseBuffers();
  DWORD status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  EXPECT_EQ(buffer->Lock(0, 20, &area, &bytes, nullptr, nullptr, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(buffer->Restore(), DS_OK);
  EXPECT_EQ(buffer->Lock(0, 20, &area, &bytes, nullptr, nullptr, 0), DS_OK);
  buffer->Release();
}

TEST_F(DSound, FormatsOtherThanEightOrSixteenBitPcmAreRefused) {
  // Each entry breaks one property of a format the other tests use: sample size, channel count or
  // rate.
  const WAVEFORMATEX refused[] = {Pcm(1, 48000, 24), Pcm(6, 48000, 16), Pcm(1, 50, 16)};
  for (const WAVEFORMATEX& format : refused) {
    DSBUFFERDESC description;
    description.dwBufferBytes = 4800;
    description.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(m_device->CreateSoundBuffer(&description, &buffer, nullptr), DSERR_BADFORMAT);
    EXPECT_EQ(buffer, nullptr);
  }
}

}  // namespace dsound_test
