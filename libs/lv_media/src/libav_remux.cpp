// Trims and joins without re-encoding: packets are copied as they are, with their times moved. A trim
// starts at the keyframe before its start and lets the container's edit list hide the frames before
// it, so the result starts on the frame asked for; the MP4 family of containers carries edit lists,
// and any other container is declined.

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/mathematics.h>
}

#include "libav_backend.hpp"
#include "libav_files.hpp"

namespace lv_media::libav {

namespace {

// A stream of the output with the display matrix of the stream it copies, so that a turned movie
// stays turned.
std::expected<AVStream*, Fail> copy_turned_stream(Output& output, const AVStream& from) {
  auto stream = output.copy_stream(from);
  if (!stream) return stream;
  std::size_t size = 0;
  const std::uint8_t* matrix = av_stream_get_side_data(&from, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix != nullptr) {
    std::uint8_t* copy = av_stream_new_side_data(*stream, AV_PKT_DATA_DISPLAYMATRIX, size);
    if (copy == nullptr) return std::unexpected(Fail::declined("cannot keep the turn of the video"));
    std::memcpy(copy, matrix, size);
  }
  return stream;
}

std::int64_t start_of(const AVStream& stream) {
  return stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
}

// Times moved by `shift` (in the source's time base) and put into the output stream's time base.
void move_times(AVPacket* packet, std::int64_t shift, AVRational from, const AVStream& to) {
  if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
  if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
  av_packet_rescale_ts(packet, from, to.time_base);
  packet->stream_index = to.index;
  packet->pos = -1;
}

std::expected<void, Fail> start_with_edit_list(Output& output) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "use_editlist", "1", 0);
  auto started = output.start(&options);
  av_dict_free(&options);
  return started;
}

}  // namespace

std::expected<void, Fail> trim(const std::filesystem::path& source, const std::filesystem::path& output,
                               double start, double end) {
  const char* muxer = movie_muxer(output);
  if (muxer == nullptr) return std::unexpected(Fail::declined("this container cannot carry an edit list"));
  auto movie = open_movie(source);
  if (!movie) return std::unexpected(std::move(movie.error()));
  const double seconds = movie->input->duration > 0 ? double(movie->input->duration) / AV_TIME_BASE : 0;
  end = std::min(end, std::max(seconds, start));
  if (end - start < 0.05)
    return std::unexpected(Fail::final_error(EngineError::unsupported("nothing left to keep")));

  AVFormatContext* input = movie->input.get();
  const AVStream& video = *movie->video;
  auto written = Output::create(output, muxer);
  if (!written) return std::unexpected(std::move(written.error()));
  std::vector<AVStream*> to(input->nb_streams, nullptr);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream& from = *input->streams[i];
    if (&from != &video && from.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    auto stream = copy_turned_stream(*written, from);
    if (!stream) return std::unexpected(std::move(stream.error()));
    to[i] = *stream;
  }
  if (auto started = start_with_edit_list(*written); !started) return started;

  const auto ticks = [](double at, const AVStream& stream) {
    return start_of(stream) + std::llround(at / av_q2d(stream.time_base));
  };
  if (av_seek_frame(input, video.index, ticks(start, video), AVSEEK_FLAG_BACKWARD) < 0)
    return std::unexpected(Fail::declined("cannot seek in this video"));

  Packet packet = new_packet();
  bool keyframe_seen = false;
  bool frame_in_range = false;
  bool video_done = false;
  while (!video_done) {
    const int read = av_read_frame(input, packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return std::unexpected(Fail::declined("reader: " + error_text(read)));
    const AVStream& from = *input->streams[packet->stream_index];
    AVStream* into = to[std::size_t(packet->stream_index)];
    const std::int64_t stop = ticks(end, from);
    bool keep = into != nullptr && packet->pts != AV_NOPTS_VALUE;
    if (keep && &from == &video) {
      // Decoding starts on a keyframe; the frames after the end are not needed by those before it,
      // which a decoder has already been given by then in decoding order.
      keyframe_seen = keyframe_seen || (packet->flags & AV_PKT_FLAG_KEY);
      if (packet->dts != AV_NOPTS_VALUE && packet->dts >= stop) video_done = true;
      keep = keyframe_seen && packet->pts < stop;
      frame_in_range = frame_in_range || (keep && packet->pts >= ticks(start, from));
    } else if (keep) {
      keep = packet->pts < stop && packet->pts + packet->duration > ticks(start, from);
    }
    if (keep) {
      move_times(packet.get(), ticks(start, from), from.time_base, *into);
      if (auto copied = written->write(packet.get()); !copied) return copied;
    }
    av_packet_unref(packet.get());
  }
  if (!keyframe_seen) return std::unexpected(Fail::declined("no keyframe to start from"));
  // A range between the last frame's start and the end of the movie shows no frame of its own.
  if (!frame_in_range)
    return std::unexpected(Fail::final_error(EngineError::unsupported("nothing left to keep")));
  return written->finish();
}

namespace {

bool same_bytes(const std::uint8_t* a, int a_size, const std::uint8_t* b, int b_size) {
  return a_size == b_size && (a_size == 0 || std::memcmp(a, b, std::size_t(a_size)) == 0);
}

// Whether packets of `b` decode with the setup of `a`: a join copies the first part's parameters.
bool joinable(const AVCodecParameters& a, const AVCodecParameters& b) {
  return a.codec_type == b.codec_type && a.codec_id == b.codec_id && a.width == b.width &&
         a.height == b.height && a.format == b.format && a.sample_rate == b.sample_rate &&
         a.ch_layout.nb_channels == b.ch_layout.nb_channels &&
         same_bytes(a.extradata, a.extradata_size, b.extradata, b.extradata_size);
}

std::vector<const AVStream*> sound_streams(const AVFormatContext& input) {
  std::vector<const AVStream*> sound;
  for (unsigned i = 0; i < input.nb_streams; ++i)
    if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) sound.push_back(input.streams[i]);
  return sound;
}

}  // namespace

