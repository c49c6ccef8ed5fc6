/*
 * Exports an open, annotated picture to one file and returns a report with its size, timings and
 * warnings. export_impl picks one of three routes: a layered archive when the options name ora, a
 * PNG written while it is being compressed when there is no crop, and otherwise a render into
 * memory that is encoded and then swapped in for the destination. The format and the destination's
 * extension are settled before any rendering, so a bad request fails early. A step that fails
 * returns its CmdError at once, and a report is handed back only after the file has been put in
 * place.
 */
#include "documents/flat_export.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "documents/ora_document.hpp"
#include "documents/ora_error.hpp"
#include "documents/render_pipeline.hpp"
#include "lv_base/sibling_temp.hpp"
#include "lv_ora/writer.hpp"

namespace lv_app_lib::documents {
namespace {

using Clock = std::chrono::steady_clock;
using lv_engine::encode::ExportFormat;

// Fractional milliseconds on the monotonic clock, so a change of the system time during an export
// cannot distort a duration.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Without options the extension alone decides. With options the extension has to agree with the
// chosen format, and flat_format then supplies the encoder's settings. export_impl has already
// sent ora elsewhere, so the options that arrive here name another format.
std::expected<ExportFormat, CmdError> format_for(const std::string& destination,
                                                 const std::optional<ExportOptions>& options) {
  if (!options) {
    auto by_name = lv_engine::encode::export_format_for_path(destination);
    if (!by_name) {
      return std::unexpected(CmdError::invalid(
          "unsupported export extension (use .png, .jpg, .jpeg, .webp, .tif, .tiff or .bmp)"));
    }
    return *by_name;
  }
  if (auto matches = check_extension(destination, options->format); !matches) {
    return std::unexpected(std::move(matches.error()));
  }
  return flat_format(*options);
}

std::expected<ExportReport, CmdError> export_layered(
    AppState& state, std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
    const std::string& destination, const std::optional<lv_annotate::model::Rect>& crop,
    const std::optional<Padding>& pad) {
  // Checked before ora_document, which copies and draws whole canvases, so that a mismatched name
  // costs no render.
  if (auto matches = check_extension(destination, ExportKind::ora); !matches) {
    return std::unexpected(std::move(matches.error()));
  }
  auto layered = ora_document(state, doc_id, annotations, crop, pad);
  if (!layered) return std::unexpected(std::move(layered.error()));
  const auto started = Clock::now();
  if (auto written = lv_ora::write(destination, layered->document); !written) {
    return std::unexpected(ora_error(std::move(written.error())));
  }
  const double encode_ms = ms_since(started);
  // The error_code overload returns a failure as a value where the other one would throw. The size
  // has to be read after the write, since it is that of the finished archive.
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(destination, error);
  if (error) return std::unexpected(CmdError::from(lv_base::IoError::from(error)));
  return ExportReport{.out_path = destination,
                      .width = layered->document.width,
                      .height = layered->document.height,
                      .render_ms = layered->render_ms,
                      .encode_ms = encode_ms,
                      .bytes = bytes,
                      .warnings = std::move(layered->warnings)};
}

// The destination keeps its old content unless the new file is whole.
std::expected<ExportReport, CmdError> written(const std::string& destination,
                                              std::span<const std::uint8_t> bytes, ExportReport report) {
  if (auto replaced = lv_base::replace_file(destination, ".lv-tmp", bytes); !replaced) {
    return std::unexpected(CmdError::from(std::move(replaced.error())));
  }
  return report;
}

// The PNG goes to its temporary file band by band as it is compressed, so that only the sync and the
// rename come after the compression. The file is created with the first bytes, once the redactions have
// been checked: an export refused before then leaves nothing behind.
std::expected<ExportReport, CmdError> export_png(AppState& state, std::uint64_t doc_id,
                                                 std::span<const lv_annotate::model::Annotation> annotations,
                                                 const std::string& destination,
                                                 const std::optional<Padding>& pad) {
  // Both live outside the sink because they must last from its first call until after the drawing:
  // the open file for the commit, the error for the check that follows.
  std::optional<lv_base::SiblingTemp> file;
  std::optional<lv_base::IoError> write_error;
  // Takes the compressed bytes in order, creating the file on the first call and appending on
  // later ones. A bool cannot carry a cause, so each failure is stored in write_error before false
  // is returned.
  const auto sink = [&](std::span<const std::uint8_t> bytes) {
    if (!file) {
      auto created = lv_base::SiblingTemp::create(destination, ".lv-tmp");
      if (!created) {
        write_error = std::move(created.error());
        return false;
      }
      file.emplace(std::move(*created));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file->stream()) == bytes.size()) return true;
    // errno is read straight after the short write, before another library call can overwrite it.
    write_error = lv_base::IoError::from_errno(errno);
    return false;
  };
  auto drawn = render_png(state, doc_id, annotations, pad, sink);
  // Looked at before drawn, so that a full disk, for example, is reported with the system's own
  // reason and not with whatever render_png made of the sink's false.
  if (write_error) return std::unexpected(CmdError::from(std::move(*write_error)));
  if (!drawn) return std::unexpected(std::move(drawn.error()));
  // Only a picture without pixels, which the store never holds, is drawn without a byte handed over.
  if (!file) return std::unexpected(CmdError::invalid("the picture has no pixels"));
  // The destination takes the new content only here. Write and render errors have returned above,
  // so a partly filled temporary file is not committed.
  if (auto committed = file->commit(); !committed) {
    return std::unexpected(CmdError::from(std::move(committed.error())));
  }
  return ExportReport{.out_path = destination,
                      .width = drawn->width,
                      .height = drawn->height,
                      .render_ms = drawn->render_ms,
                      .encode_ms = drawn->encode_ms,
                      .bytes = drawn->bytes,
                      .warnings = std::move(drawn->warnings)};
}

}  // namespace

