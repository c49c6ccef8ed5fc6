#pragma once
// Raw sound as the taps write it (16-bit little-endian stereo at 48 kHz), made and measured by tests.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "lv_record/sound.hpp"

namespace lv_record::test_support {

// `seconds` of silence with a 1 kHz tone over [tone_from, tone_to).
inline void write_tone(const std::filesystem::path& path, double seconds, double tone_from, double tone_to) {
  std::ofstream out(path, std::ios::binary);
  const long long frames = std::llround(seconds * tap_rate);
  for (long long i = 0; i < frames; ++i) {
    const double t = double(i) / tap_rate;
    const bool on = t >= tone_from && t < tone_to;
    const auto sample = static_cast<std::int16_t>(on ? 12000 * std::sin(2 * M_PI * 1000 * t) : 0);
    out.write(reinterpret_cast<const char*>(&sample), 2).write(reinterpret_cast<const char*>(&sample), 2);
  }
}

// The left channel of a tap's file.
inline std::vector<std::int16_t> read_left(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> left(bytes.size() / tap_frame_bytes);
  for (std::size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], &bytes[i * tap_frame_bytes], 2);
  return left;
}

// Root mean square over [from, to) seconds of mono samples at 48 kHz, in full scale.
inline double loudness(const std::vector<std::int16_t>& samples, double from, double to) {
  double sum = 0;
  std::size_t count = 0;
  for (auto i = std::size_t(from * tap_rate); i < std::min(samples.size(), std::size_t(to * tap_rate)); ++i, ++count)
    sum += double(samples[i]) * samples[i];
  return count ? std::sqrt(sum / double(count)) / 32768 : 0;
}

}  // namespace lv_record::test_support
