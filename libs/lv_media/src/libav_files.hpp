#pragma once
// What the in-process back end shares between its frame work and its remuxing: owned FFmpeg objects
// that free themselves on every way out, opening a movie, its turn, the muxer a destination asks for,
// and a written file that is closed whole or not at all.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

extern "C" {
struct SwsContext;
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "lv_media/video_contract.hpp"

namespace lv_media::libav {

struct InputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

struct ScalerFreer {
  void operator()(SwsContext* scaler) const;
};
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

// A converter between pixel formats of one size that spreads its rows over threads, with the colour
// matrices of the YUV side (`colorspace`, limited or full range: both sides when both are YUV), or
// none when there is no such one.
// Whether a pixel format holds RGB (or a palette of it) rather than YUV or grey.
bool is_rgb(AVPixelFormat format);

Scaler pixel_converter(int width, int height, AVPixelFormat from, AVPixelFormat to, int colorspace,
                       bool full_range);

// Converts `from` into `to`, whose planes are already there.
std::expected<void, Fail> convert_pixels(SwsContext& scaler, const AVFrame& from, AVFrame& to);

// Conversions into and out of a picture's own pixels. The converter's vector code reads and writes
// whole blocks of 16 pixels, past the end of a row of any other width, and so past the end of the
// picture: such a picture goes through a padded frame, kept in `spare` for the next one of its size.
std::expected<void, Fail> convert_to_picture(SwsContext& scaler, const AVFrame& from, Raster& picture,
                                             Frame& spare);
std::expected<void, Fail> convert_from_picture(SwsContext& scaler, const Raster& picture, AVFrame& to,
                                               Frame& spare);

Packet new_packet();
Frame new_frame();

// FFmpeg's text for an error code.
std::string error_text(int code);

// The most pixels a frame may have: an 8K frame fits, and what is larger would take more memory for
// its RGBA than a movie should.
inline constexpr std::uint64_t max_frame_pixels = 7680ull * 4320;
// A final "image too large" for frames above that.
std::expected<void, Fail> frame_fits(std::uint32_t width, std::uint32_t height);

// A movie and its first video stream, whose frames fit; a file FFmpeg cannot read, or one without a picture,
// is declined.
struct Movie {
  Input input;
  AVStream* video = nullptr;
};
std::expected<Movie, Fail> open_movie(const std::filesystem::path& source);

// How far the display matrix turns the picture clockwise: 0, 90, 180 or 270.
int clockwise_turn(const AVStream& stream);

// The muxer for a destination's extension (mp4, m4v, mov in any letter case), or none for a container
// this back end leaves to the ffmpeg program.
const char* movie_muxer(const std::filesystem::path& destination);

// A file being written by a muxer: `finish` writes the trailer and closes it; an output dropped
// before that is closed as it is (the caller removes it).
class Output {
 public:
  static std::expected<Output, Fail> create(const std::filesystem::path& path, const char* muxer);
  Output(Output&& other) noexcept
      : context_(std::exchange(other.context_, nullptr)), started_(other.started_) {}
  Output& operator=(Output&&) = delete;
  ~Output();

  AVFormatContext* get() const { return context_; }
  // A stream taking the parameters of `from`, for packets copied as they are; declined when the
  // container cannot carry that codec.
  std::expected<AVStream*, Fail> copy_stream(const AVStream& from);
  std::expected<void, Fail> start(AVDictionary** options = nullptr);
  std::expected<void, Fail> write(AVPacket* packet);
  std::expected<void, Fail> finish();

 private:
  explicit Output(AVFormatContext* context) : context_(context) {}
  AVFormatContext* context_;
  bool started_ = false;
};

}  // namespace lv_media::libav
