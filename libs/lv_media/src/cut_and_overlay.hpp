#pragma once
// What both ways of doing a cut and an overlay check before the first frame is changed.

#include "lv_media/video_contract.hpp"

namespace lv_media {

// The change asked for an upright frame of this size: encode "the cut lies outside the frame" for a
// box that does not lie in it, "overlay size mismatch" for an overlay not of the box's size.
std::expected<CutAndOverlay, EngineError> checked_change(const CutAndOverlayFor& change, std::uint32_t width,
                                                         std::uint32_t height);

}  // namespace lv_media
