#include <fmt/format.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "lv_edit/text_backend.hpp"
#include "utf16_text.hpp"

namespace lv_edit::vision {
namespace {

using Api = tesseract::TessBaseAPI;

// Tesseract keeps its own copy of the picture as a Leptonica image, whose sides are 16-bit. A taller
// picture, such as a long scrolling capture, is read in bands, each answering for the lines whose top
// lies in its own rows and reading a margin above and below them, so that a line across a seam is read
// whole once.
constexpr std::uint32_t kLargestSide = 32767;
constexpr std::uint32_t kBandRows = 16384;
constexpr std::uint32_t kBandMargin = 1024;
// Each idle engine holds its model (tens of MB): a few are kept for the next calls, the rest let go.
constexpr std::size_t kIdleEngines = 2;

// Tesseract reads colour and ignores alpha, so a premultiplied transparent pixel reads as black and
// dark text on a transparent background disappears into it. Translucent pixels are laid over white, as
// a viewer shows them; an opaque picture is read as it is, without a copy.
std::optional<RgbaRaster> over_white(const RgbaRaster& premultiplied) {
  const std::vector<std::uint8_t>& bytes = premultiplied.rgba;
  bool translucent = false;
  for (std::size_t i = 3; i < bytes.size() && !translucent; i += 4) translucent = bytes[i] != 255;
  if (!translucent) return std::nullopt;
  RgbaRaster opaque = premultiplied;
  for (std::size_t i = 0; i + 3 < opaque.rgba.size(); i += 4) {
    const std::uint8_t uncovered = 255 - opaque.rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c) opaque.rgba[i + c] = static_cast<std::uint8_t>(opaque.rgba[i + c] + uncovered);
    opaque.rgba[i + 3] = 255;
  }
  return opaque;
}
constexpr const char* kLanguage = "eng";

std::string text_of(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level) {
  std::unique_ptr<char[]> text(it.GetUTF8Text(level));
  return text ? std::string(text.get()) : std::string();
}

EdgeBox box_of(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level) {
  EdgeBox box;
  if (!it.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom)) return {};
  return box;
}

// The line's words, located in the line's text from left to right; a word that cannot be found there is
// left without a run.
void add_run(ReadLine& line, std::size_t& cursor, const std::u16string& word, EdgeBox box) {
  if (word.empty()) return;
  const std::size_t at = line.text.find(word, cursor);
  if (at == std::u16string::npos) return;
  line.runs.push_back({at, word.size(), box});
  cursor = at + word.size();
}

// From band rows to picture rows.
void shift_down(ReadLine& line, std::int32_t rows) {
  line.box.top += rows;
  line.box.bottom += rows;
  for (PlacedRun& run : line.runs) {
    run.box.top += rows;
    run.box.bottom += rows;
  }
}

Reading read_results(Api& api) {
  Reading reading;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return reading;
  std::size_t cursor = 0;
  do {
    if (reading.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      std::string text = text_of(*it, tesseract::RIL_TEXTLINE);
      // The engine ends every line with a line break of its own: the break is not part of the line.
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      reading.push_back({to_utf16(text), box_of(*it, tesseract::RIL_TEXTLINE), {}});
      cursor = 0;
    }
    if (it->Empty(tesseract::RIL_WORD)) continue;
    add_run(reading.back(), cursor, to_utf16(text_of(*it, tesseract::RIL_WORD)),
            box_of(*it, tesseract::RIL_WORD));
  } while (it->Next(tesseract::RIL_WORD));
  return reading;
}

}  // namespace

