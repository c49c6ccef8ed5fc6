#pragma once
// The two-layer form of an annotated picture that saved documents and OpenRaster exports store: the
// picture with its redactions burnt in, and, when there is anything else, the other annotations on a
// transparent layer above it, so that other programs show the result and no redaction can be peeled off.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "documents/padding.hpp"
#include "lv_annotate/annotation.hpp"
#include "lv_app_lib/app_state.hpp"
#include "lv_app_lib/cmd_error.hpp"
#include "lv_ora/document.hpp"

namespace lv_app_lib::documents {

struct LayeredDocument {
  lv_ora::Document document;          // "Background", then "Annotations" when there are any
  std::vector<std::string> warnings;  // of the redactions' render, then of the others'
  double render_ms = 0;               // both renders and the font preparation
  // The "Background" layer holds the picture exactly as the store has it: nothing burnt in, grown or cut.
  bool background_is_picture = false;
};

// Both layers are grown by `pad` and cut to `crop`; the document has the size of the cut background.
std::expected<LayeredDocument, CmdError> ora_document(
    AppState& state, std::uint64_t doc_id, std::span<const lv_annotate::model::Annotation> annotations,
    const std::optional<lv_annotate::model::Rect>& crop, const std::optional<Padding>& pad);

}  // namespace lv_app_lib::documents