// redactionsVerified is a constant and not a field of the report: on the layered route, for
// instance, a redaction that require_verified refuses ends in an error, and no report exists to
// convert.
lv_base::json::Json to_json(const ExportReport& report) {
  lv_base::json::Json out = lv_base::json::Json::object();
  out["outPath"] = report.out_path;
  out["width"] = report.width;
  out["height"] = report.height;
  out["renderMs"] = report.render_ms;
  out["encodeMs"] = report.encode_ms;
  out["bytes"] = report.bytes;
  out["redactionsVerified"] = true;
  out["warnings"] = report.warnings;
  return out;
}

std::expected<ExportReport, CmdError> export_impl(AppState& state, std::uint64_t doc_id,
                                                  std::span<const lv_annotate::model::Annotation> annotations,
                                                  const std::string& destination,
                                                  const std::optional<lv_annotate::model::Rect>& crop,
                                                  const std::optional<ExportOptions>& options,
                                                  const std::optional<Padding>& pad) {
  // Has to come before format_for, which deals in flat formats only.
  if (options && options->format == ExportKind::ora) {
    return export_layered(state, doc_id, annotations, destination, crop, pad);
  }
  auto format = format_for(destination, options);
  if (!format) return std::unexpected(std::move(format.error()));
  // render_png takes no crop, so a cropped PNG uses the in-memory route below. Padding alone does
  // not prevent streaming.
  if (format->kind == lv_engine::encode::ExportKind::Png && !crop) {
    return export_png(state, doc_id, annotations, destination, pad);
  }
  auto rendered = render_pipeline(state, doc_id, annotations, crop, pad);
  if (!rendered) return std::unexpected(std::move(rendered.error()));

  const auto started = Clock::now();
  // Only the pixel buffer is moved out of rendered; its timing and warnings are still read for the
  // report below. The move avoids a second copy of the whole picture.
  const lv_engine::Raster picture{rendered->width, rendered->height, std::move(rendered->pixels)};
  auto encoded = lv_engine::encode::encode(picture, *format);
  if (!encoded) return std::unexpected(CmdError::from(std::move(encoded.error())));
  const double encode_ms = ms_since(started);

  // The report is filled in before the write, as the encoded size is already known, but it reaches
  // the caller only if the replacement succeeds.
  return written(destination, *encoded,
                 ExportReport{.out_path = destination,
                              .width = picture.width,
                              .height = picture.height,
                              .render_ms = rendered->render_ms,
                              .encode_ms = encode_ms,
                              .bytes = encoded->size(),
                              .warnings = std::move(rendered->warnings)});
}

}  // namespace lv_app_lib::documents
