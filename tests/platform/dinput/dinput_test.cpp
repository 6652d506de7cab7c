/*
 * Checks the DirectInput layer from both of its ends. The DeviceTest cases create devices through
 * the public interface and feed them from an injected state source, so key states, motion and
 * errors are fully scripted. The SdlSource cases talk to the default source directly and drive it
 * with events pushed into SDL. The active source is global: each case chooses the one it needs,
 * and the fixture puts the default back. On either path a device kind has to be acquired before
 * its input is read.
 */
#include "platform/dinput/dinput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dinput/dik_codes.h"
#include "platform/dinput/injected_source.h"

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  // The source is put in place before any device exists. It is a member of the fixture, so each
  // test starts with fresh key states and call counters.
  void SetUp() override {
    DinputSetStateSource(&m_source);
    void* created = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr), DI_OK);
    m_input = static_cast<IDirectInput8A*>(created);
  }
  // The interface is released while its source is still installed. Resetting the global pointer
  // afterwards matters because m_source disappears with the fixture and later tests would
  // otherwise reach a dead object.
  void TearDown() override {
    if (m_input != nullptr) m_input->Release();
    DinputSetStateSource(nullptr);
  }
  // Returns a device that has its data format but is not yet acquired. The caller owns the
  // reference and has to release it.
  IDirectInputDevice8A* Make(const GUID& guid, const DIDATAFORMAT& format) {
    IDirectInputDevice8A* device = nullptr;
    EXPECT_EQ(m_input->CreateDevice(guid, &device, nullptr), DI_OK);
    EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
    return device;
  }

  CDinputInjectedSource m_source;
  IDirectInput8A* m_input = nullptr;
};

TEST_F(DeviceTest, AKeyboardReadsOnlyWhileAcquired) {
  IDirectInputDevice8A* keyboard = Make(GUID_SysKeyboard, c_dfDIKeyboard);
  uint8_t keys[256] = {};
  EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
  EXPECT_EQ(keyboard->Acquire(), DI_OK);
  // A second Acquire succeeds without doing anything, which S_FALSE signals. The counter below
  // stays at 1, so the repeated call never reached the source.
  EXPECT_EQ(keyboard->Acquire(), S_FALSE);
  EXPECT_EQ(m_source.GetAcquireCalls(DinputDeviceKind::kKeyboard), 1);

  m_source.SetKey(DIK_Z, true);
  ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
  // A held key sets the high bit of its byte, and a key that is up reads as zero.
  EXPECT_EQ(keys[DIK_Z], 0x80);
  EXPECT_EQ(keys[DIK_Y], 0);
  // The buffer size has to match the 256 bytes of the keyboard format, so a shorter one is refused
  // even while the device is acquired.
  EXPECT_EQ(keyboard->GetDeviceState(20, keys), DIERR_INVALIDPARAM);

  // Lost input unacquires the device, as DirectInput does.
  m_source.QueueReadResult(DinputDeviceKind::kKeyboard, DIERR_INPUTLOST);
  EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_INPUTLOST);
  EXPECT_FALSE(keyboard->IsAcquired());
  EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
  keyboard->Release();
}

TEST_F(DeviceTest, AMouseReportsMotionSinceTheLastReadAndButtonsAsTheyAre) {
  IDirectInputDevice8A* mouse = Make(GUID_SysMouse, c_dfDIMouse2);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  // Two motions before one read have to be summed: 3 + 1 = 4 across, -4 + 0 = -4 down.
  m_source.AddMouseMotion(3, -4, -240);
  m_source.AddMouseMotion(1, 0, 0);
  m_source.SetMouseButton(7, true);
  DIMOUSESTATE2 state;
  ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
  EXPECT_EQ(state.lX, 4);
  EXPECT_EQ(state.lY, -4);
  EXPECT_EQ(state.lZ, -240);
  EXPECT_EQ(state.rgbButtons[7], 0x80);
  // Reading uses up the motion, so the second read gives zero, while the button is a state and
  // stays down until it is released.
  ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
  EXPECT_EQ(state.lX, 0);
  EXPECT_EQ(state.lZ, 0);
  EXPECT_EQ(state.rgbButtons[7], 0x80);
  mouse->Release();
  // The device was still acquired when its last reference went, so releasing it has to unacquire
  // it at the source.
  EXPECT_EQ(m_source.GetUnacquireCalls(DinputDeviceKind::kMouse), 1);
}

