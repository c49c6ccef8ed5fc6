#pragma once
// The layered-document component's failures as the front end receives them.

#include "lv_app_lib/cmd_error.hpp"
#include "lv_ora/document.hpp"

namespace lv_app_lib::documents {

// An I/O failure converts as I/O errors do ("not_found" or "io", the system's own text); every other
// kind is "io" with the component's text.
CmdError ora_error(lv_ora::OraError error);

}  // namespace lv_app_lib::documents
