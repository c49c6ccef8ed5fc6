#pragma once
// What a text-recognition engine reads from a picture, before the lines are checked, split into words
// and ordered. The engine gets the picture with premultiplied alpha, so transparent pixels read as black.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lv_edit/error.hpp"
#include "lv_edit/raster.hpp"

namespace lv_edit::vision {

// Pixel edges in the picture; right and bottom lie just past the box.
struct EdgeBox {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const EdgeBox&, const EdgeBox&) = default;
};

// A run of the line's text, in UTF-16 code units, that the engine placed.
struct PlacedRun {
  std::size_t first = 0;
  std::size_t count = 0;
  EdgeBox box;
};

struct ReadLine {
  std::u16string text;
  EdgeBox box;
  std::vector<PlacedRun> runs;
};

using Reading = std::vector<ReadLine>;  // in the engine's order

class TextBackend {
 public:
  virtual ~TextBackend() = default;
  // Reads a premultiplied RGBA picture that is at least 1 × 1.
  virtual std::expected<Reading, EditError> read(const RgbaRaster& premultiplied) const = 0;
};

// Tesseract with the English language data found in `data_folder`.
class TesseractBackend final : public TextBackend {
 public:
  explicit TesseractBackend(std::filesystem::path data_folder);
  ~TesseractBackend() override;
  TesseractBackend(const TesseractBackend&) = delete;
  TesseractBackend& operator=(const TesseractBackend&) = delete;

  std::expected<Reading, EditError> read(const RgbaRaster& premultiplied) const override;

 private:
  class Engines;
  std::filesystem::path data_folder_;
  std::unique_ptr<Engines> engines_;
};

// The process's Tesseract back end, over $TESSDATA_PREFIX or else the system's language data folder.
const TextBackend& system_text_backend();

}  // namespace lv_edit::vision
