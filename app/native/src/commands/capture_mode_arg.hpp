#pragma once
// The capture mode as a command argument: "screen", "window" or "region", or an object whose only key
// is one of them with the value null.

#include "lv_base/json_read.hpp"
#include "lv_capture/capture_mode.hpp"

namespace lv_capture {

// Found by argument-dependent lookup when the command table reads a `CaptureMode` key.
lv_base::json::Status read_json(const lv_base::json::Json& v, CaptureMode& out, const lv_base::json::ReadContext&);

}  // namespace lv_capture
