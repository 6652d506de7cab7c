#include "platform/video/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace video_decoder {

constexpr int kIoBufferSize = 32768;
constexpr int kMaxSide = 4096;

}  // namespace video_decoder

struct CVideoDecoder::State {
  Io io;
  AVIOContext* avio = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  bool draining = false;

  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* state = static_cast<State*>(opaque);
    const int32_t got = state->io.read ? state->io.read(buffer, size) : 0;
    return got > 0 ? got : AVERROR_EOF;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* state = static_cast<State*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) return state->io.size;
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: break;
      case SEEK_END: target = state->io.size + offset; break;
      default: return -1;  // the demuxer tracks the position itself
    }
    if (target < 0 || target > state->io.size || !state->io.seek || !state->io.seek(target)) return -1;
    return target;
  }

  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format != nullptr) avformat_close_input(&format);
    if (avio != nullptr) {
      av_freep(&avio->buffer);
      avio_context_free(&avio);
    }
  }
};

// The decoder's own log lines would flood the terminal on a damaged clip;
// the players say once, in their words, what went wrong.
CVideoDecoder::CVideoDecoder() { av_log_set_level(AV_LOG_QUIET); }
CVideoDecoder::~CVideoDecoder() = default;

bool CVideoDecoder::IsOpen() const { return m_state != nullptr; }

void CVideoDecoder::Close() {
  m_state.reset();
  m_width = m_height = 0;
  m_duration = 0;
  m_frameRate = 0.0;
}

bool CVideoDecoder::Open(Io io) {
  Close();
  m_error.clear();
  auto state = std::make_unique<State>();
  state->io = std::move(io);
  auto fail = [&](const char* what) {
    m_error = what;
    return false;
  };
  if (state->io.size <= 0) return fail("the clip is empty");
  auto* buffer = static_cast<uint8_t*>(av_malloc(video_decoder::kIoBufferSize));
  if (buffer == nullptr) return fail("out of memory");
  state->avio =
      avio_alloc_context(buffer, video_decoder::kIoBufferSize, 0, state.get(), &State::Read, nullptr, &State::Seek);
  if (state->avio == nullptr) {
    av_free(buffer);
    return fail("out of memory");
  }
  state->format = avformat_alloc_context();
  if (state->format == nullptr) return fail("out of memory");
  state->format->pb = state->avio;
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&state->format, nullptr, nullptr, nullptr) < 0) {
    state->format = nullptr;  // freed by the failed open
    return fail("not a video clip this player reads");
  }
  if (avformat_find_stream_info(state->format, nullptr) < 0) return fail("the clip's streams cannot be read");
  const AVCodec* decoder = nullptr;
  state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (state->stream < 0 || decoder == nullptr) return fail("the clip has no video this player decodes");
  AVStream* stream = state->format->streams[state->stream];
  state->codec = avcodec_alloc_context3(decoder);
  if (state->codec == nullptr || avcodec_parameters_to_context(state->codec, stream->codecpar) < 0 ||
      avcodec_open2(state->codec, decoder, nullptr) < 0)
    return fail("the clip's video cannot be decoded");
  const int w = state->codec->width;
  const int h = state->codec->height;
  if (w <= 0 || h <= 0 || w > video_decoder::kMaxSide || h > video_decoder::kMaxSide)
    return fail("the clip's picture size is out of range");
  state->packet = av_packet_alloc();
  state->frame = av_frame_alloc();
  if (state->packet == nullptr || state->frame == nullptr) return fail("out of memory");
  m_width = static_cast<uint32_t>(w);
  m_height = static_cast<uint32_t>(h);
  if (state->format->duration > 0) m_duration = state->format->duration / (AV_TIME_BASE / 1000);
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  m_frameRate = rate.den > 0 ? av_q2d(rate) : 0.0;
  m_state = std::move(state);
  return true;
}

bool CVideoDecoder::NextFrame(std::vector<uint8_t>& out, int64_t& time) {
  if (m_state == nullptr) return false;
  State& s = *m_state;
  auto damaged = [&](const char* what) {
    m_failed = true;
    m_error = what;
    return false;
  };
  for (;;) {
    const int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) break;
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN)) return damaged("the clip's video is damaged");
    if (s.draining) return false;
    const int read = av_read_frame(s.format, s.packet);
    if (read < 0) {
      s.draining = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.stream && avcodec_send_packet(s.codec, s.packet) < 0) {
      av_packet_unref(s.packet);
      return damaged("the clip's video is damaged");
    }
    av_packet_unref(s.packet);
  }
  AVFrame* f = s.frame;
  if (f->width != static_cast<int>(m_width) || f->height != static_cast<int>(m_height)) {
    av_frame_unref(f);
    return damaged("the clip changes its picture size");
  }
  s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                  f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
  if (s.scaler == nullptr) {
    av_frame_unref(f);
    return damaged("the clip's pictures cannot be converted");
  }
  out.resize(static_cast<size_t>(m_width) * m_height * 4);
  // Bottom row first: start at the last row and step backwards.
  uint8_t* planes[4] = {out.data() + static_cast<size_t>(m_height - 1) * m_width * 4, nullptr, nullptr, nullptr};
  int strides[4] = {-static_cast<int>(m_width * 4), 0, 0, 0};
  sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
  const AVRational base = s.format->streams[s.stream]->time_base;
  const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  time = pts != AV_NOPTS_VALUE ? av_rescale_q(pts, base, AVRational{1, 1000}) : 0;
  const int64_t start = s.format->streams[s.stream]->start_time;
  if (start != AV_NOPTS_VALUE) time -= av_rescale_q(start, base, AVRational{1, 1000});
  av_frame_unref(f);
  return true;
}

bool CVideoDecoder::Rewind() {
  if (m_state == nullptr) return false;
  State& s = *m_state;
  if (av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(s.format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
    return false;
  avcodec_flush_buffers(s.codec);
  s.draining = false;
  m_failed = false;
  return true;
}