std::expected<void, Fail> concat(std::span<const std::filesystem::path> inputs,
                                 const std::filesystem::path& output) {
  const char* muxer = movie_muxer(output);
  if (muxer == nullptr) return std::unexpected(Fail::declined("this container is left to ffmpeg"));
  std::vector<Movie> parts;
  for (const std::filesystem::path& input : inputs) {
    auto movie = open_movie(input);
    if (!movie) return std::unexpected(std::move(movie.error()));
    parts.push_back(std::move(*movie));
  }
  const Movie& first = parts.front();
  const std::vector<const AVStream*> first_sound = sound_streams(*first.input);
  for (std::size_t n = 1; n < parts.size(); ++n) {
    const std::vector<const AVStream*> sound = sound_streams(*parts[n].input);
    bool same =
        joinable(*first.video->codecpar, *parts[n].video->codecpar) && sound.size() == first_sound.size();
    for (std::size_t k = 0; same && k < sound.size(); ++k)
      same = joinable(*first_sound[k]->codecpar, *sound[k]->codecpar);
    if (!same)
      return std::unexpected(Fail::declined("part " + std::to_string(n + 1) + " differs from the first"));
  }

  auto written = Output::create(output, muxer);
  if (!written) return std::unexpected(std::move(written.error()));
  auto video_out = copy_turned_stream(*written, *first.video);
  if (!video_out) return std::unexpected(std::move(video_out.error()));
  std::vector<AVStream*> sound_out;
  for (const AVStream* sound : first_sound) {
    auto stream = written->copy_stream(*sound);
    if (!stream) return std::unexpected(std::move(stream.error()));
    sound_out.push_back(*stream);
  }
  if (auto started = start_with_edit_list(*written); !started) return started;

  Packet packet = new_packet();
  double cursor = 0;  // where the part begins in the result, in seconds
  for (Movie& part : parts) {
    const AVStream& video = *part.video;
    const double video_start = double(start_of(video)) * av_q2d(video.time_base);
    const double video_length = video.duration != AV_NOPTS_VALUE
                                    ? double(video.duration) * av_q2d(video.time_base)
                                    : double(part.input->duration) / AV_TIME_BASE;
    std::vector<AVStream*> into(part.input->nb_streams, nullptr);
    into[std::size_t(video.index)] = *video_out;
    const std::vector<const AVStream*> sound = sound_streams(*part.input);
    for (std::size_t k = 0; k < sound.size(); ++k) into[std::size_t(sound[k]->index)] = sound_out[k];

    double video_end = cursor;
    for (;;) {
      const int read = av_read_frame(part.input.get(), packet.get());
      if (read == AVERROR_EOF) break;
      if (read < 0) return std::unexpected(Fail::declined("reader: " + error_text(read)));
      const AVStream& from = *part.input->streams[packet->stream_index];
      AVStream* to = into[std::size_t(packet->stream_index)];
      const double at =
          packet->pts != AV_NOPTS_VALUE ? double(packet->pts) * av_q2d(from.time_base) - video_start : -1;
      // Each part's sound is cut to its own picture, at the same place inside it.
      const bool keep = to != nullptr && (&from == &video || (at >= 0 && at < video_length));
      if (keep) {
        const std::int64_t shift = std::llround((video_start - cursor) / av_q2d(from.time_base));
        if (&from == &video)
          video_end = std::max(video_end, cursor + at + double(packet->duration) * av_q2d(from.time_base));
        move_times(packet.get(), shift, from.time_base, *to);
        if (auto copied = written->write(packet.get()); !copied) return copied;
      }
      av_packet_unref(packet.get());
    }
    cursor = std::max(video_end, cursor + (video_length > 0 ? video_length : 0));
  }
  return written->finish();
}

}  // namespace lv_media::libav