// Engines are expensive to start (the model is read from disk) and not safe to share between threads:
// each call borrows one of its own and hands it back for the next call.
class TesseractBackend::Engines {
 public:
  std::expected<std::unique_ptr<Api>, EditError> take(const std::filesystem::path& folder) {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<Api> api = std::move(idle_.back());
        idle_.pop_back();
        return api;
      }
    }
    std::error_code error;
    const std::filesystem::path model = folder / fmt::format("{}.traineddata", kLanguage);
    if (!std::filesystem::is_regular_file(model, error)) {
      return std::unexpected(EditError::unavailable(fmt::format(
          "the English text recognition data {} is missing: install the package tesseract-ocr-eng",
          model.string())));
    }
    auto api = std::make_unique<Api>();
    // Its diagnostics would go to the program's standard error: a failure is reported as a value instead.
    api->SetVariable("debug_file", "/dev/null");
    const std::string datapath = folder.string() + "/";
    if (api->Init(datapath.c_str(), kLanguage, tesseract::OEM_LSTM_ONLY) != 0) {
      return std::unexpected(EditError::unavailable(fmt::format(
          "the text recognition engine could not load {}: reinstall the package tesseract-ocr-eng",
          model.string())));
    }
    api->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    return api;
  }

  void give_back(std::unique_ptr<Api> api) {
    api->Clear();
    std::lock_guard lock(mutex_);
    if (idle_.size() < kIdleEngines) idle_.push_back(std::move(api));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Api>> idle_;
};

TesseractBackend::TesseractBackend(std::filesystem::path data_folder)
    : data_folder_(std::move(data_folder)), engines_(std::make_unique<Engines>()) {}

TesseractBackend::~TesseractBackend() = default;

std::expected<Reading, EditError> TesseractBackend::read(const RgbaRaster& premultiplied) const {
  const std::uint32_t width = premultiplied.width, height = premultiplied.height;
  if (width > kLargestSide) {
    return std::unexpected(EditError::failed(
        fmt::format("text recognition reads pictures at most {} pixels wide, not {}", kLargestSide, width)));
  }
  auto api = engines_->take(data_folder_);
  if (!api) return std::unexpected(std::move(api.error()));
  // Tesseract's OpenMP teams spin while they wait: beside other busy threads a small picture took
  // seconds instead of a fraction of one. With no active parallel level allowed, the engine's parallel
  // loops run on the calling thread; concurrent calls are parallel enough. Nothing else of ours uses
  // OpenMP (our pixel loops run on TBB).
  omp_set_max_active_levels(0);

  const std::optional<RgbaRaster> laid_over_white = over_white(premultiplied);
  const RgbaRaster& picture = laid_over_white ? *laid_over_white : premultiplied;
  const std::uint32_t band_rows = height <= kLargestSide ? height : kBandRows;
  Reading reading;
  for (std::uint32_t own = 0; own < height; own += band_rows) {
    const std::uint32_t top = own == 0 ? 0 : own - kBandMargin;
    const std::uint32_t bottom =
        height - own <= band_rows + kBandMargin ? height : own + band_rows + kBandMargin;
    const std::uint32_t own_end = bottom == height ? height : own + band_rows;
    (*api)->SetImage(picture.rgba.data() + std::size_t{top} * width * 4, static_cast<int>(width),
                     static_cast<int>(bottom - top), 4, static_cast<int>(width * 4));
    if ((*api)->Recognize(nullptr) != 0) {
      engines_->give_back(std::move(*api));
      return std::unexpected(EditError::failed("the text recognition engine could not read the picture"));
    }
    for (ReadLine& line : read_results(**api)) {
      const std::int64_t line_top = std::int64_t{line.box.top} + top;
      if (line_top < own || line_top >= own_end) continue;
      shift_down(line, static_cast<std::int32_t>(top));
      reading.push_back(std::move(line));
    }
    if (bottom == height) break;
  }
  engines_->give_back(std::move(*api));
  return reading;
}

const TextBackend& system_text_backend() {
  static const TesseractBackend backend([] {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    return std::filesystem::path(prefix && *prefix ? prefix : "/usr/share/tesseract-ocr/5/tessdata");
  }());
  return backend;
}

}  // namespace lv_edit::vision
