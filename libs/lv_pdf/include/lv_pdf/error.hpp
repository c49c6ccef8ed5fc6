#pragma once

#include <string>

#include "lv_base/io_error.hpp"

namespace lv_pdf {

// What went wrong while writing an edited PDF: a file-system failure, a failure the PDF object model
// reported (a damaged file, a missing object), or a plain message for the user.
struct PdfError {
  enum class Kind { io, pdf, message };

  Kind kind = Kind::message;
  std::string detail;
  bool not_found = false;  // an I/O failure because a file or folder does not exist

  static PdfError io(const lv_base::IoError& error) { return {Kind::io, error.message, error.is_not_found()}; }
  static PdfError pdf(std::string detail) { return {Kind::pdf, std::move(detail)}; }
  static PdfError message(std::string text) { return {Kind::message, std::move(text)}; }

  // "io: …", "pdf: …", or the message itself.
  std::string text() const;
};

}  // namespace lv_pdf
