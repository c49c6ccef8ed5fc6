#include <fmt/format.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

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

std::expected<TextCounters, PdfError> write_unguarded(const std::filesystem::path& source,
                                                      const std::vector<PageEdit>& edits,
                                                      const std::filesystem::path& output) {
  if (auto nul = lv_base::check_no_nul(output); !nul) return std::unexpected(PdfError::io(nul.error()));
  const auto bytes = read_source(source);
  if (!bytes) return std::unexpected(bytes.error());
  QPDF pdf;
  if (auto loaded = load(pdf, *bytes, source); !loaded) return std::unexpected(loaded.error());
  const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();

  // The overlays' pixel work (finding what shows, compressing it) dwarfs the document work and needs no
  // document: it is done for all pages at once, on as many threads as there are.
  std::vector<std::expected<std::optional<PreparedOverlay>, PdfError>> prepared(edits.size());
  tbb::enumerable_thread_specific<PlaneRoom> rooms;
  tbb::parallel_for(std::size_t{0}, edits.size(), [&](std::size_t i) {
    const auto* overlay = std::get_if<Overlay>(&edits[i].change);
    if (overlay != nullptr && edits[i].index < pages.size()) {
      prepared[i] = prepare_overlay(*overlay, edits[i].index, rooms.local());
    }
  });

  TextCounters counters;
  // Overlaid pages wait for their content to be wrapped and compressed side by side; a page edited again
  // has its waiting edit set in first, as the next one starts from what that one leaves.
  std::vector<OverlayStep> waiting;
  std::vector<bool> page_waits(pages.size());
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
                                    if (!prepared[i]) return std::unexpected(prepared[i].error());
                                    auto step = begin_overlay(pdf, target, overlay, *prepared[i], counters);
                                    if (!step) return std::unexpected(step.error());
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
