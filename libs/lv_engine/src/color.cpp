/*
 * Brings 8-bit RGBA pixels with an embedded ICC profile to sRGB in place, through Little CMS. The
 * entry for a decoded picture reads the profile's description, then probes whether converting
 * would change anything visible. Only if it would are the raw profile bytes handed on to the
 * conversion, which opens them again, cuts the pixels into chunks and spreads these over TBB
 * threads. Alpha passes through unchanged.
 */
#include "lv_engine/color.hpp"

#include <lcms2.h>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lv_engine {
namespace {

// Must stay a multiple of 4, so that no pixel is split between two chunks. It is also the size of
// each worker's scratch buffer, and so the longest chunk a worker can take.
constexpr std::size_t kChunkBytes = 262'144;  // 65,536 pixels

struct Probe {
  std::uint8_t r, g, b;
};
// The corners of the RGB cube, a ramp of greys and a few mixed colours: a profile counts as sRGB
// on the strength of these alone.
constexpr std::array<Probe, 20> kProbes{{
    {0, 0, 0},       {255, 0, 0},   {0, 255, 0},     {255, 255, 0},   {0, 0, 255},
    {255, 0, 255},   {0, 255, 255}, {255, 255, 255}, {16, 16, 16},    {32, 32, 32},
    {64, 64, 64},    {96, 96, 96},  {128, 128, 128}, {160, 160, 160}, {192, 192, 192},
    {224, 224, 224}, {200, 60, 60}, {60, 200, 60},   {60, 60, 200},   {128, 64, 192},
}};

// The caller owns the transform and deletes it. A transform does not need its profiles once
// created, so both ends may be closed straight away. Null means that the profile cannot be used
// for RGBA input.
cmsHTRANSFORM transform_to_srgb(cmsHPROFILE profile) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  if (srgb == nullptr) return nullptr;
  cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGBA_8, srgb, TYPE_RGBA_8, INTENT_PERCEPTUAL, 0);
  cmsCloseProfile(srgb);
  return t;
}

// One profile and transform per worker thread: a Little CMS transform keeps a cache it writes to, so
// it is never shared between threads.
class Worker {
 public:
  explicit Worker(std::span<const std::uint8_t> profile_bytes) {
    profile_ = cmsOpenProfileFromMem(profile_bytes.data(), cmsUInt32Number(profile_bytes.size()));
    if (profile_ != nullptr) transform_ = transform_to_srgb(profile_);
    scratch_.resize(kChunkBytes);
  }
  ~Worker() {
    if (transform_ != nullptr) cmsDeleteTransform(transform_);
    if (profile_ != nullptr) cmsCloseProfile(profile_);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void convert(std::span<std::uint8_t> chunk) {
    if (transform_ == nullptr) return;
    // The transform reads from this copy and writes over the chunk, which keeps the original alpha
    // at hand for the loop below.
    std::memcpy(scratch_.data(), chunk.data(), chunk.size());
    cmsDoTransform(transform_, scratch_.data(), chunk.data(), cmsUInt32Number(chunk.size() / 4));
    for (std::size_t i = 3; i < chunk.size(); i += 4) chunk[i] = scratch_[i];
  }

 private:
  cmsHPROFILE profile_ = nullptr;
  cmsHTRANSFORM transform_ = nullptr;
  std::vector<std::uint8_t> scratch_;
};

// The profile's description in UTF-8; Little CMS hands it out as wide characters.
std::optional<std::string> description_of(cmsHPROFILE profile) {
  const cmsUInt32Number bytes =
      cmsGetProfileInfo(profile, cmsInfoDescription, cmsNoLanguage, cmsNoCountry, nullptr, 0);
  if (bytes == 0) return std::nullopt;
  // The extra element keeps a zero at the end even if the text fills all the bytes asked for, so
  // the loop below stops.
  std::vector<wchar_t> wide(bytes / sizeof(wchar_t) + 1, L'\0');
  cmsGetProfileInfo(profile, cmsInfoDescription, cmsNoLanguage, cmsNoCountry, wide.data(), bytes);
  std::string text;
  for (const wchar_t* w = wide.data(); *w != L'\0'; ++w) {
    const auto c = static_cast<char32_t>(*w);
    if (c < 0x80) {
      text += char(c);
    } else if (c < 0x800) {
      // For example U+00E9 gives 0xc3 0xa9: the top bits 3 go into the first byte, the low six
      // bits 0x29 into the second.
      text += char(0xc0 | c >> 6), text += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      text += char(0xe0 | c >> 12), text += char(0x80 | (c >> 6 & 0x3f)), text += char(0x80 | (c & 0x3f));
    } else if (c < 0x110000) {
      text += char(0xf0 | c >> 18), text += char(0x80 | (c >> 12 & 0x3f)),
          text += char(0x80 | (c >> 6 & 0x3f)), text += char(0x80 | (c & 0x3f));
    }
  }
  return text;
}

}  // namespace

