#pragma once
// The engine opens layered documents through the OpenRaster component, which it does not link
// itself; start-up connects the two before any picture is opened.

#include "lv_engine/error.hpp"
#include "lv_ora/document.hpp"

namespace lv_app_lib {

// Installs the merged-picture reader and the canvas-size reader of layered documents.
void install_picture_readers();

// An archive that cannot be read from disk stays an I/O failure ("not_found" or "io" for the
// front end); every other fault of the archive is a decoding failure, "ora: {}".
lv_engine::EngineError engine_error(const lv_ora::OraError& error);

}  // namespace lv_app_lib
