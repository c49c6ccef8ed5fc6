#pragma once
// The argument vectors of every ffmpeg run, in one place: what each run asks of the program is read
// here, and the tests compare these vectors word for word. Paths arrive absolute, so none of them can
// be taken for an option or a protocol.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lv_media/ffmpeg_backend.hpp"

namespace lv_media::ffmpeg_args {

using Args = std::vector<std::string>;

Args encoder_list();
Args stream_probe(const std::filesystem::path& media);
Args poster(const std::filesystem::path& source);
Args trim(const std::filesystem::path& source, const std::filesystem::path& temporary, double start,
          double length, VideoEncoder encoder);
Args silent_copy(const std::filesystem::path& input, const AudioFacts& audio,
                 const std::filesystem::path& silent);
Args join(const std::filesystem::path& list, std::string_view container,
          const std::filesystem::path& temporary);
Args decoder(const std::filesystem::path& source);
Args encoder(std::uint32_t width, std::uint32_t height, double fps, const std::filesystem::path& source,
             std::string_view container, VideoEncoder encoder, const std::filesystem::path& temporary);

// "12.0M" for 1920x1080: 12 Mbit/s per 1080p frame area, at least 2.
std::string encoder_bit_rate(std::uint32_t width, std::uint32_t height);

}  // namespace lv_media::ffmpeg_args