TEST_F(DeviceTest, SetUpRefusesWhatDirectInputRefuses) {
  IDirectInputDevice8A* device = nullptr;
  const GUID other = {1, 2, 3, {4}};
  EXPECT_EQ(m_input->CreateDevice(other, &device, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(m_input->CreateDevice(GUID_SysKeyboard, &device, nullptr), DI_OK);
  EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
  // A data format belongs to one kind of device, so the mouse format is refused on a keyboard.
  EXPECT_EQ(device->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM);
  // Exclusive and nonexclusive access contradict each other; exactly one of them may be given.
  EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_EXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY), DI_OK);
  DIPROPDWORD size;
  size.diph.dwSize = sizeof(size);
  size.dwData = 256;
  EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
  EXPECT_EQ(device->GetBufferSize(), 256u);
  device->Release();
  void* created = nullptr;
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &created, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(DeviceTest, TheKeyboardBufferHandsOutChangesOldestFirstAndReportsOverflow) {
  IDirectInputDevice8A* keyboard = Make(GUID_SysKeyboard, c_dfDIKeyboard);
  DIDEVICEOBJECTDATA changes[4];
  // The count works both ways: it goes in as the room in the array and comes back as the number of
  // changes written, so it has to be set again before each call.
  DWORD count = 4;
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  // Being acquired is not enough; without a buffer size the device keeps no changes to hand out.
  EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), changes, &count, 0), DIERR_NOTBUFFERED);
  DIPROPDWORD size;
  size.diph.dwSize = sizeof(size);
  size.dwData = 256;
  // DirectInput does not allow the buffer size to change while a device is acquired, so it is
  // unacquired first.
  keyboard->Unacquire();
  ASSERT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
  count = 4;
  EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), changes, &count, 0), DIERR_NOTACQUIRED);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);

  // Adds one change more than fits, alternating press and release and starting with a press.
  for (size_t i = 0; i < kDinputBufferSize + 1; ++i) m_source.AddKeyChange(DIK_Q, i % 2 == 0);
  count = 3;
  ASSERT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), changes, &count, 0), DI_BUFFEROVERFLOW);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(changes[0].dwOfs, DIK_Q);
  // The first change handed out is a press, so it is the oldest one that survived; had the buffer
  // made room by dropping its front, a release would come first.
  EXPECT_EQ(changes[0].dwData, 0x80u);
  EXPECT_EQ(changes[1].dwData, 0u);
  EXPECT_LT(changes[0].dwSequence, changes[1].dwSequence);
  DWORD left = 0;
  // Overflow is reported once, and the following reads return plain success. Reading in groups of
  // four goes on until a call delivers nothing; three changes were already taken above.
  for (;;) {
    count = 4;
    ASSERT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), changes, &count, 0), DI_OK);
    if (count == 0) break;
    left += count;
  }
  EXPECT_EQ(left, kDinputBufferSize - 3) << "the change that did not fit is dropped";
  keyboard->Release();
}

