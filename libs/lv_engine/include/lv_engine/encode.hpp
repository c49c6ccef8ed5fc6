#pragma once
// Encoding: an RGBA picture written as one of the export formats, into memory. Callers write the bytes
// to files themselves (through a temporary file beside the destination).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lv_engine/error.hpp"
#include "lv_engine/raster.hpp"

namespace lv_engine::encode {

// PngPalette is an indexed PNG: the picture's own colours when it has at most 256 (transparent pixels
// counting as one), else 256 colours learnt from the picture with error diffusion; 1, 2, 4 or 8 bits
// per index.
enum class ExportKind { WebpLossless, WebpLossy, Png, PngPalette, Jpeg, Tiff, Bmp };

struct ExportFormat {
  ExportKind kind = ExportKind::Png;
  std::uint8_t quality = 90;  // used by Jpeg and WebpLossy only: 0 counts as 1, above 100 as 100
};

// The largest side a WebP picture can have.
inline constexpr std::uint32_t kWebpMaxSide = 16383;

struct EncodedPicture {
  std::vector<std::uint8_t> bytes;
  std::string_view mime;  // "image/png", "image/jpeg", "image/webp", "image/tiff" or "image/bmp"
};

std::expected<EncodedPicture, EngineError> encode_with_mime(const Raster& picture, ExportFormat format);
std::expected<std::vector<std::uint8_t>, EngineError> encode(const Raster& picture, ExportFormat format);

// Makes rows [first, end) of a picture final in place.
using FinishRows = std::function<void(std::uint32_t first, std::uint32_t end)>;

// Takes a file's bytes in order, piece by piece, never on two threads at once; false stops the work.
using ByteSink = std::function<bool(std::span<const std::uint8_t> bytes)>;

// The same PNG as `encode` gives for ExportKind::Png, of a picture whose rows are not final yet: each
// band of rows is finished by `finish` just before it is compressed, so that finishing the picture runs
// beside its compression. `finish` is called once for every row, on several threads at once for rows
// apart; `rgba` holds width × height × 4 bytes. The file goes to `sink` as it is made, each band once
// those above it are in; the answer is its size. When the sink refuses, the encoding stops and fails.
std::expected<std::uint64_t, EngineError> encode_png_as_rows_finish(std::uint32_t width, std::uint32_t height,
                                                                    std::span<const std::uint8_t> rgba,
                                                                    const FinishRows& finish,
                                                                    const ByteSink& sink);

// `sample`, a reduced copy of a picture of `full_pixels` pixels, encoded to predict the full
// encode's size: as `encode` does, except that a palette is learnt from the same share of the
// sample's pixels as of the full picture's, so that the sample's encode costs about its share of
// the full one instead of a whole training.
std::expected<std::vector<std::uint8_t>, EngineError> encode_sample(const Raster& sample, ExportFormat format,
                                                                    std::uint64_t full_pixels);

// The format a file name asks for, by its extension (ASCII case ignored): png, jpg/jpeg (quality 90),
// webp (lossy, quality 90), tif/tiff, bmp; none for anything else.
std::optional<ExportFormat> export_format_for_path(const std::filesystem::path& path);

// Straight RGBA composited over white, 3 bytes per pixel; a fully transparent pixel becomes white.
std::vector<std::uint8_t> to_rgb_over_white(std::span<const std::uint8_t> rgba);

}  // namespace lv_engine::encode
