#pragma once
// Decodes the first video stream of a clip into 32-bit frames (B, G, R, X
// bytes, as the display's X8R8G8B8), bottom row first as the interface's
// players expect. The clip is read through the caller's I/O, never from a
// file of its own. Audio streams are ignored. One thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVideoDecoder {
 public:
  struct Io {
    // Reads up to `size` bytes; answers the bytes read, 0 at the end.
    std::function<int32_t(uint8_t* buffer, int32_t size)> read;
    // Moves to the absolute position; false when it cannot.
    std::function<bool(int64_t position)> seek;
    int64_t size = 0;
  };

  CVideoDecoder();
  ~CVideoDecoder();
  CVideoDecoder(const CVideoDecoder&) = delete;
  CVideoDecoder& operator=(const CVideoDecoder&) = delete;

  // False with GetError() set when the clip cannot be opened, has no video
  // stream, or its picture is larger than 4096 x 4096.
  bool Open(Io io);
  void Close();
  bool IsOpen() const;

  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  // Milliseconds; 0 when the clip does not say.
  int64_t GetDuration() const { return m_duration; }
  double GetFrameRate() const { return m_frameRate; }

  // Decodes the next frame into `frame` (width x height x 4 bytes, bottom
  // row first); its presentation time in milliseconds goes to `time`.
  // False at the end of the clip or on a damaged stream.
  bool NextFrame(std::vector<uint8_t>& frame, int64_t& time);
  // Back to the first frame.
  bool Rewind();

  const std::string& GetError() const { return m_error; }
  // Whether the last NextFrame stopped at damage rather than at the end.
  bool HasFailed() const { return m_failed; }

 private:
  struct State;
  std::unique_ptr<State> m_state;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  int64_t m_duration = 0;
  double m_frameRate = 0.0;
  std::string m_error;
  bool m_failed = false;
};
