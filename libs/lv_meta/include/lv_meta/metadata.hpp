#pragma once
// What a picture's EXIF record says: a fixed set of interpreted facts, each absent when the record
// lacks it or holds it in a form that makes no sense, and every field of the record as display text.
// Only the EXIF record is read, never the picture.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lv_base/io_error.hpp"
#include "lv_base/json_read.hpp"
#include "lv_meta/record.hpp"

namespace lv_meta {

struct Gps {
  double latitude = 0;   // north positive
  double longitude = 0;  // east positive
  std::optional<double> altitude_m;
};

struct Entry {
  std::string group;  // "Image", "Thumbnail", "Photo", "GPS" or "Interop"
  std::string tag;
  std::string value;
  bool operator==(const Entry&) const = default;
};

struct Metadata {
  std::optional<std::string> camera_make, camera_model, lens, exposure_time;
  std::optional<float> f_number;
  std::optional<std::uint32_t> iso;
  std::optional<float> focal_length_mm;
  std::optional<std::uint32_t> focal_length_35mm;
  std::optional<float> exposure_bias_ev;
  std::optional<std::string> flash, white_balance, date_taken;
  std::optional<std::uint16_t> orientation;
  std::optional<Gps> gps;
  std::optional<std::string> software, artist, copyright, description;
  std::optional<std::pair<float, float>> dpi;
  std::vector<Entry> entries;
};

// Every key present, absent facts null, 32-bit floats written as the shortest text that reads back as
// the same 32-bit float.
lv_base::json::Json to_json(const Metadata& metadata);

// Interprets a record; never fails.
Metadata from_exif(const Record& record);

// The record of a JPEG, TIFF, PNG, WebP or HEIF file, told apart by its first bytes. A file without a
// record, of another kind, or whose record is damaged or cut short gives what could be read, perhaps
// nothing; only a failure to open or read the file is an error.
std::expected<Metadata, lv_base::IoError> read_file(const std::filesystem::path& path);

}  // namespace lv_meta
