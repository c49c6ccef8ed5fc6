#include <fmt/format.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <utility>
#include <vector>

#include "lv_base/overloaded.hpp"
#include "lv_base/regular_file.hpp"
#include "lv_base/sibling_temp.hpp"
#include "page_edits.hpp"

namespace lv_pdf {
namespace {

constexpr const char* kProtected = "this PDF is protected by a password; it cannot be changed";

// The whole file: the document is parsed from memory, so the output may be the source itself.
std::expected<std::string, PdfError> read_source(const std::filesystem::path& source) {
  auto file = lv_base::RegularFile::open(source);
  if (!file) return std::unexpected(PdfError::pdf(file.error().message));
  std::string bytes(file->size(), '\0');
  auto read = file->read_at(0, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  if (!read) return std::unexpected(PdfError::pdf(read.error().message));
  bytes.resize(*read);
  return bytes;
}

std::expected<void, PdfError> load(QPDF& pdf, const std::string& bytes, const std::filesystem::path& source) {
  // Repairs (a damaged cross-reference table, a bad stream length) are made silently.
  pdf.setSuppressWarnings(true);
  try {
    pdf.processMemoryFile(source.c_str(), bytes.data(), bytes.size());
  } catch (const QPDFExc& e) {
    // A file that asks for a password to open at all is protected as much as one that opens without.
    if (e.getErrorCode() == qpdf_e_password) return std::unexpected(PdfError::message(kProtected));
    return std::unexpected(PdfError::pdf(e.what()));
  }
  if (pdf.isEncrypted()) return std::unexpected(PdfError::message(kProtected));
  return {};
}

std::expected<void, PdfError> save(QPDF& pdf, const std::filesystem::path& output) {
  auto temp = lv_base::SiblingTemp::create(output, ".lvr-tmp");
  if (!temp) return std::unexpected(PdfError::io(temp.error()));
  try {
    QPDFWriter writer(pdf, temp->path().c_str(), temp->stream(), false);
    writer.write();
  } catch (const QPDFSystemError& e) {
    return std::unexpected(PdfError::io(lv_base::IoError::from_errno(e.getErrno())));
  }
  auto committed = temp->commit();
  if (!committed) return std::unexpected(PdfError::io(committed.error()));
  return {};
}

// The overlays' colour and alpha planes, compressed on other threads while the document is read and
// changed on this one. Work not yet started is dropped when the write ends early.
class PlaneWork {
 public:
  PlaneWork(const std::vector<PageEdit>& edits,
            const std::vector<std::expected<std::optional<DrawnArea::Box>, PdfError>>& boxes)
      : planes_(edits.size()) {
    for (std::size_t i = 0; i < edits.size(); ++i) {
      const auto* overlay = std::get_if<Overlay>(&edits[i].change);
      if (overlay == nullptr || !boxes[i] || !*boxes[i]) continue;
      group_.run([this, overlay, box = **boxes[i], i] {
        try {
          planes_[i] = compressed_planes(*overlay, box, rooms_.local());
        } catch (const std::exception& e) {
          planes_[i] = std::unexpected(PdfError::pdf(e.what()));
        }
      });
    }
  }
  PlaneWork(const PlaneWork&) = delete;
  PlaneWork& operator=(const PlaneWork&) = delete;
  ~PlaneWork() {
    group_.cancel();
    group_.wait();
  }

  // The planes of edit `i`, once all are done; this thread lends a hand until then.
  std::expected<CompressedPlanes, PdfError> take(std::size_t i) {
    group_.wait();
    return std::move(planes_[i]);
  }

 private:
  std::vector<std::expected<CompressedPlanes, PdfError>> planes_;
  tbb::enumerable_thread_specific<PlaneRoom> rooms_;
  tbb::task_group group_;
};

std::expected<TextCounters, PdfError> write_unguarded(const std::filesystem::path& source,
                                                      const std::vector<PageEdit>& edits,
                                                      const std::filesystem::path& output) {
  if (auto nul = lv_base::check_no_nul(output); !nul) return std::unexpected(PdfError::io(nul.error()));
  // Where each overlay shows: at once when its drawn area was handed over, else read here on all threads.
  std::vector<std::expected<std::optional<DrawnArea::Box>, PdfError>> boxes(edits.size());
  tbb::parallel_for(std::size_t{0}, edits.size(), [&](std::size_t i) {
    if (const auto* overlay = std::get_if<Overlay>(&edits[i].change)) {
      boxes[i] = visible_box(*overlay, edits[i].index);
    }
  });
  // Compressing what shows costs more than all the document work, which it needs none of: it goes on
  // beside it.
  PlaneWork planes(edits, boxes);

  const auto bytes = read_source(source);
  if (!bytes) return std::unexpected(bytes.error());
  QPDF pdf;
  if (auto loaded = load(pdf, *bytes, source); !loaded) return std::unexpected(loaded.error());
  const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();

  TextCounters counters;
  // Overlaid pages wait for their content to be wrapped and compressed side by side; a page edited again
  // has its waiting edit set in first, as the next one starts from what that one leaves.
  std::vector<OverlayStep> waiting;
  std::vector<bool> page_waits(pages.size());
  std::vector<std::pair<std::size_t, QPDFObjectHandle>> images;  // by the edit that drew them
  const auto settle = [&]() -> std::expected<void, PdfError> {
    tbb::parallel_for(std::size_t{0}, waiting.size(), [&](std::size_t i) { compress_content(waiting[i]); });
    for (OverlayStep& step : waiting) {
      if (auto ended = end_overlay(pdf, pages, step); !ended) return ended;
      page_waits[step.target.index] = false;
    }
    waiting.clear();
    return {};
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const PageEdit& edit = edits[i];
    if (edit.index >= pages.size()) {
      return std::unexpected(PdfError::message(fmt::format("page {} does not exist", edit.index + 1)));
    }
    if (page_waits[edit.index]) {
      if (auto settled = settle(); !settled) return std::unexpected(settled.error());
    }
    const EditedPage target{pages[edit.index], edit.index, edit.links};
    auto applied = std::visit(lv_base::Overloaded{
                                  [&](const Overlay& overlay) -> std::expected<void, PdfError> {
                                    if (!boxes[i]) return std::unexpected(boxes[i].error());
                                    auto step = begin_overlay(pdf, target, overlay, *boxes[i], counters);
                                    if (!step) return std::unexpected(step.error());
                                    if (step->image) images.emplace_back(i, *step->image);
                                    waiting.push_back(std::move(*step));
                                    page_waits[edit.index] = true;
                                    return {};
                                  },
                                  [&](const Raster& raster) -> std::expected<void, PdfError> {
                                    apply_raster(pdf, pages, target, raster);
                                    return {};
                                  },
                              },
                              edit.change);
    if (!applied) return std::unexpected(applied.error());
  }
  if (auto settled = settle(); !settled) return std::unexpected(settled.error());
  for (auto& [i, image] : images) {
    auto compressed = planes.take(i);
    if (!compressed) return std::unexpected(compressed.error());
    fill_overlay_image(image, std::move(*compressed));
  }
  // The writer writes only what the trailer still reaches: replaced content and resources, dropped
  // annotations and the old /Annots arrays are left behind here.
  if (auto saved = save(pdf, output); !saved) return std::unexpected(saved.error());
  return counters;
}

}  // namespace

std::expected<TextCounters, PdfError> write_edited(const std::filesystem::path& source,
                                                   const std::vector<PageEdit>& edits,
                                                   const std::filesystem::path& output) {
  // The object model reports what it cannot read or find by throwing, at any step.
  try {
    return write_unguarded(source, edits, output);
  } catch (const QPDFSystemError& e) {
    return std::unexpected(PdfError::io(lv_base::IoError::from_errno(e.getErrno())));
  } catch (const std::exception& e) {
    return std::unexpected(PdfError::pdf(e.what()));
  }
}

}  // namespace lv_pdf