// The profile stays open and remains the caller's to close.
bool is_identity_to_srgb(IccProfileHandle profile) {
  cmsHTRANSFORM t = transform_to_srgb(profile);
  if (t == nullptr) return false;
  std::array<std::uint8_t, kProbes.size() * 4> in{}, out{};
  for (std::size_t i = 0; i < kProbes.size(); ++i) {
    in[i * 4] = kProbes[i].r, in[i * 4 + 1] = kProbes[i].g, in[i * 4 + 2] = kProbes[i].b, in[i * 4 + 3] = 255;
  }
  cmsDoTransform(t, in.data(), out.data(), cmsUInt32Number(kProbes.size()));
  cmsDeleteTransform(t);
  // A difference of 1 is put down to rounding: 128 may come back as 127 or 129, but 126 means a
  // real conversion. Alpha is skipped because the transform is not asked to copy it.
  for (std::size_t i = 0; i < in.size(); ++i)
    if (i % 4 != 3 && std::abs(int(in[i]) - int(out[i])) > 1) return false;
  return true;
}

bool convert_to_srgb(std::span<const std::uint8_t> profile, std::span<std::uint8_t> pixels) {
  if (profile.empty()) return false;
  {
    // Proves the profile usable before any worker starts; the transform itself is not kept.
    cmsHPROFILE p = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    if (p == nullptr) return false;
    cmsHTRANSFORM t = transform_to_srgb(p);
    cmsCloseProfile(p);
    if (t == nullptr) return false;
    cmsDeleteTransform(t);
  }
  // Rounded up: 600,000 bytes make 3 chunks, the last of 75,712 bytes. No pixels make no chunks.
  const std::size_t chunks = (pixels.size() + kChunkBytes - 1) / kChunkBytes;
  tbb::enumerable_thread_specific<Worker> workers(profile);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      // Built from the profile bytes the first time a thread gets here, then
                      // reused for its later ranges. Chunks never overlap, so the threads need no
                      // lock.
                      Worker& worker = workers.local();
                      for (std::size_t c = range.begin(); c != range.end(); ++c) {
                        const std::size_t begin = c * kChunkBytes;
                        worker.convert(pixels.subspan(begin, std::min(kChunkBytes, pixels.size() - begin)));
                      }
                    });
  return true;
}

ColorOutcome apply_embedded_profile(std::span<const std::uint8_t> profile, std::span<std::uint8_t> pixels,
                                    bool convert) {
  ColorOutcome outcome{"embedded", false};
  if (profile.empty()) return outcome;
  cmsHPROFILE handle = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  if (handle == nullptr) return outcome;
  if (auto description = description_of(handle)) outcome.description = std::move(*description);
  // The cheap tests come first, and a profile that is not RGB never reaches the probe, since its
  // channels would not match RGBA pixels.
  const bool needs_conversion =
      convert && cmsGetColorSpace(handle) == cmsSigRgbData && !is_identity_to_srgb(handle);
  cmsCloseProfile(handle);
  if (needs_conversion) outcome.converted = convert_to_srgb(profile, pixels);
  return outcome;
}

}  // namespace lv_engine
