/*
 * Carries out one edit on a picture by handing it to the module that knows the operation. Control
 * enters through apply, which gives up at once when the context is already cancelled, and then
 * passes to dispatch, which picks the handler by the type held in the operation's variant. Results
 * and errors come back from the handlers unchanged; running out of memory is the one exception
 * turned into an error here. A separate query tells callers which background methods can be
 * offered.
 */
#include "lv_edit/apply.hpp"


#include <new>

#include "lv_base/overloaded.hpp"
#include "lv_edit/adjust.hpp"
#include "lv_edit/angle.hpp"
#include "lv_edit/background.hpp"
#include "lv_edit/extend.hpp"
#include "lv_edit/foreground_mask.hpp"
#include "lv_edit/perspective.hpp"
#include "lv_edit/redeye.hpp"
#include "lv_edit/resize.hpp"
#include "lv_edit/transform.hpp"
#include "lv_edit/upscale.hpp"

namespace lv_edit {
namespace {

// The result keeps the input's size and nothing else: no limit applies, as nothing grows.
EditResult clear(const RgbaRaster& picture) {
  return EditOutput{raster::blank(picture.width, picture.height), {}};
}

EditResult dispatch(const RgbaRaster& picture, const EditOp& op, std::uint64_t limit,
                    const EditContext& context) {
  // There is no catch-all handler, so a new kind of operation does not compile until it gets a
  // line here.
  return std::visit(
      lv_base::Overloaded{
          [&](const EditOp::Rotate& r) { return transform::rotate(picture, r.quarter_turns, limit); },
          [&](const EditOp::Flip& f) { return transform::flip(picture, f.axis, limit); },
          [&](const EditOp::Crop& c) { return transform::crop(picture, c.rect, limit); },
          [&](const EditOp::Extend& e) {
            return extend::extend(picture, {e.left, e.top, e.right, e.bottom}, limit, context);
          },
          [&](const EditOp::Upscale& u) { return upscale::upscale(picture, u.factor, limit, context); },
          [&](const EditOp::Perspective& p) {
            return perspective::perspective(picture, p.quad, limit, context);
          },
          [&](const EditOp::RotateAngle& r) {
            return angle::rotate_angle(picture, r.degrees, r.fill, limit, context);
          },
          [&](const EditOp::Resize& r) { return resize::resize(picture, r.width, r.height, limit, context); },
          [&](const EditOp::RedEye& r) { return redeye::red_eye(picture, r.eyes, limit, context); },
          [&](const EditOp::RemoveBackground& b) {
            // The backend is chosen here and passed in, and it is the same one background_methods
            // asks about.
            return background::remove_background(picture, b.method, limit, context,
                                                 vision::system_mask_backend());
          },
          [&](const EditOp::Adjust& a) { return adjust::adjust(picture, a, limit, context); },
          [&](const EditOp::Clear&) { return clear(picture); },
      },
      op.value);
}

}  // namespace

EditResult apply(const RgbaRaster& picture, const EditOp& op, std::uint64_t limit,
                 const EditContext& context) {
  if (context.cancelled()) return std::unexpected(EditError::cancelled());
  // TBB rethrows an exception from a worker task on the calling thread, so this also covers
  // allocations inside parallel loops. Other exceptions pass through to the caller.
  try {
    return dispatch(picture, op, limit, context);
  } catch (const std::bad_alloc&) {
    return std::unexpected(EditError::failed("not enough memory for the result"));
  }
}

std::vector<RemoveBackgroundMethod> background_methods() {
  // The automatic method is not listed, as it is a choice between these two.
  if (vision::system_mask_backend().available())
    return {RemoveBackgroundMethod::vision, RemoveBackgroundMethod::flat};
  return {RemoveBackgroundMethod::flat};
}

}  // namespace lv_edit
