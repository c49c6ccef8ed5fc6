#pragma once
// The encoder and the muxer behind it for a re-encoding: the picture in YUV 4:2:0 frames of one size,
// the sound's packets copied as they are.

#include <expected>
#include <optional>
#include <vector>

#include "libav_files.hpp"

namespace lv_media::libav {

class Encoder {
 public:
  // A writer for frames like `first` (its size and colour description) into `temporary`, with every
  // sound track of `movie` copied.
  static std::expected<Encoder, Fail> start(const std::filesystem::path& temporary, const char* muxer,
                                            const Movie& movie, const AVFrame& first);
  Encoder(Encoder&&) noexcept = default;

  // `frame` shown at `pts`, in the source's video time base.
  std::expected<void, Fail> picture(Frame frame, std::int64_t pts);
  // A packet of the source; one of a stream that is not sound is dropped.
  std::expected<void, Fail> sound(AVPacket* packet);
  std::expected<void, Fail> finish();

 private:
  // A sound stream of the source and where its packets go (none for a stream that is not sound).
  struct SoundTrack {
    AVRational from{0, 1};
    AVStream* to = nullptr;
  };
  Encoder(Output output, Codec codec, AVStream* stream, std::vector<SoundTrack> sound);
  std::expected<void, Fail> encode(AVFrame* frame);

  Output output_;
  Codec codec_;
  AVStream* stream_;
  std::vector<SoundTrack> sound_;  // by the source's stream index
  Packet packet_;
  std::optional<std::int64_t> last_pts_;
};

}  // namespace lv_media::libav
