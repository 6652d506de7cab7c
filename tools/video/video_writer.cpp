/*
 * Encodes a clip with FFmpeg into an ASF file held in memory. WriteVideoClip sets up muxer,
 * encoder and colour converter, then fills, converts and sends one frame at a time, while
 * Encoder::Drain moves finished packets on to the muxer. The muxer writes through WritePacket and
 * SeekOutput into an Output instead of a file. Encoder owns the FFmpeg objects, so each early
 * return releases what had been made so far.
 */
#include "tools/video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>

namespace Kit {
namespace {

// The clip in memory, with a write position so that the muxer can go back
// and finish its header (duration, sizes) at the end.
struct Output {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

// Overwrites what lies at the position and grows the vector only past its end. With 100 bytes
// stored and the position at 90, writing 20 replaces ten and adds ten.
int WritePacket(void* opaque, uint8_t* buffer, int size) {
  auto* out = static_cast<Output*>(opaque);
  const size_t end = out->position + static_cast<size_t>(size);
  if (end > out->bytes.size()) out->bytes.resize(end);
  std::memcpy(out->bytes.data() + out->position, buffer, static_cast<size_t>(size));
  out->position = end;
  return size;
}

int64_t SeekOutput(void* opaque, int64_t offset, int whence) {
  auto* out = static_cast<Output*>(opaque);
  // A query for the total size, which must not move the position.
  if ((whence & AVSEEK_SIZE) != 0) return static_cast<int64_t>(out->bytes.size());
  int64_t target = offset;
  // AVSEEK_FORCE is only a hint and may be combined with the origin, so it is masked out before
  // comparing.
  if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) target += static_cast<int64_t>(out->position);
  else if ((whence & ~AVSEEK_FORCE) == SEEK_END) target += static_cast<int64_t>(out->bytes.size());
  if (target < 0) return -1;
  out->position = static_cast<size_t>(target);
  return target;
}

struct Encoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVIOContext* avio = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  ~Encoder() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format != nullptr) avformat_free_context(format);
    if (avio != nullptr) {
      // The buffer is freed through the context because libavformat may have replaced the one
      // first passed in. Freeing the format context does not release a custom I/O context.
      av_freep(&avio->buffer);
      avio_context_free(&avio);
    }
  }
  // Takes packets until the encoder wants another frame (EAGAIN) or, after the flush, has no more
  // (EOF); both count as success.
  bool Drain(AVStream* stream) {
    for (;;) {
      const int r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // The encoder counts in frames, while the muxer may choose its own unit when the header is
      // written. In milliseconds, frame 3 at 10 frames a second becomes 300.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the loop can use it again.
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

}  // namespace

// Frame 3 has red 60 and a constant green of 0x80 on top: 0xFF3C8000. The mask wraps red at 256,
// so the colours repeat every 64 frames.
uint32_t TestPatternPixel(uint32_t, uint32_t y, uint32_t frame, uint32_t height) {
  return y < height / 2 ? 0xFF000000u | ((frame * 20u) & 0xFFu) << 16 | 0x8000u : 0xFF0000FFu;
}

std::vector<uint8_t> WriteVideoClip(const VideoClip& clip, std::string& error) {
  // Declared before the encoder so that it is destroyed after it; the I/O context holds its
  // address.
  Output out;
  Encoder e;
  auto fail = [&](const char* what) {
    error = what;
    return std::vector<uint8_t>();
  };
  // YUV420P halves the colour planes in both directions, hence the even sizes.
  if (clip.width == 0 || clip.height == 0 || clip.width % 2 != 0 || clip.height % 2 != 0 || clip.framesPerSecond == 0)
    return fail("a clip needs an even, non-zero size and a frame rate");
  if (avformat_alloc_output_context2(&e.format, nullptr, "asf", nullptr) < 0) return fail("no ASF muxer");
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
  if (codec == nullptr) return fail("no WMV2 encoder");
  AVStream* stream = avformat_new_stream(e.format, nullptr);
  e.codec = avcodec_alloc_context3(codec);
  if (stream == nullptr || e.codec == nullptr) return fail("out of memory");
  e.codec->width = static_cast<int>(clip.width);
  e.codec->height = static_cast<int>(clip.height);
  // One tick per frame, which lets the frame index serve as the timestamp.
  e.codec->time_base = AVRational{1, static_cast<int>(clip.framesPerSecond)};
  e.codec->framerate = AVRational{static_cast<int>(clip.framesPerSecond), 1};
  e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  e.codec->gop_size = 5;
  e.codec->bit_rate = 2000000;
  // Has to be set before avcodec_open2, where the encoder decides whether its headers go into the
  // stream or beside it.
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.codec, codec, nullptr) < 0) return fail("the encoder refused the clip");
  // Copied after opening, since the encoder may only then have its extra data.
  if (avcodec_parameters_from_context(stream->codecpar, e.codec) < 0) return fail("stream parameters");
  stream->time_base = e.codec->time_base;
  auto* buffer = static_cast<uint8_t*>(av_malloc(32768));
  e.avio = avio_alloc_context(buffer, 32768, 1, &out, nullptr, &WritePacket, &SeekOutput);
  if (e.avio == nullptr) return fail("out of memory");
  e.format->pb = e.avio;
  e.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_write_header(e.format, nullptr) < 0) return fail("cannot write the header");
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (e.frame == nullptr || e.packet == nullptr) return fail("out of memory");
  e.frame->format = e.codec->pix_fmt;
  e.frame->width = e.codec->width;
  e.frame->height = e.codec->height;
  if (av_frame_get_buffer(e.frame, 0) < 0) return fail("out of memory");
  // On a little-endian machine 0xAARRGGBB lies in memory as B, G, R, A. The size stays the same;
  // only the pixel format changes.
  e.scaler = sws_getContext(e.codec->width, e.codec->height, AV_PIX_FMT_BGRA, e.codec->width, e.codec->height,
                            AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  if (e.scaler == nullptr) return fail("no colour converter");
  std::vector<uint32_t> pixels(static_cast<size_t>(clip.width) * clip.height);
  for (uint32_t n = 0; n < clip.frameCount; ++n) {
    for (uint32_t y = 0; y < clip.height; ++y)
      for (uint32_t x = 0; x < clip.width; ++x)
        pixels[y * clip.width + x] = clip.pixel ? clip.pixel(x, y, n) : TestPatternPixel(x, y, n, clip.height);
    // The encoder may still refer to the previous frame's planes; this gives the frame new ones in
    // that case.
    if (av_frame_make_writable(e.frame) < 0) return fail("frame not writable");
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels.data())};
    const int stride[1] = {static_cast<int>(clip.width * 4)};
    sws_scale(e.scaler, source, stride, 0, e.codec->height, e.frame->data, e.frame->linesize);
    e.frame->pts = n;
    if (avcodec_send_frame(e.codec, e.frame) < 0 || !e.Drain(stream)) return fail("encoding failed");
  }
  // A null frame puts the encoder into draining mode, so packets it still holds come out before
  // the trailer.
  if (avcodec_send_frame(e.codec, nullptr) < 0 || !e.Drain(stream)) return fail("encoding failed");
  if (av_write_trailer(e.format) < 0) return fail("cannot write the trailer");
  // Moves what is left in the I/O buffer into `out` before its bytes are returned.
  avio_flush(e.avio);
  return out.bytes;
}

}  // namespace Kit