// SDL holds its event-watch lock while it calls the source's watch, which
// takes the source's own lock; acquiring must never take the two the other
// way round (ThreadSanitizer reports the cycle). Events pushed from another
// thread while the devices are acquired reach the buffers.
TEST(SdlSource, EventsFromAnotherThreadReachTheBuffersWithOneLockOrder) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  // With no source set, the getter returns the default one, which is fed by SDL.
  DinputSetStateSource(nullptr);
  CDinputStateSource* source = DinputGetStateSource();
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    while (!stop.load()) {
      SDL_Event motion{};
      motion.type = SDL_MOUSEMOTION;
      motion.motion.xrel = 1;
      SDL_PushEvent(&motion);
      // Nothing polls the queue here, so the motions are removed again to keep it from filling up.
      // The source has already seen each one through its event watch during the push.
      SDL_FlushEvent(SDL_MOUSEMOTION);
      std::this_thread::yield();
    }
  });
  // Repeats the acquiring many times while the other thread pushes events, so that both locks are
  // contended. At this level a repeated Acquire of the mouse returns DI_OK, unlike S_FALSE on a
  // device.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(source->Acquire(DinputDeviceKind::kMouse), DI_OK);
    ASSERT_EQ(source->Acquire(DinputDeviceKind::kKeyboard), DI_OK);
    source->Unacquire(DinputDeviceKind::kKeyboard);
  }
  stop = true;
  pusher.join();

  ASSERT_EQ(source->Acquire(DinputDeviceKind::kKeyboard), DI_OK);
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event key{};
    key.type = type;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    // Joining at once keeps the press ahead of the release and keeps the event alive while the
    // thread uses its reference to it.
    std::thread([&] { SDL_PushEvent(&key); }).join();
  }
  DIDEVICEOBJECTDATA changes[4];
  DWORD count = 4;
  ASSERT_EQ(source->TakeChanges(DinputDeviceKind::kKeyboard, changes, count), DI_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(changes[0].dwOfs, DIK_A);
  EXPECT_EQ(changes[0].dwData, 0x80u);
  EXPECT_EQ(changes[1].dwData, 0u);
  source->Unacquire(DinputDeviceKind::kKeyboard);

  ASSERT_EQ(source->Acquire(DinputDeviceKind::kMouse), DI_OK);
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event button{};
    button.type = type;
    button.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&button);
  }
  count = 4;
  ASSERT_EQ(source->TakeChanges(DinputDeviceKind::kMouse, changes, count), DI_OK);
  // Exactly two changes are expected although the mouse also received motion in the loop above, so
  // none of that may turn up here.
  ASSERT_EQ(count, 2u);
  // SDL numbers the buttons left, middle, right, while DirectInput puts the right button directly
  // after the left, so the index cannot be carried over as it is.
  EXPECT_EQ(changes[0].dwOfs, DIMOFS_BUTTON0 + 1) << "the right button is DirectInput's second";
  EXPECT_EQ(changes[0].dwData, 0x80u);
  // The watch only observes events, so they are still queued and are removed before SDL's event
  // system is shut down.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// SDL's mouse as the default source: wheel events become 120 a notch.
TEST(SdlSource, WheelEventsAddUpInStepsOf120) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  DinputSetStateSource(nullptr);
  CDinputStateSource* source = DinputGetStateSource();
  ASSERT_EQ(source->Acquire(DinputDeviceKind::kMouse), DI_OK);
  const struct {
    Sint32 y;
    // A flipped event has its sign reversed, so y = 1 counts as -1. The three events make -1 - 2 -
    // 1 = -4 notches, and -4 * 120 = -480.
    Uint32 direction;
  } wheels[] = {{-1, SDL_MOUSEWHEEL_NORMAL}, {-2, SDL_MOUSEWHEEL_NORMAL}, {1, SDL_MOUSEWHEEL_FLIPPED}};
  for (const auto& wheel : wheels) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = wheel.y;
    event.wheel.direction = wheel.direction;
    SDL_PushEvent(&event);
  }
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.xrel = 5;
  motion.motion.yrel = -2;
  SDL_PushEvent(&motion);
  DIMOUSESTATE2 state;
  ASSERT_EQ(source->ReadMouse(state), DI_OK);
  EXPECT_EQ(state.lZ, -480);
  EXPECT_EQ(state.lX, 5);
  EXPECT_EQ(state.lY, -2);
  // As with motion, reading uses up the wheel's sum.
  ASSERT_EQ(source->ReadMouse(state), DI_OK);
  EXPECT_EQ(state.lZ, 0);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(SdlSource, KeysMapByPosition) {
  // Both code sets name a key by its place on the keyboard, so DIK_Y goes to the Y scancode
  // whatever letter the user's layout prints there. The last entry checks that a code without a
  // key gives SDL_SCANCODE_UNKNOWN.
  const struct {
    uint8_t dik;
    SDL_Scancode scancode;
  } cases[] = {{DIK_Y, SDL_SCANCODE_Y},
               {DIK_Z, SDL_SCANCODE_Z},
               {DIK_OEM_102, SDL_SCANCODE_NONUSBACKSLASH},
               {DIK_NUMPADENTER, SDL_SCANCODE_KP_ENTER},
               {DIK_RMENU, SDL_SCANCODE_RALT},
               {DIK_PRIOR, SDL_SCANCODE_PAGEUP},
               {DIK_ADD, SDL_SCANCODE_KP_PLUS},
               {0x00, SDL_SCANCODE_UNKNOWN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dik);
    EXPECT_EQ(DinputSdlScancodeOfDik(c.dik), c.scancode);
  }
}

}  // namespace
