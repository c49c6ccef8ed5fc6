/*
 * Turns a PdfError into one line, its prefix telling the failure kinds apart.
 */
#include "lv_pdf/error.hpp"

namespace lv_pdf {

std::string PdfError::text() const {
  switch (kind) {
    case Kind::io: return "io: " + detail;
    case Kind::pdf: return "pdf: " + detail;
    case Kind::message: break;
  }
  return detail;
}

}  // namespace lv_pdf
