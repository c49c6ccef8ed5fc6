/*
 * Supplies the subject-mask backend for systems without one: it reports itself unavailable and
 * answers each request with an Unavailable error.
 */
#include "lv_edit/foreground_mask.hpp"

namespace lv_edit::vision {
namespace {

class UnavailableMasks final : public MaskBackend {
 public:
  bool available() const override { return false; }
  std::expected<ForegroundMask, EditError> foreground_mask(const RgbaRaster&,
                                                           const EditContext&) const override {
    return std::unexpected(EditError::unavailable("background removal with a subject mask is not available on this system"));
  }
};

}  // namespace

const MaskBackend& system_mask_backend() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const UnavailableMasks backend;
  return backend;
}

}  // namespace lv_edit::vision
