// Decoding a 24-megapixel JPEG and PNG through the engine, side by side with the bare library call
// on the same bytes (TurboJPEG's tjDecompress2, libpng's simplified read). The pictures are made here,
// a smooth gradient with some texture so that both codecs have real work.

#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "lv_engine/decode.hpp"

namespace {

// 24,000,000 pixels, so each decoded RGBA buffer takes 96,000,000 bytes.
constexpr int kWidth = 6000, kHeight = 4000;

// The noise starts from a constant, so every call returns the same pixels and the JPEG and PNG
// hold the same picture before compression.
std::vector<std::uint8_t> make_rgba() {
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  std::uint32_t noise = 1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. Its low bits repeat
      // after short periods, so the texture below is taken from the top bits.
      noise = noise * 1664525u + 1013904223u;
      std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + x) * 4];
      // The ramp reaches 254 at x = 5999 and the noise adds 0 to 7, so near the right edge the sum
      // can pass 255 and wrap in the cast: 254 + 7 = 261 becomes 5.
      p[0] = std::uint8_t(x * 255 / kWidth + (noise >> 29));
      p[1] = std::uint8_t(y * 255 / kHeight + (noise >> 28 & 3));
      p[2] = std::uint8_t((x + y) / 40);
      // Opaque throughout, so nothing is lost when the encoders leave alpha out.
      p[3] = 255;
    }
  return rgba;
}

// Encoded on the first call and kept for the rest of the run, so the engine and the bare library
// read the same bytes and repeated benchmark runs don't encode again.
const std::vector<std::uint8_t>& jpeg_file() {
  static const std::vector<std::uint8_t> file = [] {
    const auto rgba = make_rgba();
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means tightly packed rows, and the null output pointer lets TurboJPEG allocate
    // the buffer. That buffer belongs to the library, so it is copied before tjFree.
    if (tjCompress2(tj, rgba.data(), kWidth, 0, kHeight, TJPF_RGBA, &out, &size, TJSAMP_420, 90, 0) != 0)
      throw std::runtime_error("jpeg encode failed");
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
  }();
  return file;
}

const std::vector<std::uint8_t>& png_file() {
  static const std::vector<std::uint8_t> file = [] {
    const auto rgba = make_rgba();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
    for (std::size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3)
      rgb[j] = rgba[i], rgb[j + 1] = rgba[i + 1], rgb[j + 2] = rgba[i + 2];
    png_alloc_size_t size = 0;
    // With no memory given, this call only works out the encoded size; the second call writes into
    // a buffer of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
      throw std::runtime_error("png encode failed");
    bytes.resize(size);
    return bytes;
  }();
  return file;
}

// The file is fetched before the loop, which keeps encoding out of the timing. Freeing each
// decoded picture happens inside the loop and is counted.
void engine_decode(benchmark::State& state, const std::vector<std::uint8_t>& (*file)()) {
  const auto& bytes = file();
  for (auto _ : state) {
    auto picture = lv_engine::decode_bytes(bytes, {});
    if (!picture) state.SkipWithError(picture.error().text().c_str());
    benchmark::DoNotOptimize(picture->raster.rgba.data());
  }
}

// The decompressor is created once outside the timing, but the output buffer is allocated and
// zeroed in every iteration, so that cost is part of the measured time.
void turbojpeg_decode(benchmark::State& state) {
  const auto& bytes = jpeg_file();
  tjhandle tj = tjInitDecompress();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(std::size_t{kWidth} * kHeight * 4);
    if (tjDecompress2(tj, bytes.data(), bytes.size(), out.data(), kWidth, 0, kHeight, TJPF_RGBA, 0) != 0)
      state.SkipWithError(tjGetErrorStr2(tj));
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
}

void libpng_simplified_decode(benchmark::State& state) {
  const auto& bytes = png_file();
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
    // Reading the header sets the format to the file's own, so RGBA must be requested after it and
    // before PNG_IMAGE_SIZE, which depends on it: 6000 × 4000 × 4 bytes here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError(image.message);
    benchmark::DoNotOptimize(out.data());
  }
}

// Real time makes the wall clock decide, so work done on other threads would be counted too.
BENCHMARK_CAPTURE(engine_decode, jpeg_24mp, jpeg_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(turbojpeg_decode)->Name("tjDecompress2/jpeg_24mp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(engine_decode, png_24mp, png_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(libpng_simplified_decode)
    ->Name("png_image_finish_read/png_24mp")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
